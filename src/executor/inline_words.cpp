// Which predefined words the execution loop runs inline.
#include "executor/executor.hpp"
#include "values/stack_words.hpp"
#include "words/arithmetic.hpp"
#include "words/compare_bits.hpp"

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
    };
    for (const Entry& e : table)
        if (e.handler == h) return e.op;
    return OP_CALL;
}

}  // namespace zarvex
