// Which predefined words the execution loop runs inline.
#include "core/state.hpp"
#include "executor/executor.hpp"
#include "words/numeric.hpp"
#include "words/stack_words.hpp"
#include "words/arithmetic.hpp"
#include "words/compare_bits.hpp"
#include "words/lists_strings.hpp"

namespace zarvex {

Op inlineOp(WordHandler h) {
    struct Entry {
        WordHandler handler;
        Op op;
    };
    static const Entry table[] = {
        {suma, OP_ADD},      {sub, OP_SUB},        {mul, OP_MUL},         {less, OP_LT},
        {greater, OP_GT},    {lessOrEqual, OP_LE}, {greaterOrEqual, OP_GE}, {isEqual, OP_EQ},
        {notEqual, OP_NE},   {duplicate, OP_DUP},  {drop, OP_DROP},       {swap, OP_SWAP},
        {over, OP_OVER},     {myif, OP_IF},        {myelse, OP_ELSE},     {myendif, OP_ENDIF},   {myendfor, OP_ENDFOR},
        {modulus, OP_MOD},   {isNot, OP_NOT},      {nip, OP_NIP},         {lget, OP_GET},
        {lset, OP_SET},      {chain, OP_CHAIN},      {myendwhile, OP_ENDWHILE}, {lput, OP_PUT},
        {ldel, OP_DEL},
    };
    for (const Entry& e : table)
        if (e.handler == h) return e.op;
    return OP_CALL;
}

// The fused form of an integer literal followed by a word, or OP_PUSH.
Op literalOp(Op next) {
    switch (next) {
        case OP_ADD: return OP_LIT_ADD;
        case OP_SUB: return OP_LIT_SUB;
        case OP_MUL: return OP_LIT_MUL;
        case OP_LT: return OP_LIT_LT;
        case OP_GT: return OP_LIT_GT;
        case OP_LE: return OP_LIT_LE;
        case OP_GE: return OP_LIT_GE;
        case OP_EQ: return OP_LIT_EQ;
        case OP_NE: return OP_LIT_NE;
        default: return OP_PUSH;
    }
}

void prepareItems(std::vector<Item>& list) {
    for (Item& it : list)
        if (it.kind == MYWORD) it.word = &userWords[size_t(userWordIndex(it.number))];
    for (size_t k = 0; k + 1 < list.size(); ++k) {
        Item& it = list[k];
        if (it.op != OP_PUSH || it.kind != NUMBER) continue;
        if (k + 2 < list.size() && list[k + 1].op == OP_SWAP && list[k + 2].op == OP_SET) {
            it.op = OP_LIT_SWAP_SET;
            continue;
        }
        if (!it.payload.isInt()) continue;
        Op next = list[k + 1].op;
        bool comparison = next >= OP_LT && next <= OP_NE;
        if (comparison && k + 2 < list.size() && list[k + 2].op == OP_IF && list[k + 2].linked) {
            it.op = OP_LIT_CMP_IF;
            it.number = comparisonMask(next);
        } else if (comparison && k + 2 < list.size() && list[k + 2].op == OP_ENDWHILE) {
            it.op = OP_LIT_CMP_ENDWHILE;
            it.number = comparisonMask(next);
        } else if (next == OP_MOD) {
            if (it.payload.i <= 0) continue;
            FixedDivisor d = fixedDivisor(it.payload.i);
            it.op = OP_LIT_MOD;
            it.divisorMagic = d.magic;
            it.number = int32_t(d.bias);
        } else {
            it.op = literalOp(next);
        }
    }
    for (size_t k = 0; k + 1 < list.size(); ++k) {
        if (list[k].kind == WORD && list[k].handler == setvar && list[k + 1].kind == VARIABLE) {
            list[k].op = OP_SETVAR;
            list[k].number = list[k + 1].number;
        }
    }
    for (size_t k = 0; k + 2 < list.size(); ++k)
        if (list[k].op == OP_DUP && list[k + 1].op >= OP_LIT_ADD && list[k + 1].op <= OP_LIT_CMP_IF)
            list[k].op = OP_DUP_LIT;
}

}  // namespace zarvex
