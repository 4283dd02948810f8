// Equality, ordering and the condition test of values.
#include <cstring>

#include "values/value.hpp"

namespace zarvex {

namespace {

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Element k of a sequence, where a string counts as the list of its codes.
inline Value element(const Value& seq, size_t k) { return seq.seqAt(k); }

}  // namespace

bool valuesEqual(const Value& a, const Value& b) {
    if (a.isNumber() || b.isNumber()) {
        if (a.kind != b.kind) return false;
        return a.isInt() ? a.i == b.i : sameBits(a.d, b.d);
    }
    if (a.isStr() && b.isStr()) return a.strBytes() == b.strBytes();
    if (a.isList() && b.isList() && a.l == b.l) return true;
    size_t n = a.seqLength();
    if (n != b.seqLength()) return false;
    if (a.isPackedList() && b.isPackedList()) return a.l->packed == b.l->packed;
    if (a.isList() && b.isList() && !a.isPackedList() && !b.isPackedList()) {
        const auto& x = a.listItems();
        const auto& y = b.listItems();
        for (size_t k = 0; k < n; ++k)
            if (!valuesEqual(x[k], y[k])) return false;
        return true;
    }
    for (size_t k = 0; k < n; ++k)
        if (!valuesEqual(element(a, k), element(b, k))) return false;
    return true;
}

int compareValues(const Value& a, const Value& b) {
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
    size_t na = a.seqLength(), nb = b.seqLength();
    size_t n = na < nb ? na : nb;
    for (size_t k = 0; k < n; ++k) {
        int c = compareValues(element(a, k), element(b, k));
        if (c != 0) return c;
    }
    return na < nb ? -1 : (na > nb ? 1 : 0);
}

}  // namespace zarvex
