// The four operations, "mod", "neg", "abs", "sign", "int", "max", "min"
// and "sum".
//
// The two-operand words read a at -2, then b at -1. When both are integers
// (the common case) the result is computed exactly in 64 bits and written
// over a in place; every other case goes through the shared rules of
// values/numeric.hpp.
#include "words/arithmetic.hpp"

#include <cmath>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "words/numeric.hpp"
#include "core/stack.hpp"

namespace zarvex {

namespace {

// The integer fast path: an exact 64-bit result replaces a, b is dropped.
inline void replaceTwoInt64(Value& a, int64_t result) {
    a = Value::number64(result);
    stack.pop_back();
}

// -1, 0 or 1 as "sign" gives them; a NaN is neither above nor below 0.
inline int signOf(double v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

[[noreturn]] void failRemainderByZero() {
    raiseFailure(103, "attempt to get remainder of a number divided by 0");
}

// Floored modulo: the result is 0 or has b's sign, its magnitude below |b|.
Value modValues(const Value& a, const Value& b) {
    if (a.isSeq()) failTypeCheck("x", a);
    if (b.isSeq()) failTypeCheck("y", b);
    if (a.isInt() && b.isInt()) {
        if (b.i == 0) {
            if (a.i == 0) failRemainderByZero();
            failDivideByZero();
        }
        return Value::integer(flooredMod(a.i, b.i));
    }
    // A float operand: the truncated remainder (exact) when the signs agree,
    // else a - b*floor(a/b) step by step, which gives NaN for b = 0.
    double x = a.asDouble(), y = b.asDouble();
    if (signOf(x) == signOf(y)) return Value::number(std::fmod(x, y));
    double q = std::floor(x / y);
    double p = y * q;
    return Value::number(x - p);
}

// The largest (want 1) or smallest (want -1) element of a string or list;
// among equal extremes the first one wins.
Value extremeElement(const Value& seq, int want) {
    size_t n = seq.seqLength();
    if (n == 0) failReading(1, 0);
    if (seq.isStr()) {
        const std::string& s = seq.strBytes();
        unsigned char best = (unsigned char)s[0];
        for (unsigned char c : s)
            if (want > 0 ? c > best : c < best) best = c;
        return Value::integer(best);
    }
    const std::vector<Value>& items = seq.listItems();
    size_t best = 0;
    for (size_t k = 1; k < n; ++k)
        if (compareValues(items[k], items[best]) == want) best = k;
    return items[best];
}

// "max" and "min": list mode when the top is a sequence, else pair mode,
// which keeps a when a orders on the wanted side of b.
void extreme(int want) {
    Value& top = at(-1);
    if (top.isSeq()) {
        Value result = extremeElement(top, want);
        top = std::move(result);
        return;
    }
    Value& a = at(-2);
    if (compareValues(a, top) != want) a = std::move(top);
    stack.pop_back();
}

Value stringTotal(const Value& s) {
    int64_t total = 0;
    for (unsigned char c : s.strBytes()) total += c;
    return Value::number64(total);
}

// A running total by the rules of "+": exact while it is an integer,
// a double (normalized after every addition) once it is not.
struct Total {
    bool isFloat = false;
    int64_t i = 0;
    double d = 0;

    void normalize(double x) {
        isFloat = !fitsInt(x);
        if (isFloat) d = x;
        else i = int64_t(x);
    }
    void add(int32_t v) {
        if (isFloat) return normalize(d + v);
        i += v;
        if (i < MIN_INT || i > MAX_INT) {
            isFloat = true;
            d = double(i);
        }
    }
    void add(const Value& v) {  // a number
        if (v.isInt()) add(v.i);
        else normalize((isFloat ? d : double(i)) + v.d);
    }
    Value value() const { return isFloat ? Value::rawFloat(d) : Value::integer(int32_t(i)); }
};

// The total of a packed list of integers, without unpacking it. While the
// magnitudes add up to at most 2^53 every partial sum is exact as a double,
// so adding the elements one by one by the rules of "+" gives their exact
// sum: one pass the compiler vectorises. Beyond that, one by one.
Total packedTotal(const Value& list) {
    Total t;
    int64_t sum = 0;
    uint64_t magnitude = 0;  // at most 2^31 a element: no overflow
    for (int32_t v : list.packedInts()) {
        sum += v;
        magnitude += uint64_t(v < 0 ? -int64_t(v) : int64_t(v));
    }
    if (magnitude <= uint64_t(1) << 53) {
        t.normalize(double(sum));
        return t;
    }
    for (int32_t v : list.packedInts()) t.add(v);
    return t;
}

// total(x): x for a number, else 0 plus the total of each element in
// order, each addition by the rules of "+". Nested lists are walked with a
// work list of their own, so any depth of nesting is fine. The total of a
// string or list depends on nothing else, so one held in more than one
// place is totalled once: a list doubled by "2 repeat" fifty times holds
// 2^50 elements in 51 lists, and takes 51 steps.
Value totalOf(const Value& x) {
    if (x.isNumber()) return x;
    if (x.isStr()) return stringTotal(x);
    if (x.isPackedList()) return packedTotal(x).value();
    struct Level {
        const std::vector<Value>* items;
        size_t next;
        Total total;
        const void* shared;  // the list, when it is held more than once
    };
    std::unordered_map<const void*, Value> totals;  // of those
    std::vector<Level> levels{{&x.listItems(), 0, Total(), nullptr}};
    for (;;) {
        Level& level = levels.back();
        const std::vector<Value>& items = *level.items;
        size_t k = level.next;
        while (k < items.size() && items[k].isNumber()) level.total.add(items[k++]);
        if (k == items.size()) {
            Value done = level.total.value();
            if (level.shared) totals.emplace(level.shared, done);
            levels.pop_back();
            if (levels.empty()) return done;
            levels.back().total.add(done);
            continue;
        }
        const Value& e = items[k];
        level.next = k + 1;
        const void* shared = e.shared() ? e.heap() : nullptr;
        if (shared) {
            if (auto known = totals.find(shared); known != totals.end()) {
                level.total.add(known->second);
                continue;
            }
        }
        if (e.isStr() || e.isPackedList()) {
            Value t = e.isStr() ? stringTotal(e) : packedTotal(e).value();
            if (shared) totals.emplace(shared, t);
            level.total.add(t);
        } else {
            levels.push_back({&e.listItems(), 0, Total(), shared});
        }
    }
}

}  // namespace

// a b -- a+b
void suma() {
    Value& a = at(-2);
    const Value& b = stack.back();
    if (a.isInt() && b.isInt()) return replaceTwoInt64(a, int64_t(a.i) + b.i);
    replaceTwo(addValues(a, b));
}

// a b -- a-b
void sub() {
    Value& a = at(-2);
    const Value& b = stack.back();
    if (a.isInt() && b.isInt()) return replaceTwoInt64(a, int64_t(a.i) - b.i);
    replaceTwo(subValues(a, b));
}

// a b -- a*b
void mul() {
    Value& a = at(-2);
    const Value& b = stack.back();
    if (a.isInt() && b.isInt()) return replaceTwoInt64(a, int64_t(a.i) * b.i);
    replaceTwo(mulValues(a, b));
}

// a b -- a/b
void div() {
    Value& a = at(-2);
    const Value& b = stack.back();
    if (a.isInt() && b.isInt() && b.i != 0 && a.i % b.i == 0)
        return replaceTwoInt64(a, int64_t(a.i) / b.i);
    replaceTwo(divValues(a, b));
}

// a b -- r
void modulus() {
    Value& a = at(-2);
    replaceTwo(modValues(a, stack.back()));
}

// a -- -a
void negate() {
    Value& x = at(-1);
    if (x.isInt()) x = Value::number64(-int64_t(x.i));
    else if (x.isFloat()) x = Value::number(-x.d);
    else failSequenceOp("unary minus");
}

// a -- |a|: a NaN is not >= 0, so its sign bit flips like a negative's.
void absolute() {
    Value& x = at(-1);
    if (x.isSeq()) failTypeCheck("o", x);
    if (x.isInt()) x = Value::number64(x.i >= 0 ? int64_t(x.i) : -int64_t(x.i));
    else x = Value::number(x.d >= 0 ? x.d : -x.d);
}

// a -- 1, -1 or 0
void mysign() {
    Value& x = at(-1);
    if (x.isSeq()) failTypeCheck("o", x);
    x = Value::integer(x.isInt() ? (x.i > 0) - (x.i < 0) : signOf(x.d));
}

// a -- a truncated toward zero
void myint() {
    Value& x = at(-1);
    if (x.isSeq()) failTypeCheck("x", x);
    if (x.isFloat()) x = Value::number(x.d >= 0 ? std::floor(x.d) : -std::floor(-x.d));
}

namespace {

// a b -- m, or s -- m. Two integers (the common case) are compared here.
template <int Want>
void extremeWord() {
    Value* top = stack.end();
    if (stack.size() >= 2 && top[-1].isInt() && top[-2].isInt()) {
        int32_t a = top[-2].i, b = top[-1].i;
        if (Want > 0 ? b > a : b < a) top[-2].i = b;
        stack.pop_back();
        return;
    }
    extreme(Want);
}

}  // namespace

void maxim() { extremeWord<1>(); }
void minim() { extremeWord<-1>(); }

// x -- t
void mysum() {
    Value& x = at(-1);
    if (x.isNumber()) return;
    Value total = totalOf(x);
    x = std::move(total);
}

}  // namespace zarvex
