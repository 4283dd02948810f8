// Sorting: a natural merge sort where equal elements are interchangeable,
// the shell sort on precomputed keys where they are not.
#include "words/sort_values.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <unordered_set>

namespace zarvex {

namespace {

// ---- the two sorts, over plain records ----

// Shell sort with the gap sequence n/10+1, floor(gap/3.5)+1, ..., 1; an
// element moves down only past elements strictly greater than it. This
// sequence and that strictness fix where elements that compare equal end.
template <class T, class Less>
void shellSort(T* v, size_t n, Less less) {
    size_t gap = n / 10 + 1;
    for (;;) {
        for (size_t i = gap; i < n; ++i) {
            T t = std::move(v[i]);
            size_t j = i;  // where t goes once the larger elements moved up
            while (j >= gap && less(t, v[j - gap])) {
                v[j] = std::move(v[j - gap]);
                j -= gap;
            }
            v[j] = std::move(t);
        }
        if (gap == 1) break;
        gap = 2 * gap / 7 + 1;
    }
}

// Merges the sorted runs a[lo, mid) and a[mid, hi). The elements already in
// place at either end are left alone, and the shorter side goes through
// the buffer.
template <class T, class Less>
void mergeRuns(T* a, size_t lo, size_t mid, size_t hi, std::vector<T>& buf, Less less) {
    if (!less(a[mid], a[mid - 1])) return;  // already in order
    lo = size_t(std::upper_bound(a + lo, a + mid, a[mid], less) - a);
    hi = size_t(std::lower_bound(a + mid, a + hi, a[mid - 1], less) - a);
    if (mid - lo <= hi - mid) {
        buf.assign(a + lo, a + mid);
        const T* x = buf.data();
        const T* xEnd = x + buf.size();
        size_t j = mid, k = lo;
        while (x != xEnd && j != hi) a[k++] = less(a[j], *x) ? a[j++] : *x++;
        std::copy(x, xEnd, a + k);
    } else {
        buf.assign(a + mid, a + hi);
        const T* y = buf.data() + buf.size();  // one past the next to place
        const T* yBegin = buf.data();
        size_t i = mid, k = hi;
        while (y != yBegin && i != lo) a[--k] = less(y[-1], a[i - 1]) ? a[--i] : *--y;
        std::copy(yBegin, y, a + (k - size_t(y - yBegin)));
    }
}

// Natural merge sort: the input is cut into its ascending (or strictly
// descending, then reversed) runs, runs shorter than MIN_RUN are extended
// by binary insertion, and neighbouring runs are merged pairwise until one
// is left. Sorted or reversed input costs n - 1 comparisons.
template <class T, class Less>
void naturalMergeSort(T* a, size_t n, Less less) {
    static_assert(std::is_trivially_copyable_v<T>, "records are copied as bytes");
    constexpr size_t MIN_RUN = 32;
    if (n < 2) return;
    std::vector<size_t> bounds{0};
    for (size_t i = 0; i < n;) {
        size_t j = i + 1;
        if (j < n) {
            if (less(a[j], a[i])) {
                while (j + 1 < n && less(a[j + 1], a[j])) ++j;
                std::reverse(a + i, a + j + 1);
            } else {
                while (j + 1 < n && !less(a[j + 1], a[j])) ++j;
            }
            ++j;
        }
        if (j - i < MIN_RUN && j < n) {
            size_t end = std::min(n, i + MIN_RUN);
            for (; j < end; ++j) {
                T x = a[j];
                T* at = std::upper_bound(a + i, a + j, x, less);
                std::copy_backward(at, a + j, a + j + 1);
                *at = x;
            }
        }
        bounds.push_back(j);
        i = j;
    }
    std::vector<T> buf;
    while (bounds.size() > 2) {
        std::vector<size_t> merged{0};
        size_t r = 0;
        for (; r + 2 < bounds.size(); r += 2) {
            mergeRuns(a, bounds[r], bounds[r + 1], bounds[r + 2], buf, less);
            merged.push_back(bounds[r + 2]);
        }
        if (r + 1 < bounds.size()) merged.push_back(bounds.back());  // an odd run out
        bounds = std::move(merged);
    }
}

// ---- keys ----

// Up to eight bytes read big-endian and padded with zeros: two strings
// whose keys differ are ordered as their keys (a zero pad sorts as the end
// of the shorter string does); equal keys say nothing.
uint64_t byteKey(const std::string& s) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s.data());
    uint64_t k = 0;
    if (s.size() >= 8) {
        std::memcpy(&k, p, 8);
        if constexpr (std::endian::native == std::endian::little) k = __builtin_bswap64(k);
        return k;
    }
    for (size_t i = 0; i < s.size(); ++i) k |= uint64_t(p[i]) << (56 - 8 * i);
    return k;
}

bool bytesLess(const std::string& x, const std::string& y) {
    size_t n = std::min(x.size(), y.size());
    int c = std::memcmp(x.data(), y.data(), n);
    return c != 0 ? c < 0 : x.size() < y.size();
}

struct StrKey {
    uint64_t key;
    StrObj* s;
};

bool strKeyLess(const StrKey& a, const StrKey& b) {
    return a.key != b.key ? a.key < b.key : bytesLess(a.s->bytes, b.s->bytes);
}

// The key of any element. A number keeps its value (every comparison of
// two numbers is decided by it; a NaN compares less in either order). A
// sequence keeps its first element when that is a number other than a NaN
// (records ordered by a leading number), its leading elements that are
// codes 0..255, at most seven, big-endian in `codes`, and whether the
// sequence ends there: two sequences differing in those, or one ending
// where the other goes on, are decided by their keys; the rest compare in
// full.
enum : uint8_t { NUMBER_KEY, NAN_KEY, SEQUENCE_KEY };
constexpr size_t KEY_CODES = 7;

struct Keyed {
    union {
        double number;
        uint64_t codes;
    };
    double head;     // a sequence's first element, when hasHead
    uint32_t index;  // of the element in the list
    uint8_t cls;
    uint8_t count;   // codes held
    bool ended;      // no element after them
    bool hasHead;
};

// The integer element k of a list as a code, or -1.
int codeAt(const ListObj& l, size_t k) {
    if (l.isPacked) {
        int32_t c = l.packed[l.front + k];
        return c >= 0 && c <= 255 ? c : -1;
    }
    const Value& e = l.items[l.front + k];
    return e.isByte() ? e.i : -1;
}

Keyed keyOf(const Value& v, uint32_t index) {
    Keyed k;
    k.codes = 0;
    k.index = index;
    k.head = 0;
    k.count = 0;
    k.ended = false;
    k.hasHead = false;
    if (v.isNumber()) {
        k.number = v.asDouble();
        k.cls = k.number != k.number ? NAN_KEY : NUMBER_KEY;
        return k;
    }
    k.cls = SEQUENCE_KEY;
    const size_t n = v.seqLength();
    const size_t most = std::min(n, KEY_CODES);
    size_t c = 0;
    if (v.isStr()) {
        const std::string& b = v.strBytes();
        for (; c < most; ++c) k.codes |= uint64_t((unsigned char)b[c]) << (56 - 8 * c);
        k.hasHead = n > 0;
        k.head = n > 0 ? double((unsigned char)b[0]) : 0;
    } else {
        if (n > 0) {
            const ListObj& l = *v.l;
            const Value& first = l.isPacked ? Value() : l.items[l.front];
            double h = l.isPacked ? double(l.packed[l.front]) : first.isNumber() ? first.asDouble() : NAN;
            k.hasHead = h == h;
            k.head = h;
        }
        for (; c < most; ++c) {
            int code = codeAt(*v.l, c);
            if (code < 0) break;
            k.codes |= uint64_t(code) << (56 - 8 * c);
        }
    }
    k.count = uint8_t(c);
    k.ended = c == n;
    return k;
}

// compareValues(values[a.index], values[b.index]), from the keys when they
// decide it.
int keyedCompare(const Keyed& a, const Keyed& b, const Value* values) {
    if (a.cls != SEQUENCE_KEY || b.cls != SEQUENCE_KEY) {
        if (a.cls == SEQUENCE_KEY) return 1;
        if (b.cls == SEQUENCE_KEY || a.cls == NAN_KEY || b.cls == NAN_KEY) return -1;
        return a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
    }
    if (a.hasHead && b.hasHead && a.head != b.head) return a.head < b.head ? -1 : 1;
    const unsigned m = std::min(a.count, b.count);
    if (m > 0) {
        uint64_t x = a.codes >> (64 - 8 * m), y = b.codes >> (64 - 8 * m);
        if (x != y) return x < y ? -1 : 1;
    }
    // A sequence that ends within the shared codes is the shorter one, or
    // equal to the other when that ends there too.
    if (a.ended && a.count <= b.count) return a.count == b.count && b.ended ? 0 : -1;
    if (b.ended && b.count <= a.count) return 1;
    return compareValues(values[a.index], values[b.index]);
}

std::vector<Keyed> keysOf(const std::vector<Value>& items) {
    std::vector<Keyed> keys;
    keys.reserve(items.size());
    for (size_t k = 0; k < items.size(); ++k) keys.push_back(keyOf(items[k], uint32_t(k)));
    return keys;
}

// The elements in the order of their keys.
void arrange(std::vector<Value>& items, const std::vector<Keyed>& keys) {
    std::vector<Value> out;
    out.reserve(items.size());
    for (const Keyed& k : keys) out.push_back(std::move(items[k.index]));
    items.swap(out);
}

// ---- which sort ----

// Whether two elements of items can compare equal and still differ: a NaN
// or an integral float anywhere (the float 2.0 against the integer 2), or
// a string and a list anywhere among the elements and inside them (a
// string and the list of its codes). A list held in many places is looked
// into once.
bool equalsMayDiffer(const std::vector<Value>& items) {
    bool strings = false, lists = false;
    std::vector<const Value*> work;
    std::unordered_set<const void*> seen;  // lists held more than once, looked into
    for (const Value& e : items) work.push_back(&e);
    while (!work.empty()) {
        const Value& v = *work.back();
        work.pop_back();
        if (v.shared() && v.kind == Kind::List && !seen.insert(v.heap()).second) continue;
        switch (v.kind) {
            case Kind::Int:
                break;
            case Kind::Float:
                if (v.d != v.d || fitsInt(v.d)) return true;
                break;
            case Kind::Str:
                strings = true;
                break;
            case Kind::List:
                lists = true;
                if (!v.l->isPacked)
                    for (const Value& e : v.listItems()) work.push_back(&e);
                break;
        }
        if (strings && lists) return true;
    }
    return false;
}

enum class Shape { Integers, Numbers, Strings, Other };

Shape shapeOf(const std::vector<Value>& items) {
    bool ints = true, numbers = true, strs = true;
    for (const Value& v : items) {
        switch (v.kind) {
            case Kind::Int:
                strs = false;
                break;
            case Kind::Float:
                ints = strs = false;
                if (v.d != v.d || fitsInt(v.d)) numbers = false;
                break;
            case Kind::Str:
                ints = numbers = false;
                break;
            case Kind::List:
                return Shape::Other;
        }
        if (!numbers && !strs) return Shape::Other;
    }
    if (ints) return Shape::Integers;
    return numbers ? Shape::Numbers : Shape::Strings;
}

void sortIntegerValues(std::vector<Value>& items) {
    std::vector<int32_t> ints;
    ints.reserve(items.size());
    for (const Value& v : items) ints.push_back(v.i);
    sortIntegers(ints);
    for (size_t k = 0; k < ints.size(); ++k) items[k].setInt(ints[k]);
}

// Numbers that are equal only when identical: their values say it all, and
// normalization gives every element back its kind.
void sortNumberValues(std::vector<Value>& items) {
    std::vector<double> numbers;
    numbers.reserve(items.size());
    for (const Value& v : items) numbers.push_back(v.asDouble());
    naturalMergeSort(numbers.data(), numbers.size(), std::less<double>());
    for (size_t k = 0; k < numbers.size(); ++k) items[k] = Value::number(numbers[k]);
}

// A permutation of strings: the elements keep their objects and counts.
void sortStringValues(std::vector<Value>& items) {
    std::vector<StrKey> keys;
    keys.reserve(items.size());
    for (const Value& v : items) keys.push_back({byteKey(v.strBytes()), v.s});
    naturalMergeSort(keys.data(), keys.size(), strKeyLess);
    for (size_t k = 0; k < keys.size(); ++k) items[k].s = keys[k].s;
}

// Least significant digit first, 11 bits at a time, on the integers with
// their sign bit flipped (so that unsigned order is signed order).
void radixSort(std::vector<int32_t>& items) {
    constexpr unsigned BITS = 11, BUCKETS = 1u << BITS;
    const size_t n = items.size();
    std::vector<uint32_t> other(n);
    uint32_t* from = reinterpret_cast<uint32_t*>(items.data());
    uint32_t* to = other.data();
    for (size_t k = 0; k < n; ++k) from[k] ^= 0x80000000u;
    for (unsigned shift = 0; shift < 32; shift += BITS) {
        std::vector<size_t> start(BUCKETS + 1, 0);
        for (size_t k = 0; k < n; ++k) ++start[((from[k] >> shift) & (BUCKETS - 1)) + 1];
        if (std::find(start.begin(), start.end(), n) != start.end()) continue;  // one bucket: nothing moves
        for (unsigned b = 1; b <= BUCKETS; ++b) start[b] += start[b - 1];
        for (size_t k = 0; k < n; ++k) to[start[(from[k] >> shift) & (BUCKETS - 1)]++] = from[k];
        std::swap(from, to);
    }
    if (from != reinterpret_cast<uint32_t*>(items.data())) std::copy(from, from + n, reinterpret_cast<uint32_t*>(items.data()));
    for (int32_t& v : items) v = int32_t(uint32_t(v) ^ 0x80000000u);
}

}  // namespace

// Equal integers cannot be told apart: input made of few runs goes to the
// merge sort, which takes them as they are, the rest to a radix sort.
void sortIntegers(std::vector<int32_t>& items) {
    const size_t n = items.size();
    size_t descents = 0;
    for (size_t k = 1; k < n; ++k) descents += items[k] < items[k - 1];
    if (n < 1024 || descents <= n / 64 || descents >= n - n / 64)
        naturalMergeSort(items.data(), n, std::less<int32_t>());
    else
        radixSort(items);
}

// Bytes sort by their codes; equal bytes cannot be told apart, so a count
// per code gives the same string as the shell sort.
void sortBytes(std::string& bytes) {
    size_t counts[256] = {};
    for (unsigned char c : bytes) ++counts[c];
    size_t k = 0;
    for (int c = 0; c < 256; ++c)
        for (size_t m = 0; m < counts[c]; ++m) bytes[k++] = char(c);
}

void sortValues(std::vector<Value>& items) {
    const size_t n = items.size();
    if (n < 2) return;
    if (n > UINT32_MAX) {  // beyond the keys' index
        shellSort(items.data(), n, [](const Value& a, const Value& b) { return compareValues(a, b) < 0; });
        return;
    }
    switch (shapeOf(items)) {
        case Shape::Integers: return sortIntegerValues(items);
        case Shape::Numbers: return sortNumberValues(items);
        case Shape::Strings: return sortStringValues(items);
        case Shape::Other: break;
    }
    std::vector<Keyed> keys = keysOf(items);
    const Value* values = items.data();
    auto less = [values](const Keyed& a, const Keyed& b) { return keyedCompare(a, b, values) < 0; };
    if (equalsMayDiffer(items)) shellSort(keys.data(), n, less);
    else naturalMergeSort(keys.data(), n, less);
    arrange(items, keys);
}

}  // namespace zarvex
