// Equality, ordering and the condition test of values.
//
// Both relations first try to decide a pair of values without looking at
// elements (numbers, strings, lengths); only a pair of sequences that
// needs its elements goes on the work stack, so flat values never touch
// it and nesting costs heap, not C++ stack.
#include <cstring>

#include "values/value.hpp"
#include "values/work_stack.hpp"

namespace zarvex {

namespace {

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The result of a shallow test when only the elements can decide.
constexpr int BY_ELEMENTS = 2;

// A pair of sequences whose elements 0..count-1 are being compared.
struct Pair {
    const Value* a;
    const Value* b;
    size_t next;
    size_t count;
};

// 1 equal, 0 unequal, or BY_ELEMENTS for two sequences of one length.
int shallowEqual(const Value& a, const Value& b) {
    if (a.isNumber() || b.isNumber()) {
        if (a.kind != b.kind) return 0;
        return a.isInt() ? a.i == b.i : sameBits(a.d, b.d);
    }
    if (a.isStr() && b.isStr()) return a.strBytes() == b.strBytes();
    if (a.isList() && b.isList() && a.l == b.l) return 1;
    if (a.seqLength() != b.seqLength()) return 0;
    if (a.isPackedList() && b.isPackedList()) return a.packedInts() == b.packedInts();
    return BY_ELEMENTS;
}

// -1, 0, 1, or BY_ELEMENTS for two sequences that are not both strings.
// A NaN makes any number comparison "less".
int shallowCompare(const Value& a, const Value& b) {
    if (a.isNumber()) {
        if (!b.isNumber()) return -1;
        if (a.isInt() && b.isInt()) return a.i < b.i ? -1 : (a.i > b.i ? 1 : 0);
        double x = a.asDouble(), y = b.asDouble();
        if (x != x || y != y) return -1;  // NaN: less in either order
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (b.isNumber()) return 1;
    if (a.isStr() && b.isStr()) {
        const std::string& x = a.strBytes();
        const std::string& y = b.strBytes();
        size_t n = x.size() < y.size() ? x.size() : y.size();
        int c = std::memcmp(x.data(), y.data(), n);  // compares bytes as unsigned
        if (c != 0) return c < 0 ? -1 : 1;
        return x.size() < y.size() ? -1 : (x.size() > y.size() ? 1 : 0);
    }
    return BY_ELEMENTS;
}

}  // namespace

bool valuesEqual(const Value& a, const Value& b) {
    int r = shallowEqual(a, b);
    if (r != BY_ELEMENTS) return r;
    WorkStack<Pair> work;
    work.push({&a, &b, 0, a.seqLength()});
    Value scratchA, scratchB;
    while (!work.empty()) {
        Pair& p = work.back();
        if (p.next == p.count) {
            work.pop();
            continue;
        }
        size_t k = p.next++;
        const Value& x = seqElement(*p.a, k, scratchA);
        const Value& y = seqElement(*p.b, k, scratchB);
        r = shallowEqual(x, y);
        if (r == 0) return false;
        // Only sequences go on the stack, never the scratch integers.
        if (r == BY_ELEMENTS) work.push({&x, &y, 0, x.seqLength()});
    }
    return true;
}

// A string counts as the list of its codes: the first elements that differ
// decide, else the shorter sequence is less.
int compareValues(const Value& a, const Value& b) {
    int c = shallowCompare(a, b);
    if (c != BY_ELEMENTS) return c;
    auto pairOf = [](const Value& x, const Value& y) {
        size_t nx = x.seqLength(), ny = y.seqLength();
        return Pair{&x, &y, 0, nx < ny ? nx : ny};
    };
    WorkStack<Pair> work;
    work.push(pairOf(a, b));
    Value scratchA, scratchB;
    while (!work.empty()) {
        Pair& p = work.back();
        if (p.next == p.count) {
            size_t na = p.a->seqLength(), nb = p.b->seqLength();
            if (na != nb) return na < nb ? -1 : 1;
            work.pop();
            continue;
        }
        size_t k = p.next++;
        const Value& x = seqElement(*p.a, k, scratchA);
        const Value& y = seqElement(*p.b, k, scratchB);
        c = shallowCompare(x, y);
        if (c == BY_ELEMENTS) work.push(pairOf(x, y));
        else if (c != 0) return c;
    }
    return 0;
}

}  // namespace zarvex
