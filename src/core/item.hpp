// Items: the executable form of a program. The front end turns every token
// that does something into one Item; the executor walks a list of them.
#pragma once

#include <cstdint>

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
// the stack), leaving every other case to the word's handler.
enum Op : uint8_t {
    OP_CALL = 0, OP_PUSH, OP_PUSHVAR, OP_USER, OP_BAD,
    OP_ADD, OP_SUB, OP_MUL, OP_LT, OP_GT, OP_LE, OP_GE, OP_EQ, OP_NE,
    OP_DUP, OP_DROP, OP_SWAP, OP_OVER, OP_IF, OP_ELSE, OP_ENDIF, OP_ENDFOR,
    OP_TAKEVAR,  // a variable read that moves the value out of its slot (a loan)
    OP_MOD, OP_NOT, OP_NIP, OP_GET, OP_SET, OP_CHAIN,
    // An integer literal followed by one of these words: both in one step
    // when the value below is an integer too.
    OP_LIT_ADD, OP_LIT_SUB, OP_LIT_MUL, OP_LIT_LT, OP_LIT_GT, OP_LIT_LE, OP_LIT_GE, OP_LIT_EQ, OP_LIT_NE,
    OP_LIT_MOD,  // only for a positive literal, which fixes a FixedDivisor
    // An integer literal, a comparison and a closed "if": range holds the
    // comparison (see rangeTest).
    OP_LIT_CMP_IF,
    // "dup" before a fused literal operation, one for each of the eleven
    // above in the same order: «dup 1 -», «dup 0 > if».
    OP_DUP_LIT_ADD, OP_DUP_LIT_SUB, OP_DUP_LIT_MUL, OP_DUP_LIT_LT, OP_DUP_LIT_GT, OP_DUP_LIT_LE,
    OP_DUP_LIT_GE, OP_DUP_LIT_EQ, OP_DUP_LIT_NE, OP_DUP_LIT_MOD, OP_DUP_LIT_CMP_IF,
    // «v a b set var v» with a and b literals or other variables: the
    // element is replaced right in the variable's list.
    OP_VAR_UPDATE,
    // «k swap set»: s p -- s' with element p replaced by the literal k.
    OP_LIT_SWAP_SET,
    // «var x» with x a variable: number holds x's slot.
    OP_SETVAR,
    OP_ENDWHILE,
    // An integer literal, a comparison and "endwhile", like OP_LIT_CMP_IF.
    OP_LIT_CMP_ENDWHILE,
    // "put" and "del": in place on a journaled sequence, else the handler.
    OP_PUT, OP_DEL,
    // A "get" that may hand its element out of the list, and the "set"
    // that puts it back (a pair: never fused with other items).
    OP_TAKE_GET, OP_REFILL_SET,
    OP_END,      // the END_OF_LIST mark: back to the caller, or the run is over
    OP_PUSHNUM,  // a number literal: pushed without reference counting
    // Blocks that run without frames on ifstack (see static_blocks.cpp):
    // their jumps are item offsets resolved before the run, in jump.
    OP_IF_STATIC, OP_ELSE_STATIC, OP_WHILE_STATIC, OP_ENDWHILE_STATIC,
    OP_LIT_CMP_IF_STATIC, OP_DUP_LIT_CMP_IF_STATIC, OP_LIT_CMP_ENDWHILE_STATIC,
    OP_NOP,      // the "endif" of a static block
    OP_ENDFOR_STATIC,  // an "endfor" whose "for" is known: jump goes to the item after it
    // A variable read followed by one of these words, in the order of
    // OP_ADD .. OP_NE: both in one step when the top and the variable hold
    // integers (the variable is the word's second operand).
    OP_VAR_ADD, OP_VAR_SUB, OP_VAR_MUL, OP_VAR_LT, OP_VAR_GT, OP_VAR_LE, OP_VAR_GE, OP_VAR_EQ, OP_VAR_NE,
    // OP_ENDFOR_STATIC of a loop whose body begins with "+": the count
    // goes straight onto the top, the "+" is skipped.
    OP_ENDFOR_ADDED_STATIC,
    // «x var y»: a number in x goes straight into y (the OP_SETVAR item
    // after it names y); anything else runs the read (a plain one or
    // OP_TAKEVAR) and the store.
    OP_VAR_COPY, OP_TAKEVAR_COPY,
    // A variable read before OP_LIT_CMP_IF_STATIC or
    // OP_LIT_CMP_ENDWHILE_STATIC («n 0 > endwhile»): an integer in the
    // variable decides the jump without going through the stack.
    OP_VAR_LIT_CMP_IF_STATIC, OP_VAR_LIT_CMP_ENDWHILE_STATIC,
    // A variable read before a fused literal operation, in the order of
    // OP_LIT_ADD .. OP_LIT_MOD («i 1 +», «x 1000 mod»): an integer in the
    // variable gives the result, which is pushed, in one step.
    OP_VAR_LIT_ADD, OP_VAR_LIT_SUB, OP_VAR_LIT_MUL, OP_VAR_LIT_LT, OP_VAR_LIT_GT, OP_VAR_LIT_LE, OP_VAR_LIT_GE,
    OP_VAR_LIT_EQ, OP_VAR_LIT_NE, OP_VAR_LIT_MOD,
    // «get nip»: s p -- x, the element alone.
    OP_GET_NIP,
    // "max" and "min" of two integers.
    OP_MAX, OP_MIN,
    // «s i get nip» with s and i variables: the element of s at i pushed
    // in one step, s untouched.
    OP_VAR_VAR_GET_NIP,
    // OP_ENDFOR_STATIC of a loop whose body begins with «var j».
    OP_ENDFOR_SLOT_STATIC,
    // «i get nip» with i a variable and a list on top: its element.
    OP_VAR_GET_NIP,
    // «s i 1 + get nip» (or «s i 1 - get nip») with s and i variables: the
    // element of s at i plus or minus the literal, in one step.
    OP_VAR_OFFSET_GET_NIP,
    // OP_ENDFOR_STATIC of a loop whose body begins with "drop".
    OP_ENDFOR_DROPPED_STATIC,
    // OP_VAR_LIT_ADD or OP_VAR_LIT_SUB as a position («i 1 +», «i 1 -»)
    // and the item that takes it, in one step: "get nip" with a list on
    // top, OP_TAKE_GET, "set" and OP_REFILL_SET.
    OP_OFFSET_GET_NIP, OP_OFFSET_TAKE_GET, OP_OFFSET_SET, OP_OFFSET_REFILL_SET,
    // OP_VAR_LIT_ADD or OP_VAR_LIT_SUB and a store («i 1 + var j»): the sum
    // goes straight into the variable.
    OP_VAR_LIT_ADD_STORE, OP_VAR_LIT_SUB_STORE,
    // "/" of two numbers.
    OP_DIV,
    // A number literal and "+", "-", "*" or "/" after it, where the integer
    // forms do not apply (a float literal, or "/"): both in one step.
    OP_NUM_LIT_ADD, OP_NUM_LIT_SUB, OP_NUM_LIT_MUL, OP_NUM_LIT_DIV,
};
constexpr int OP_COUNT = OP_NUM_LIT_DIV + 1;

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
                             // OP_LIT_MOD: the bias; OP_LIT_ADD and OP_LIT_SUB
                             // after a variable: the literal as added;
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
