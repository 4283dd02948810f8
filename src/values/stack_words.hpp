// The words that rearrange the data stack, and the two that print values.
#pragma once

#include <string>

namespace zarvex {

// What "pstack" writes: a line feed, the stack in brackets, a line feed.
std::string stackText();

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
