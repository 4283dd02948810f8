// The double nearest to a decimal number, for the readers of numbers in
// program text and in strings.
#pragma once

#include <cstdint>
#include <string_view>

namespace zarvex {

// The correctly rounded double of the decimal digits «whole.fraction»
// times 10^exponent (digits only, no sign; either part may be empty).
// Beyond the doubles' range the result is infinity, below it zero.
double decimalValue(std::string_view whole, std::string_view fraction, int64_t exponent);

}  // namespace zarvex
