// Number arithmetic shared by the words and the executor.
#pragma once

#include "core/failure.hpp"
#include "values/value.hpp"

namespace zarvex {

// a mod b for two integers, b not 0: floored, so the result is 0 or has
// b's sign. Never overflows: both are 31-bit integers.
inline int32_t flooredMod(int32_t a, int32_t b) {
    int32_t r = a % b;  // truncated; floored below when the signs differ
    if (r != 0 && (r < 0) != (b < 0)) r += b;
    return r;
}

// a mod k for a fixed divisor k > 0 without a division, for literals
// that the loop meets again and again. The remainder of a 32-bit unsigned
// x by k is the high half of (magic * x mod 2^64) * k, with magic =
// 2^64 / k rounded up; bias, a multiple of k of at least 2^30, lifts every
// 31-bit integer to such an x without changing its floored remainder.
struct FixedDivisor {
    uint64_t magic;
    uint32_t bias;
};

inline FixedDivisor fixedDivisor(int32_t k) {
    uint64_t d = uint64_t(k);
    return FixedDivisor{~uint64_t(0) / d + 1, uint32_t((uint64_t(-int64_t(MIN_INT)) + d - 1) / d * d)};
}

inline int32_t fixedMod(int32_t a, uint64_t magic, uint32_t bias, int32_t k) {
    uint32_t x = uint32_t(a) + bias;  // a + bias, at least 0 and below 2^32
    uint64_t low = magic * x;
#ifdef __SIZEOF_INT128__
    return int32_t((unsigned __int128)low * uint32_t(k) >> 64);
#else
    // The same high half from 32-bit pieces, where there is no 128-bit type.
    uint64_t part = (low & 0xffffffffu) * uint32_t(k) >> 32;
    return int32_t(((low >> 32) * uint32_t(k) + part) >> 32);
#endif
}

// a + b by the rules of "+": exact for integers, a float outside the
// integer range, failure 14 ("add") for a string or list.
inline Value addValues(const Value& a, const Value& b) {
    if (a.isSeq() || b.isSeq()) failSequenceOp("add");
    if (a.isInt() && b.isInt()) return Value::number64(int64_t(a.i) + int64_t(b.i));
    return Value::number(a.asDouble() + b.asDouble());
}

// a - b by the rules of "-".
inline Value subValues(const Value& a, const Value& b) {
    if (a.isSeq() || b.isSeq()) failSequenceOp("sub");
    if (a.isInt() && b.isInt()) return Value::number64(int64_t(a.i) - int64_t(b.i));
    return Value::number(a.asDouble() - b.asDouble());
}

// a * b by the rules of "*": an integer product is exact in 64 bits, then
// normalized (it becomes a float outside the integer range).
inline Value mulValues(const Value& a, const Value& b) {
    if (a.isSeq() || b.isSeq()) failSequenceOp("mul");
    if (a.isInt() && b.isInt()) return Value::number64(int64_t(a.i) * int64_t(b.i));
    return Value::number(a.asDouble() * b.asDouble());
}

// a / b by the rules of "/": two integers fail on a zero divisor and give
// an integer when the division is exact; a float dividend over 0 gives an
// infinity (or NaN) like any double division.
inline Value divValues(const Value& a, const Value& b) {
    if (a.isSeq() || b.isSeq()) failSequenceOp("div");
    if (a.isInt() && b.isInt()) {
        if (b.i == 0) failDivideByZero();
        if (a.i % b.i == 0) return Value::number64(int64_t(a.i) / int64_t(b.i));
        return Value::number(double(a.i) / double(b.i));
    }
    return Value::number(a.asDouble() / b.asDouble());
}

}  // namespace zarvex
