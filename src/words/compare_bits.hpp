// The comparison, logic and bit words.
#pragma once

namespace zarvex {

void less();            // "<"
void greater();         // ">"
void isEqual();         // "=="
void notEqual();        // "!="
void lessOrEqual();     // "<="
void greaterOrEqual();  // ">="
void isAnd();           // "and"
void isOr();            // "or"
void isNot();           // "not"
void isXor();           // "xor"

void bitand_();    // "bitand"
void bitor_();     // "bitor"
void bitxor();     // "bitxor"
void bitnot();     // "bitnot"
void inttobits();  // "int>bit"
void bitstoint();  // "bit>int"

}  // namespace zarvex
