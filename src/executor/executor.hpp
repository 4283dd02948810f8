// The execution loop and the words that belong to it.
#pragma once

#include <vector>

#include "core/item.hpp"

namespace zarvex {

// Runs the item list in items/itemCount from its first item to its end.
// User-word calls do not nest on the C++ stack: each call saves the
// caller's place on callStack and the loop goes on in the body.
void process();

// Enters the body of a user word: the loop's step then runs its first item.
void enterUserWord(int32_t id);

// A variable whose value a read took out of its slot (see
// variable_moves.cpp): the slot, and the stack position of the value.
// Marks the reads of variables that are stored back right after an update.
void markVariableMoves(std::vector<Item>& list);
// Puts a taken value back into its variable (the failure path calls it).
void returnLoanedVariable();

// A comparison word (OP_LT .. OP_NE) as the set of outcomes that make it
// true: bit 0 "less", bit 1 "equal", bit 2 "greater". OP_LIT_CMP_IF keeps
// it, and tests a against k without a branch on which comparison it is.
constexpr int32_t comparisonMask(Op comparison) {
    switch (comparison) {
        case OP_LT: return 0b001;
        case OP_GT: return 0b100;
        case OP_LE: return 0b011;
        case OP_GE: return 0b110;
        case OP_EQ: return 0b010;
        default: return 0b101;  // OP_NE
    }
}
inline bool comparedTrue(int32_t mask, int32_t a, int32_t k) { return (mask >> ((a > k) - (a < k) + 1)) & 1; }

// The inline operation of a predefined word's handler, or OP_CALL.
Op inlineOp(WordHandler h);

// Readies a finished item list for the loop: variable moves and fused
// literal operations.
void prepareItems(std::vector<Item>& list);

// The item being executed.
inline const Item& currentItem();

// The deepest nesting of user-word calls the loop allows.
constexpr size_t MAX_CALL_DEPTH = 10'000'000;

// Words of the executor.
void setvar();    // "var"
void getid();     // "getid"
void myexec();    // "exec"
void argument();  // "argument"
void void_();     // "enddef"

// Control flow.
void myif();
void myelse();
void myendif();
void mywhile();
void myendwhile();
void myfor();
void myendfor();
void exitfor();
void ended();  // "quit"

}  // namespace zarvex

#include "core/state.hpp"

inline const zarvex::Item& zarvex::currentItem() { return items[pitem - 1]; }
