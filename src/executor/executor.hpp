// The execution loop and the words that belong to it.
#pragma once

#include <csignal>
#include <vector>

#include "core/item.hpp"
#include "core/state.hpp"
#include "native/native.hpp"
#include "values/value.hpp"

namespace zarvex {

struct BlockTree;
class ListTrees;

// Runs the item list in items/itemCount from its first item to its end.
// User-word calls do not nest on the C++ stack: each call saves the
// caller's place on callStack and the loop goes on in the body.
void process();

// What the profiler sees of the loop. processWatched() runs like process()
// and, whenever ticks is not 0, calls sample with the list running and the
// item that ran last; it calls call with the identifier of every user word
// it enters (by name or by "exec"), and ending before "quit" or an item
// that cannot run ends the process. When dispatched is set, it counts
// every item it runs by its operation there (OP_COUNT counters; the tests
// that every operation is reached read them). process() never looks at it.
struct LoopWatch {
    volatile std::sig_atomic_t ticks = 0;
    void (*sample)(const Item* list, const Item* ran) = nullptr;
    void (*call)(int32_t id) = nullptr;
    void (*ending)() = nullptr;
    uint64_t* dispatched = nullptr;
};
extern LoopWatch loopWatch;
void processWatched();

// Enters the body of a user word: the loop's step then runs its first item.
void enterUserWord(int32_t id);

// Updates in place (update_analysis.cpp decides where, loans.cpp does it).
// Marks the reads of variables that are stored back before anything can
// look at them, and the "get"s whose element the "set" after them puts
// back, in the list about to run and in the bodies from bodyStore[firstBody]
// on (the earlier ones are analysed already).
// The block trees of the lists come from trees.
void analyzeUpdates(std::vector<Item>& list, size_t firstBody, ListTrees& trees);
// The run-time side. lendVariable: the read of a variable whose value
// (a string or list that only it holds) moves to the stack; plain when
// the analysis found the update needs no journal (the item's unjournaled). The *Journaled words do
// "set", "put", "del" and "chain" in place on a journaled sequence that
// only the stack holds (false: not that case, the handler runs).
// takeElement: "get" handing out the element (false: a plain get);
// refillElement: the "set" that goes with it (false: a plain set).
void lendVariable(int32_t slot, bool plain);
bool setJournaled(Value& s, int32_t p, const Value& x);
bool putInPlace(Value* sp);
bool delInPlace(Value* sp);
bool chainJournaled(Value* sp);
bool takeElement(Value* sp, bool plain);
bool refillElement(Value* sp);
// Puts back what open loans and holes hold, as it was (the failure path).
void returnLoanedVariable();

// A comparison word (OP_LT .. OP_NE) with an integer literal k, «a k <»,
// as a test of a against a range: it holds when a - low, taken as
// unsigned, is at most span. Every comparison fits: "<>" is the range
// that wraps around all values but k, and a comparison that never holds
// («a MIN <») a range beyond the integers. The fused comparisons with
// "if" and "endwhile" keep it in their literal item (range), and test
// any comparison in the same two steps.
struct RangeTest {
    int32_t low;
    uint32_t span;
};
constexpr RangeTest rangeTest(Op comparison, int32_t k) {
    constexpr RangeTest never{MAX_INT + 1, 0};
    switch (comparison) {
        case OP_LT: return k == MIN_INT ? never : RangeTest{MIN_INT, uint32_t(k - 1) - uint32_t(MIN_INT)};
        case OP_LE: return RangeTest{MIN_INT, uint32_t(k) - uint32_t(MIN_INT)};
        case OP_GT: return k == MAX_INT ? never : RangeTest{k + 1, uint32_t(MAX_INT) - uint32_t(k + 1)};
        case OP_GE: return RangeTest{k, uint32_t(MAX_INT) - uint32_t(k)};
        case OP_EQ: return RangeTest{k, 0};
        default: return RangeTest{k + 1, UINT32_MAX - 1};  // OP_NE
    }
}
inline bool rangeHolds(const Item& lit, int32_t a) { return uint32_t(a) - uint32_t(lit.range.low) <= lit.range.span; }

// The inline operation of a predefined word's handler, or OP_CALL.
Op inlineOp(WordHandler h);

// Where the next count of a counting loop goes (one of NEXT_*), from the
// readied first item of its body: the "for" sets its frame by it, and a
// structured "endfor" gets its operation by it (the item's own, where the
// native tier enters the loop there).
inline uint8_t nextCountGoes(const Item& first) {
    Op op = first.op == OP_NATIVE ? native::originalOp(&first) : first.op;
    return op == OP_SETVAR ? NEXT_INTO_SLOT
           : op == OP_DROP ? NEXT_DROPPED
           : op == OP_ADD  ? NEXT_ADDED
                           : NEXT_PUSHED;
}

// Readies the program's item list and the bodies in bodyStore from
// firstBody on (those of an interactive entry) for the loop: variable
// moves, static blocks, fused operations, and an END_OF_LIST item after
// the last item of each list. The words' bodyItems and bodyCount follow.
void prepareProgram(std::vector<Item>& program, size_t firstBody = 0);
// Readies the body of a word that prepareProgram could not ready (it ran
// out of memory), without the in-place analysis' marks.
void readyBody(UserWord& w);
// The peephole optimizer (peephole_optimizer.cpp): gives the items of a
// list whose static blocks are made their fused operations, by the
// patterns of core/operations.hpp.
void fuseItems(std::vector<Item>& list);
// Where the plain loop runs an operation (an item's code).
const void* operationCode(Op op);
// The items of a readied list, its end mark not counted.
inline int32_t preparedLength(const std::vector<Item>& list) { return int32_t(list.size()) - 1; }
// Blocks without frames (see static_blocks.cpp): whether a list with the
// block tree given is structured, and its blocks made static (OP_*_STATIC).
bool structuredList(const std::vector<Item>& list, const BlockTree& tree);
void makeBlocksStatic(std::vector<Item>& list, const BlockTree& tree);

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
void forOverNumbers(int n);
void myendfor();
void exitfor();
void ended();  // "quit"

}  // namespace zarvex

#include "core/state.hpp"

inline const zarvex::Item& zarvex::currentItem() { return items[pitem - 1]; }
