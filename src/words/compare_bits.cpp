// The comparison and logic words, which push the flags 1 and 0, and the
// bit words, which see numbers as 32-bit two's-complement patterns or as
// lists of bits (least significant first).
//
// A string or list given to "xor" fails with failure 1, "type check
// failure, x is <value>", naming the operand: x for a, y for b.
#include "words/compare_bits.hpp"

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/stack.hpp"

namespace zarvex {

namespace {

// a b -- flag: the flag replaces a, b is dropped.
inline void replaceTwoFlag(Value& a, bool flag) {
    a = Value::integer(flag);
    stack.pop_back();
}

// Ordering of a and b (-1, 0, 1), with the both-integers case inline.
inline int order(const Value& a, const Value& b) {
    if (a.isInt() && b.isInt()) return (a.i > b.i) - (a.i < b.i);
    return compareValues(a, b);
}

inline bool equal(const Value& a, const Value& b) {
    if (a.isInt() && b.isInt()) return a.i == b.i;
    return valuesEqual(a, b);
}

// A two-operand comparison: test gets the order of a against b.
template <typename Test>
void compareTwo(Test test) {
    Value& a = at(-2);
    replaceTwoFlag(a, test(order(a, stack.back())));
}

// The truth of an operand of "and" and "or": an integer unless 0, every
// float; a string or list cannot be tested.
bool atomTruth(const Value& v) {
    if (v.isSeq()) failCondition();
    return !(v.isInt() && v.i == 0);
}

// The low 32 bits of a whole number. Outside the 64-bit range (and for
// infinities and NaN) the pattern is all zeros.
uint32_t low32(double whole) {
    if (!(std::fabs(whole) < 9223372036854775808.0)) return 0;
    return uint32_t(uint64_t(int64_t(whole)));
}

// The truth of an operand of "xor": a float is rounded down and true when
// its low 32 bits are not all zero (so 0.5 is false, -0.5 true).
bool xorTruth(const Value& v) {
    if (v.isInt()) return v.i != 0;
    return low32(std::floor(v.d)) != 0;
}

// The 32-bit view of a number for "bitand", "bitor", "bitxor": a float is
// rounded to the nearest whole number, ties to even.
uint32_t bitView(const Value& v) {
    if (v.isInt()) return uint32_t(v.i);
    return low32(std::nearbyint(v.d));
}

// A 32-bit result read as signed, normalized (a float past 30 bits).
inline Value fromBits(uint32_t bits) { return Value::number64(int32_t(bits)); }

// "bitand", "bitor", "bitxor": two integers combine in place, since the
// result of two 31-bit values stays in the integer range.
template <typename Op>
void bitwise(const char* operation, Op op) {
    Value& a = at(-2);
    const Value& b = stack.back();
    if (a.isInt() && b.isInt()) {
        a.setInt(int32_t(op(uint32_t(a.i), uint32_t(b.i))));
        stack.pop_back();
        return;
    }
    if (a.isSeq() || b.isSeq()) failSequenceOp(operation);
    replaceTwo(fromBits(op(bitView(a), bitView(b))));
}

// Bits 0..n-1 of a number, by repeated floored division by 2: a whole
// number gives its two's-complement bits (a negative one its bits modulo
// 2^n), a fraction stays in element 1. Once the quotient is 0 or -1 the
// remaining bits are all 0 or all 1.
void fillBits(std::vector<Value>& bits, double v) {
    for (size_t k = 0; k < bits.size(); ++k) {
        if (v == 0) return;
        if (v == -1) {
            for (; k < bits.size(); ++k) bits[k] = Value::integer(1);
            return;
        }
        double r = std::fmod(v, 2.0);
        if (r < 0) r += 2.0;
        bits[k] = Value::number(r);
        v = std::floor(v / 2.0);
    }
}

}  // namespace

// a b -- flag
void less() { compareTwo([](int c) { return c < 0; }); }
void greater() { compareTwo([](int c) { return c > 0; }); }
void lessOrEqual() { compareTwo([](int c) { return !(c > 0); }); }
void greaterOrEqual() { compareTwo([](int c) { return !(c < 0); }); }

void isEqual() {
    Value& a = at(-2);
    replaceTwoFlag(a, equal(a, stack.back()));
}

void notEqual() {
    Value& a = at(-2);
    replaceTwoFlag(a, !equal(a, stack.back()));
}

// a b -- flag; b is not tested when a decides.
void isAnd() {
    Value& a = at(-2);
    const Value& b = stack.back();
    replaceTwoFlag(a, atomTruth(a) && atomTruth(b));
}

void isOr() {
    Value& a = at(-2);
    const Value& b = stack.back();
    replaceTwoFlag(a, atomTruth(a) || atomTruth(b));
}

// a -- flag: 1 for the integer 0 only.
void isNot() {
    Value& x = at(-1);
    if (x.isSeq()) failSequenceOp("not");
    x = Value::integer(x.isInt() && x.i == 0);
}

// a b -- flag: 1 when exactly one operand is true.
void isXor() {
    Value& a = at(-2);
    const Value& b = stack.back();
    if (a.isSeq()) failTypeCheck("x", a);
    if (b.isSeq()) failTypeCheck("y", b);
    replaceTwoFlag(a, xorTruth(a) != xorTruth(b));
}

// a b -- r
void bitand_() { bitwise("and_bits", [](uint32_t x, uint32_t y) { return x & y; }); }
void bitor_() { bitwise("or_bits", [](uint32_t x, uint32_t y) { return x | y; }); }
void bitxor() { bitwise("xor_bits", [](uint32_t x, uint32_t y) { return x ^ y; }); }

// a -- r: an integer gives -a-1; a float is rounded down and must lie in
// -2^32..2^32-1.
void bitnot() {
    Value& x = at(-1);
    if (x.isSeq()) failSequenceOp("not_bits");
    if (x.isInt()) {
        x.setInt(-x.i - 1);
        return;
    }
    double w = std::floor(x.d);
    if (!(w >= -4294967296.0 && w <= 4294967295.0))
        raiseFailure(111, "bitwise operations are limited to 32-bit numbers");
    x = fromBits(~uint32_t(uint64_t(int64_t(w))));
}

// x n -- bits: the n lowest bits of x, least significant first.
void inttobits() {
    const Value& x = at(-2);
    const Value& n = at(-1);
    if (!x.isNumber()) failTypeCheck("x", x);
    if (!n.isInt()) failTypeCheck("nbits", n);
    if (n.i < 0) failRepeatCount();
    std::vector<Value> bits(size_t(n.i));
    if (x.isInt() && n.i <= 29) {
        for (int32_t k = 0; k < n.i; ++k) bits[k] = Value::integer((x.i >> k) & 1);
    } else {
        fillBits(bits, x.asDouble());
    }
    replaceTwo(Value::list(std::move(bits)));
}

// bits -- x: the sum of 2^(k-1) over the true elements k; beyond 2^53 the
// sum is a float with the rounding of double addition.
void bitstoint() {
    Value& x = at(-1);
    if (!x.isSeq()) failTypeCheck("bits", x);
    double value = 0, weight = 1;
    if (x.isStr()) {
        for (unsigned char c : x.strBytes()) {
            if (c != 0) value += weight;
            weight *= 2;
        }
    } else {
        for (const Value& e : x.listItems()) {
            if (e.isSeq()) failCondition();
            if (!(e.isInt() && e.i == 0)) value += weight;
            weight *= 2;
        }
    }
    x = Value::number(value);
}

}  // namespace zarvex
