#include "values/decimal.hpp"

#include <charconv>
#include <cstdlib>
#include <limits>
#include <string>

namespace zarvex {

double decimalValue(std::string_view whole, std::string_view fraction, int64_t exponent) {
    // Leading zeros of the whole part and trailing zeros of the fraction
    // change nothing; the rest goes to from_chars as «W.FeX».
    size_t w = whole.find_first_not_of('0');
    whole = w == std::string_view::npos ? std::string_view() : whole.substr(w);
    size_t f = fraction.find_last_not_of('0');
    fraction = f == std::string_view::npos ? std::string_view() : fraction.substr(0, f + 1);
    if (whole.empty() && fraction.empty()) return 0.0;

    std::string text;
    text.reserve(whole.size() + fraction.size() + 24);
    text += whole.empty() ? std::string_view("0") : whole;
    if (!fraction.empty()) {
        text += '.';
        text += fraction;
    }
    text += 'e';
    text += std::to_string(exponent);

#if __cpp_lib_to_chars < 201611L || defined(__i386__)
    // A C++ library without from_chars for floats (the WebAssembly build's),
    // or one built for 32-bit x86, whose from_chars can round twice through
    // the x87 unit (894370e20): strtod rounds correctly and gives infinity
    // or 0 beyond the range.
    return std::strtod(text.c_str(), nullptr);
#else
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    (void)end;
    if (ec == std::errc::result_out_of_range) {
        // The power of ten of the first significant digit tells overflow
        // from underflow.
        int64_t magnitude = whole.empty() ? exponent - int64_t(fraction.find_first_not_of('0')) - 1
                                          : exponent + int64_t(whole.size()) - 1;
        return magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    }
    return value;
#endif
}

}  // namespace zarvex
