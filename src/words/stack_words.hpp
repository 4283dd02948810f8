// The words that rearrange the data stack, and the two that print values.
#pragma once

#include <cstdint>
#include <string>

namespace zarvex {

// What "pstack" writes: a line feed, the stack in brackets, a line feed;
// with a limit, the text stops soon after that many bytes.
std::string stackText(size_t limit = SIZE_MAX);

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
