// The elementary functions, "power" and "pi".
//
// A string or list given to "sqrt", "sin", "cos", "tan", "arctan", "log"
// or "power" fails with failure 1, "type check failure, x is <value>",
// naming the operand: x for the one operand of a function, and for "power"
// x for the base, y for the exponent (the names "mod" uses for a and b).
#include <cmath>
#include <cstdint>

#include "core/stack.hpp"
#include "words/arithmetic.hpp"

namespace zarvex {

namespace {

constexpr double PI = 3.141592653589793;
constexpr double HALF_PI = 1.5707963267948966;

// x -- f(x), evaluated in double precision and normalized.
template <typename F>
void replaceTopWith(F f) {
    Value& x = at(-1);
    if (x.isSeq()) failTypeCheck("x", x);
    x = Value::number(f(x.asDouble()));
}

// The half-angle form shared by "arcsin" and "arccos":
// 2*atan(a / (1 + sqrt(1 - a*a))), for a number in [-1, 1] only.
double arcsineOf(const Value& x) {
    if (!x.isNumber()) failTypeCheck("x", x);
    double a = x.asDouble();
    if (!(a >= -1 && a <= 1)) failTypeCheck("x", x);
    double root = std::sqrt(1 - a * a);
    return 2 * std::atan(a / (1 + root));
}

[[noreturn]] void failPowerOverflow() { raiseFailure(35, "power() function overflow"); }

// a^b for a > 0. Finite operands use std::pow, exact wherever the result is
// representable. Infinite and NaN operands follow 2^(b*log2 a), so that the
// NaN of 1^inf (0 times infinity) is rejected as not finite, like every
// other NaN.
double positivePower(double a, double b) {
    if (std::isfinite(a) && std::isfinite(b)) return std::pow(a, b);
    return std::exp2(b * std::log2(a));
}

// The floating-point path. A NaN base counts with the positive ones (its
// result is NaN, which fails as not finite); 0 raised to a NaN likewise
// fails with the overflow message, since only b < 0 is "power <= 0".
Value floatPower(double a, double b) {
    if (a == 0) {
        if (b > 0) return Value::integer(0);
        if (b < 0) raiseFailure(102, "attempt to raise 0 to power <= 0");
        failPowerOverflow();
    }
    if (a < 0) {
        if (std::floor(b) != b)
            raiseFailure(54, "attempt to raise negative number to non-integer power");
        double m = positivePower(-a, b);
        if (!std::isfinite(m)) failPowerOverflow();
        return Value::number(std::fmod(b, 2.0) != 0 ? -m : m);
    }
    double r = positivePower(a, b);
    if (!std::isfinite(r)) failPowerOverflow();
    return Value::number(r);
}

// Integer powers small enough to stay in the integer range are exact:
// 2^0..2^29, and a^1..a^4 for |a| <= 181 (181^4 = 1073283121), a^5..a^9
// for |a| <= 10 (10^9).
bool exactIntegerPower(int32_t a, int32_t b) {
    return (b >= 1 && b <= 4 && a >= -181 && a <= 181) || (b >= 5 && b <= 9 && a >= -10 && a <= 10);
}

Value powerOf(const Value& a, const Value& b) {
    if (a.isSeq()) failTypeCheck("x", a);
    if (b.isSeq()) failTypeCheck("y", b);
    if (b.isInt()) {
        if (a.isInt() && a.i == 2 && b.i >= 0 && b.i <= 29) return Value::integer(int32_t(1) << b.i);
        if (b.i == 0) return Value::integer(1);
        if (a.isInt() && exactIntegerPower(a.i, b.i)) {
            int64_t p = 1;
            for (int32_t k = 0; k < b.i; ++k) p *= a.i;
            return Value::number64(p);
        }
    }
    return floatPower(a.asDouble(), b.asDouble());
}

}  // namespace

void mysqrt() { replaceTopWith([](double v) { return std::sqrt(v); }); }
void mysin() { replaceTopWith([](double v) { return std::sin(v); }); }
void mycos() { replaceTopWith([](double v) { return std::cos(v); }); }
void mytan() { replaceTopWith([](double v) { return std::tan(v); }); }
void myarctan() { replaceTopWith([](double v) { return std::atan(v); }); }
void mylog() { replaceTopWith([](double v) { return std::log(v); }); }

// a -- asin a
void myarcsin() {
    Value& x = at(-1);
    x = Value::number(arcsineOf(x));
}

// a -- acos a, as pi/2 minus the arcsine
void myarccos() {
    Value& x = at(-1);
    x = Value::number(HALF_PI - arcsineOf(x));
}

// a b -- a^b
void mypower() {
    Value& a = at(-2);
    replaceTwo(powerOf(a, stack.back()));
}

// -- pi
void mypi() { pile(Value::rawFloat(PI)); }

}  // namespace zarvex
