// The native tier: loops and user words that run hot are compiled to
// x86-64 machine code beside the interpreter, never instead of it.
//
// The units of compilation are the loops of a structured list (a static
// "while ... endwhile", or «for ... endfor» with its own frame on rstack)
// and the bodies of user words. A loop's back edge, the item whose
// operation decides whether the loop goes round again, and a body's first
// item get the operation OP_NATIVE when the list is readied; the loop
// hands that item to run() and goes on at the item run() gives back. The
// compiled code starts at that item, runs the loop or the body in
// registers and leaves at the first item it does not handle, with the data
// stack, the variables, the loop's frame and callStack exactly as the
// interpreter would have them there; the interpreter then runs that item.
// A call of a compiled word from compiled code stays in machine code (it
// pushes the frame the interpreter would), so the item left at may be in
// the body of a word called from there: run() then makes that body the
// running list. What the code handles: numbers (integers and floats held
// as doubles, see compile.cpp), variables holding numbers, the arithmetic
// and comparison words, the stack words, the static blocks, calls of user
// words, and numbers read from and written into lists held in variables.
// Everything else, and every case of those words that could fail, leaves.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/item.hpp"

namespace zarvex::native {

// How the tier runs: off, on (a loop is compiled once its back edge has
// been taken `threshold` times), or every loop compiled as its list is
// readied (the test mode).
enum class Mode : uint8_t { Off, On, All };

struct Settings {
    Mode mode = Mode::On;
    int32_t threshold = 64;
};
extern Settings settings;

// Whether this build has the tier (x86-64 with the assembler library).
bool available();
// "x86-64" or the reason there is none, for --version.
std::string description();

// Marks the back edges of the loops in a readied list (codeOfNative: the
// loop's code for OP_NATIVE), and its first item when it is the body of
// word. In the mode All also compiles them.
void markLoops(std::vector<Item>& list, const void* codeOfNative, const UserWord* word = nullptr);

// At an OP_NATIVE item: runs the compiled loop or word when there is one
// (compiling it once hot), with sp the data stack's top (its top value
// written back) and vars the variable table. Returns the item to go on at,
// in the list that items and itemCount then name; when that is `at` itself
// the loop runs the item's own operation, *original.
const Item* run(const Item* at, Value*& sp, Value* vars, Op& original);
// The item's own operation, for loops that do not run native code.
Op originalOp(const Item* at);

// What the tier did, for --diagnostics and the measurements.
struct Counters {
    uint64_t compiled = 0;      // loops and words compiled
    uint64_t refused = 0;       // loops and words the compiler would not take
    uint64_t codeBytes = 0;     // machine code in use
    uint64_t compileNanos = 0;  // time spent compiling
    uint64_t entries = 0;       // runs of compiled code
};
extern Counters counters;
// The one diagnostics line when the system refused executable memory (the
// run then goes on interpreted), or "".
extern std::string refusal;

// The executor's loan of a variable's value (lendVariable): the code's
// ways out call it for an update they leave half-way (native/lists.hpp).
// Until it is set, the code leaves at every update of a list.
extern void (*lendVariableHook)(int32_t slot, bool plain);

// Forgets every loop (unit tests); the code memory stays mapped.
void reset();

}  // namespace zarvex::native
