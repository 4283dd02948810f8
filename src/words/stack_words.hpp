// The words that rearrange the data stack, and the two that print values.
#pragma once

#include <cstdint>
#include <string>

#include "values/value.hpp"

namespace zarvex {

// What "pstack" writes: a line feed, the stack in brackets, a line feed;
// with a limit, the text stops soon after that many bytes.
std::string stackText(size_t limit = SIZE_MAX);
// A value's pstack text, cut after limit bytes with "..." added; the cost
// does not grow with the value's size.
std::string shortValueText(const Value& v, size_t limit);
// The stack in brackets with at most count values from the top, each
// shortened, and how many more lie below ("[... 998 more, 5, 6]").
std::string shortStackText(size_t count, size_t limit);

void drop();       // "." and "drop" (also the primitive that removes the top)
void clear();      // "clear"
void duplicate();  // "dup"
void swap();       // "swap"
void rotate();     // "rot"
void nip();        // "nip"
void over();       // "over"
void pstack();     // "pstack"
void stklen();     // "stklen"
void printItemStack();  // "print"

}  // namespace zarvex
