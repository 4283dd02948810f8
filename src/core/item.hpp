// Items: the executable form of a program. The front end turns every token
// that does something into one Item; the executor walks a list of them.
#pragma once

#include <cstdint>

#include "core/operations.hpp"
#include "values/value.hpp"

namespace zarvex {

struct UserWord;

// Every predefined word is one handler: it takes its operands from the data
// stack and leaves its results there.
using WordHandler = void (*)();

enum ItemKind : uint8_t {
    NUMBER = 1,    // payload: a literal Value (numbers, and single-token strings and lists)
    STRING = 2,    // payload: a string literal joined from several tokens
    WORD = 3,      // handler of a predefined word
    DEFWORD = 4,   // a definition header; only reaches execution when nested
    MYWORD = 5,    // identifier of a user word
    VARIABLE = 6,  // slot of a variable in varTable
    // The mark the executor puts after the last item of every list it
    // readies (see prepareProgram): never one of the program's items.
    END_OF_LIST = 7,
};

// What the execution loop does with an item, in one byte: push a literal
// or a variable, enter a user word, call a handler, or run one of the hot
// predefined words inline in its common case (integers, enough values on
// the stack), leaving every other case to the word's handler; or a fused
// operation that does the work of several items. Every operation is a row
// of core/operations.hpp, which says what each one is.
enum Op : uint8_t {
#define ZARVEX_OP_ENUM(name, label, pattern, fallback, doc) name,
    ZARVEX_OPERATIONS(ZARVEX_OP_ENUM)
#undef ZARVEX_OP_ENUM
};
#define ZARVEX_OP_ONE(name, label, pattern, fallback, doc) +1
constexpr int OP_COUNT = 0 ZARVEX_OPERATIONS(ZARVEX_OP_ONE);
#undef ZARVEX_OP_ONE

constexpr Op opOfKind(ItemKind k) {
    return k == NUMBER || k == STRING ? OP_PUSH
           : k == VARIABLE            ? OP_PUSHVAR
           : k == MYWORD              ? OP_USER
           : k == WORD                ? OP_CALL
           : k == END_OF_LIST         ? OP_END
                                      : OP_BAD;
}

// One cache line an item.
struct alignas(64) Item {
    explicit Item(ItemKind k = NUMBER) : kind(k), op(opOfKind(k)) {}

    ItemKind kind;
    Op op;                   // how the loop runs it
    bool linked = false;     // an "if"/"while" whose block was closed carries links
    bool unjournaled = false;  // OP_TAKEVAR, OP_TAKE_GET: an update that needs no journal
    int32_t token = 0;       // 1-based position in oitems, for the error report
    int32_t number = 0;      // MYWORD: identifier; VARIABLE: slot (1-based);
                             // OP_LIT_MOD: the bias; OP_LIT_ADD and OP_LIT_SUB:
                             // the literal as added (negated for "-");
                             // OP_SETVAR: the slot
    int32_t opener = 0;      // link fields of "if"/"while": opener position,
    int32_t elseOffset = 0;  //   else offset (0: no else) and end offset
    int32_t endOffset = 0;
    int32_t jump = 0;        // the *_STATIC operations: where the jump goes, in items from this one
    int32_t varOffset = 0;   // VARIABLE and OP_SETVAR: the slot's byte offset in varTable, once readied
    union {
        WordHandler handler = nullptr;  // WORD
        const struct UserWord* word;    // MYWORD, once the list is prepared
        uint64_t divisorMagic;          // OP_LIT_MOD (see fixedMod)
        struct {
            int32_t low;
            uint32_t span;
        } range;                        // the fused comparisons with "if" and "endwhile" (see rangeTest)
    };
    Value payload;           // NUMBER/STRING: the literal; DEFWORD and unresolved
                             // VARIABLE items: the folded name as a string
    const void* code = nullptr;  // where the loop runs op, set when the list is readied
};

static_assert(sizeof(Item) == 64, "an item is one cache line: the loop steps by a shift");

}  // namespace zarvex
