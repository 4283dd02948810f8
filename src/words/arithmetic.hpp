// The arithmetic and math words: the four operations, floored modulo, sign
// handling, minimum and maximum, summation, the elementary functions,
// powers, pi and the random source.
#pragma once

#include <cstdint>

namespace zarvex {

void suma();       // "+"
void sub();        // "-"
void mul();        // "*"
void div();        // "/"
void modulus();    // "mod"
void negate();     // "neg"
void absolute();   // "abs"
void maxim();      // "max"
void minim();      // "min"
void mysum();      // "sum"
void mysqrt();     // "sqrt"
void myrnd();      // "rand"
void mysin();      // "sin"
void myarcsin();   // "arcsin"
void mycos();      // "cos"
void myarccos();   // "arccos"
void mytan();      // "tan"
void myarctan();   // "arctan"
void mylog();      // "log"
void mysign();     // "sign"
void myint();      // "int"
void mypower();    // "power"
void mypi();       // "pi"

// Seeds the generator behind "rand"; the run calls it once at start-up.
void seedRandom(uint64_t seed);

}  // namespace zarvex
