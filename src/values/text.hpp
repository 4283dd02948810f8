// The printed forms of values.
#pragma once

#include <cstdint>
#include <string>

#include "values/value.hpp"

namespace zarvex {

// Top-level text of a number: integers in decimal, floats with six
// significant digits and a short exponent ("1.07374e+9", "0.333333").
void appendNumberText(std::string& out, const Value& number);
void appendFloatText(std::string& out, double v);
// The list form of a float: fixed notation from the exact binary value,
// 15 significant fraction digits, trailing zeros dropped ("0.333333333333333").
void appendListFloatText(std::string& out, double v);
// The text "print" (formated false) and "pstack" (formated true) write for a
// value; with a limit, a list's text stops soon after that many bytes.
void appendValueText(std::string& out, const Value& v, bool formated, size_t limit = SIZE_MAX);
// The message form used by the "is not recognized" lines and failure
// messages; with a limit, the text stops soon after that many bytes.
std::string literalForm(const Value& v, size_t limit = SIZE_MAX);

}  // namespace zarvex
