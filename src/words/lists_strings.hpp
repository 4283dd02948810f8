// The list and string words. Access, change, cutting, joining and sorting
// are in lists_strings.cpp; the text words ("split", "trim", "subst",
// "find", "upper", "lower") in text_words.cpp.
#pragma once

namespace zarvex {

void len();        // "len"      s -- s n
void lget();       // "get"      s p -- s x
void lset();       // "set"      s x p -- s'
void lput();       // "put"      s x p -- s'
void ldel();       // "del"      s p -- s'
void lflush();     // "flush"    s -- e
void headItem();   // "head"     s -- s x
void tailItem();   // "tail"     s -- s t
void repe();       // "repeat"   x n -- s
void rever();      // "reverse"  s -- s'
void flat();       // "flatten"  s -- s'
void mysplit();    // "split"    s -- l
void mytrim();     // "trim"     s -- s'
void mysubst();    // "subst"    text old new -- text'
void slice();      // "slice"    s i n -- s t
void myfind();     // "find"     s x -- s i
void mysort();     // "sort"     s -- s'
void myupper();    // "upper"    x -- x'
void mylower();    // "lower"    x -- x'
void chain();      // "chain"    a b -- c

}  // namespace zarvex
