// The compiler of the native tier (compile.cpp) and what its code gets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/item.hpp"
#include "core/state.hpp"

namespace zarvex::native {

// A loop to compile: the list, its first body item, the item that closes it
// ("endwhile" or "endfor"), and the item its back edge starts at (the
// closer itself, or the literal or variable its comparison fused into).
// Or a user word's body: entered at its first item (first and at 0), run
// to its last (end) and left at its end mark, where the interpreter takes
// the frame of its call off callStack.
struct Region {
    const Item* list;
    int32_t first;
    int32_t end;
    int32_t at;
    bool counting;  // «for ... endfor»
    const UserWord* word = nullptr;  // whose body this is
    int32_t count = 0;               // the list's length, its end mark not counted
    const void* unit = nullptr;      // what the code names where it leaves (Context::left)
};

// What the compiled code is given and gives back: the data stack's top (its
// top value written back; moved on where the code leaves), the variable
// table, the loop's frame on rstack (counting loops), how far the stack
// may grow, how often the code reached the loop's back edge, and where it
// starts: at the back edge, or at the first item of the body (the loop's
// first pass, the stack as the body begins). A call of a compiled word
// runs the word's code with a machine call and nothing more: the frame the
// interpreter would push is pushed only where the code leaves from inside
// the call (pushFrames, from the return addresses on the machine stack
// between callBase and the place the code left; the frames of lists the
// code keeps lie between them). callRoom bounds how much
// of the machine stack the calls may take (8 bytes each): a call past
// rspLimit leaves instead (callStack would be full, or the calls nest as
// deep as the machine stack may hold them). Where the code leaves, at any
// depth of calls, left names the region (Region::unit) whose list and item
// the interpreter goes on at, and the machine stack goes back to where the
// code was entered (savedRsp).
struct Context {
    Value* sp;
    Value* vars;
    ForFrame* frame;
    Value* roomLimit;
    uint64_t passes;  // counted by the code at the loop's own back edge
    int32_t atHead = 0;
    uint64_t callRoom = 0;
    const void* left = nullptr;
    void* savedRsp = nullptr;
    void* callBase = nullptr;
    void* rspLimit = nullptr;
};

// The frames of the calls under way where code leaves with exitRsp its
// stack pointer, onto callStack, the outermost first.
void pushFrames(const Context* c, void* const* exitRsp) noexcept;
// The frame a call from compiled code stands for, by the address it
// returns to.
void addReturnSite(const void* address, const CallFrame& frame);

// The code of a compiled word that a call runs: `top`
// with the value on top of the stack in rsi (an integer, the values below
// on the stack), `memory` with every value on the stack; nullptr while the
// word has none. The code returns with its variables in their slots and
// the carry flag clear when it leaves the top in rsi (an integer) and the
// values below on the stack; set with the zero flag when it leaves the top
// in xmm2 (a number that is no integer), set without it when all are on
// the stack. The entries
// stay where they are for as long as the word does, so that compiled
// callers look into them at every call.
struct WordEntries {
    const void* top = nullptr;
    const void* memory = nullptr;
};
const WordEntries* wordCode(const UserWord* word);
// How deep compiled words nest in one run of native code (each call takes
// 8 bytes of the machine stack); a call deeper than that leaves to the
// interpreter, which makes the call itself.
constexpr int NATIVE_CALL_DEPTH = 1 << 16;

// The code returns the 0-based position of the item to go on at (the item
// it started at when it ran nothing), with SPECULATION_FAILED added when a
// value it read from the stack was not the integer it was compiled for,
// or VARIABLES_CHANGED when it did not start: a variable it keeps did not
// hold what it was compiled for.
using Code = int32_t (*)(Context*);
constexpr int32_t SPECULATION_FAILED = 1 << 30;
constexpr int32_t VARIABLES_CHANGED = 1 << 29;

// The values the code keeps in registers besides the variables: the stack
// must have room for that many more before it runs.
constexpr int CACHE_VALUES = 10;

// What a compilation takes for granted. The code holds a variable as an
// integer when it held one at the time, else as a number of either kind;
// the variables of numberSlots (1-based) always as numbers, as every value
// it reads from the stack when stackNumbers.
struct Assumptions {
    std::vector<int32_t> numberSlots;
    bool stackNumbers = false;
};

// A variable the code keeps: when it starts, the variable must hold an
// integer (asInteger), a list (asList) or at least a number.
struct SlotUse {
    int32_t slot;
    bool asInteger;
    bool asList = false;
    bool packed = false;  // a list held packed (its integers) or as Values
};

// Compiles a region, or returns nullptr when the code memory is used up
// or the region has nothing to run; bytes gets the code's size, slots the
// variables it keeps, entries (a word's body) the code its calls run.
// vars: the variable table as it is now.
Code compileRegion(const Region& r, const Assumptions& a, const Value* vars, size_t varCount, size_t& bytes,
                   std::vector<SlotUse>& slots, WordEntries& entries);

// Whether the system gave executable memory (false after a refusal).
bool codeMemoryWorks();
// The bound of the code memory, in bytes.
constexpr size_t CODE_MEMORY_BOUND = size_t(16) << 20;

}  // namespace zarvex::native
