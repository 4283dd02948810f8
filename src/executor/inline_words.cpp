// Readying item lists for the loop: which predefined words run inline,
// which items fuse with the ones after them, and the end mark of a list.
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
        {ldel, OP_DEL},      {maxim, OP_MAX},      {minim, OP_MIN},       {div, OP_DIV},
    };
    for (const Entry& e : table)
        if (e.handler == h) return e.op;
    return OP_CALL;
}

namespace {

static_assert(OP_DUP_LIT_CMP_IF - OP_DUP_LIT_ADD == OP_LIT_CMP_IF - OP_LIT_ADD,
              "the dup forms follow the order of the literal operations");
static_assert(OP_VAR_NE - OP_VAR_ADD == OP_NE - OP_ADD, "the variable forms follow the order of the words");
static_assert(OP_VAR_LIT_MOD - OP_VAR_LIT_ADD == OP_LIT_MOD - OP_LIT_ADD, "and those of the literal operations");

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

// The operations the in-place analysis gives (update_analysis.cpp), which
// it takes back itself when it looks at a list again.
bool updateOp(Op op) { return op == OP_TAKEVAR || op == OP_VAR_UPDATE || op == OP_TAKE_GET || op == OP_REFILL_SET; }

// Back to the operations of the items on their own, and the end mark off
// (a list is readied again when it must lose its static blocks, or when
// the analysis looks at it again); the analysis' marks stay when asked.
// Allocates nothing.
void resetItems(std::vector<Item>& list, bool keepMarks) {
    if (!list.empty() && list.back().kind == END_OF_LIST) list.pop_back();
    for (Item& it : list) {
        if (it.kind == MYWORD) it.word = &userWords[size_t(userWordIndex(it.number))];
        if (it.kind == VARIABLE) it.varOffset = int32_t((it.number - 1) * int32_t(sizeof(Value)));
        if (updateOp(it.op) && keepMarks && !generalPathsOnly) continue;
        it.jump = 0;
        if (it.kind == NUMBER || it.kind == STRING) {
            it.number = 0;
            it.divisorMagic = 0;
        }
        if (it.kind == WORD) it.number = 0;
        it.op = generalPathsOnly ? opOfKind(it.kind) : it.kind == WORD ? inlineOp(it.handler) : opOfKind(it.kind);
    }
}

void fuseItems(std::vector<Item>& list);

// Readies a list that resetItems put back: static blocks, fused
// operations, the end mark (the list has room for it) and every item's
// code. Allocates nothing.
void finishList(std::vector<Item>& list) {
    if (!generalPathsOnly) {
        if (bodiesStructured && structuredList(list)) makeBlocksStatic(list);
        fuseItems(list);
    }
    list.push_back(Item(END_OF_LIST));
    for (Item& it : list) it.code = operationCode(it.op);
}

void fuseItems(std::vector<Item>& list) {
    for (size_t k = 0; k + 1 < list.size(); ++k) {
        Item& it = list[k];
        if (it.op != OP_PUSH || it.kind != NUMBER) continue;
        if (k + 2 < list.size() && list[k + 1].op == OP_SWAP && list[k + 2].op == OP_SET) {
            it.op = OP_LIT_SWAP_SET;
            continue;
        }
        Op next = list[k + 1].op;
        if (it.payload.isNumber() && (next == OP_DIV || (!it.payload.isInt() && next >= OP_ADD && next <= OP_MUL))) {
            it.op = next == OP_DIV ? OP_NUM_LIT_DIV : Op(next - OP_ADD + OP_NUM_LIT_ADD);
            continue;
        }
        if (!it.payload.isInt()) continue;
        bool comparison = next >= OP_LT && next <= OP_NE;
        Op after = k + 2 < list.size() ? list[k + 2].op : OP_CALL;
        if (comparison && ((after == OP_IF && list[k + 2].linked) || after == OP_IF_STATIC)) {
            it.op = after == OP_IF ? OP_LIT_CMP_IF : OP_LIT_CMP_IF_STATIC;
            RangeTest t = rangeTest(next, it.payload.i);
            it.range.low = t.low;
            it.range.span = t.span;
            it.jump = 2 + list[k + 2].jump;
        } else if (comparison && (after == OP_ENDWHILE || after == OP_ENDWHILE_STATIC)) {
            it.op = after == OP_ENDWHILE ? OP_LIT_CMP_ENDWHILE : OP_LIT_CMP_ENDWHILE_STATIC;
            RangeTest t = rangeTest(next, it.payload.i);
            it.range.low = t.low;
            it.range.span = t.span;
            it.jump = 2 + list[k + 2].jump;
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
            list[k].varOffset = list[k + 1].varOffset;
        }
    }
    // A structured "endfor" by what its body begins with (see nextCountGoes).
    for (size_t k = 0; k < list.size(); ++k) {
        if (list[k].op != OP_ENDFOR_STATIC) continue;
        switch (nextCountGoes(list[k + size_t(list[k].jump)])) {
            case NEXT_INTO_SLOT: list[k].op = OP_ENDFOR_SLOT_STATIC; break;
            case NEXT_DROPPED: list[k].op = OP_ENDFOR_DROPPED_STATIC; break;
            case NEXT_ADDED: list[k].op = OP_ENDFOR_ADDED_STATIC; break;
            default: break;
        }
    }
    for (size_t k = 0; k + 2 < list.size(); ++k) {
        Op next = list[k + 1].op;
        if (list[k].op != OP_DUP) continue;
        if (next >= OP_LIT_ADD && next <= OP_LIT_CMP_IF) {
            list[k].op = Op(next - OP_LIT_ADD + OP_DUP_LIT_ADD);
        } else if (next == OP_LIT_CMP_IF_STATIC) {
            list[k].op = OP_DUP_LIT_CMP_IF_STATIC;
            list[k].jump = 1 + list[k + 1].jump;
        }
    }
    // A read the loop runs as an item of its own, not the name of a store
    // before it, with the operation op.
    auto readWith = [&](size_t k, Op op) { return list[k].op == op && !(k > 0 && list[k - 1].op == OP_SETVAR); };
    for (size_t k = 0; k + 1 < list.size(); ++k) {
        Op next = list[k + 1].op;
        if (list[k].op == OP_PUSHVAR && next >= OP_ADD && next <= OP_NE) list[k].op = Op(next - OP_ADD + OP_VAR_ADD);
        if (next == OP_SETVAR && readWith(k, OP_PUSHVAR)) list[k].op = OP_VAR_COPY;
        if (next == OP_SETVAR && readWith(k, OP_TAKEVAR)) list[k].op = OP_TAKEVAR_COPY;
        if (!readWith(k, OP_PUSHVAR)) continue;
        if (next >= OP_LIT_ADD && next <= OP_LIT_MOD) list[k].op = Op(next - OP_LIT_ADD + OP_VAR_LIT_ADD);
        if (next == OP_LIT_CMP_IF_STATIC) list[k].op = OP_VAR_LIT_CMP_IF_STATIC;
        if (next == OP_LIT_CMP_ENDWHILE_STATIC) list[k].op = OP_VAR_LIT_CMP_ENDWHILE_STATIC;
    }
    for (size_t k = 0; k + 1 < list.size(); ++k)
        if (list[k].op == OP_GET && list[k + 1].op == OP_NIP) list[k].op = OP_GET_NIP;
    for (size_t k = 0; k + 2 < list.size(); ++k) {
        if (!readWith(k, OP_PUSHVAR)) continue;
        Op index = list[k + 1].op;
        if (index == OP_PUSHVAR && list[k + 2].op == OP_GET_NIP) list[k].op = OP_VAR_VAR_GET_NIP;
        if ((index == OP_VAR_LIT_ADD || index == OP_VAR_LIT_SUB) && k + 4 < list.size() && list[k + 4].op == OP_GET_NIP)
            list[k].op = OP_VAR_OFFSET_GET_NIP;
    }
    for (size_t k = 0; k + 1 < list.size(); ++k)
        if (readWith(k, OP_PUSHVAR) && list[k + 1].op == OP_GET_NIP) list[k].op = OP_VAR_GET_NIP;
    // A position «i 1 +» or «i 1 -» and the item that takes it; such a sum
    // and a store.
    for (size_t k = 0; k + 3 < list.size(); ++k) {
        if (list[k].op != OP_VAR_LIT_ADD && list[k].op != OP_VAR_LIT_SUB) continue;
        int32_t literal = list[k + 1].payload.i;  // 31 bits: its negation fits
        list[k + 1].number = list[k].op == OP_VAR_LIT_ADD ? literal : -literal;
        switch (list[k + 3].op) {
            case OP_GET_NIP: list[k].op = OP_OFFSET_GET_NIP; break;
            case OP_TAKE_GET: list[k].op = OP_OFFSET_TAKE_GET; break;
            case OP_SET: list[k].op = OP_OFFSET_SET; break;
            case OP_REFILL_SET: list[k].op = OP_OFFSET_REFILL_SET; break;
            case OP_SETVAR: list[k].op = list[k].op == OP_VAR_LIT_ADD ? OP_VAR_LIT_ADD_STORE : OP_VAR_LIT_SUB_STORE; break;
            default: break;
        }
    }
    // Number literals that fused with nothing need no reference counting.
    for (Item& it : list)
        if (it.op == OP_PUSH && it.payload.isNumber()) it.op = OP_PUSHNUM;
}

}  // namespace

void prepareProgram(std::vector<Item>& program, size_t firstBody) {
    // Until they are ready the loop does not call the new bodies: should
    // readying fail (out of memory), each is readied at its first call.
    for (size_t k = firstBody; k < bodyStore.size() && k < bodyWords.size(); ++k) {
        UserWord& w = userWords[size_t(bodyWords[k])];
        if (w.body == bodyStore[k].get()) w.bodyItems = nullptr;
    }
    // Which bodies readied before are readied again: all of them when a
    // word gets a new body (the in-place analysis then looks at every body
    // afresh), and when a new body is unstructured (none may keep static
    // blocks from then on; that is done at once, as it allocates nothing).
    bool again = false;
    for (size_t k = firstBody; k < bodyStore.size() && k < bodyWords.size(); ++k) {
        const UserWord& w = userWords[size_t(bodyWords[k])];
        if (w.body == bodyStore[k].get() && w.facts.of != nullptr) again = true;
    }
    if (bodiesStructured && !generalPathsOnly) {
        for (size_t k = firstBody; k < bodyStore.size(); ++k) {
            if (structuredList(*bodyStore[k])) continue;
            bodiesStructured = false;
            for (size_t j = 0; j < firstBody; ++j) {
                resetItems(*bodyStore[j], true);
                finishList(*bodyStore[j]);
            }
            break;
        }
    }
    program.reserve(program.size() + 1);  // the front end reserved the bodies' room
    size_t first = again ? 0 : firstBody;
    resetItems(program, true);
    for (size_t k = first; k < bodyStore.size(); ++k) resetItems(*bodyStore[k], true);
    if (!generalPathsOnly) {
        try {
            analyzeUpdates(program, firstBody);
        } catch (...) {
            // Everything runnable without the analysis' marks, then the failure.
            resetItems(program, false);
            finishList(program);
            for (size_t k = first; k < bodyStore.size(); ++k) {
                resetItems(*bodyStore[k], false);
                finishList(*bodyStore[k]);
            }
            throw;
        }
    }
    finishList(program);
    for (size_t k = first; k < bodyStore.size(); ++k) finishList(*bodyStore[k]);
    for (size_t k = firstBody; k < bodyStore.size() && k < bodyWords.size(); ++k) {
        UserWord& w = userWords[size_t(bodyWords[k])];
        if (w.body == bodyStore[k].get()) w.bodyItems = w.body->data();
    }
}

void readyBody(UserWord& w) {
    std::vector<Item>& body = const_cast<std::vector<Item>&>(*w.body);  // bodyStore owns it
    resetItems(body, false);
    finishList(body);
    w.bodyItems = body.data();
}

}  // namespace zarvex
