// The conversion words: text to number, number to text, character codes to
// strings, and stack items to a list.
#pragma once

#include <optional>
#include <string>

#include "values/value.hpp"

namespace zarvex {

// The number written in text, normalized; nothing when the text is not a
// number as a whole (see text_to_number.cpp for the forms accepted).
std::optional<Value> textToNumber(const std::string& text);
// The text of a number: integers in decimal, floats in their list form.
std::string numberToText(const Value& number);

void tonum();   // "tonum"   t -- x
void tochar();  // "tochar"  c -- s
void tostr();   // "tostr"   x -- t
void tolist();  // "tolist"  x1 .. xk k -- l

}  // namespace zarvex
