// Case folding. Word, keyword and variable lookups compare folded text, and
// the words "lower" and "upper" map character codes with the same table:
// A-Z with a-z, 0xC0-0xD6 and 0xD8-0xDE with the codes 0x20 higher, and
// 0x8A/0x9A, 0x8C/0x9C, 0x9F/0xFF.
#pragma once

#include <string>

namespace zarvex {

inline unsigned char lowerByte(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c + 0x20;
    if ((c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xDE)) return c + 0x20;
    if (c == 0x8A || c == 0x8C) return c + 0x10;
    if (c == 0x9F) return 0xFF;
    return c;
}

inline unsigned char upperByte(unsigned char c) {
    if (c >= 'a' && c <= 'z') return c - 0x20;
    if ((c >= 0xE0 && c <= 0xF6) || (c >= 0xF8 && c <= 0xFE)) return c - 0x20;
    if (c == 0x9A || c == 0x9C) return c - 0x10;
    if (c == 0xFF) return 0x9F;
    return c;
}

inline std::string foldText(const std::string& s) {
    std::string r(s);
    for (char& c : r) c = char(lowerByte((unsigned char)c));
    return r;
}

}  // namespace zarvex
