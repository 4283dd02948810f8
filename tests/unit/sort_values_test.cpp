// The sort gives exactly the order of the plain shell sort below, element
// for element, on random lists of every mix of kinds: NaNs (which compare
// less in both orders), strings beside the lists of their codes, integral
// floats beside equal integers, nested and packed lists, many duplicates,
// and inputs made of sorted and reversed runs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "words/sort_values.hpp"

using namespace zarvex;

namespace {

// The reference: gap n/10+1, then floor(gap/3.5)+1 down to 1, moving an
// element down past strictly greater ones, comparing the values themselves.
void referenceShellSort(std::vector<Value>& v) {
    const size_t n = v.size();
    size_t gap = n / 10 + 1;
    for (;;) {
        for (size_t i = gap; i < n; ++i) {
            Value t = v[i];
            size_t j = i;
            while (j >= gap && compareValues(t, v[j - gap]) < 0) {
                v[j] = v[j - gap];
                j -= gap;
            }
            v[j] = t;
        }
        if (gap == 1) break;
        gap = 2 * gap / 7 + 1;
    }
}

// Same kind and contents all the way down (a float to the bit).
bool identical(const Value& a, const Value& b) {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
        case Kind::Int: return a.i == b.i;
        case Kind::Float: return std::memcmp(&a.d, &b.d, sizeof a.d) == 0;
        case Kind::Str: return a.strBytes() == b.strBytes();
        case Kind::List: {
            if (a.seqLength() != b.seqLength()) return false;
            for (size_t k = 0; k < a.seqLength(); ++k)
                if (!identical(a.seqAt(k), b.seqAt(k))) return false;
            return true;
        }
    }
    return false;
}

// What a random list may hold.
enum Part : unsigned {
    SMALL_INTS = 1,     // 0..9: many duplicates
    WIDE_INTS = 2,
    FRACTIONS = 4,      // floats that are not integral, infinities
    INTEGRAL = 8,       // floats holding an integral value, like 3.0
    NANS = 16,          // NaNs of both signs
    STRINGS = 32,       // short strings over a small alphabet, '' included
    CODE_LISTS = 64,    // the same as lists of codes, packed or not
    NESTED = 128,       // lists of numbers and lists
};

class Maker {
public:
    explicit Maker(unsigned seed) : rng_(seed) {}

    int draw(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

    Value value(unsigned parts, int depth = 0) {
        for (;;) {
            unsigned part = 1u << draw(0, 7);
            if (!(parts & part)) continue;
            switch (part) {
                case SMALL_INTS: return Value::integer(draw(0, 9));
                case WIDE_INTS: return Value::integer(draw(MIN_INT, MAX_INT));
                case FRACTIONS: {
                    int r = draw(0, 20);
                    if (r == 0) return Value::rawFloat(INFINITY);
                    if (r == 1) return Value::rawFloat(-INFINITY);
                    return Value::rawFloat(draw(-20, 20) + 0.5);
                }
                case INTEGRAL: return Value::rawFloat(double(draw(0, 9)));
                case NANS: return Value::rawFloat(draw(0, 1) ? NAN : -NAN);
                case STRINGS: return Value::str(text());
                case CODE_LISTS: {
                    std::string t = text();
                    if (draw(0, 1) && !t.empty()) {
                        Value packed = Value::packedList(t.size(), 0);
                        for (size_t k = 0; k < t.size(); ++k) packed.mutPacked()[k] = (unsigned char)t[k];
                        return packed;
                    }
                    std::vector<Value> codes;
                    for (unsigned char c : t) codes.push_back(Value::integer(c));
                    return Value::list(std::move(codes));
                }
                case NESTED: {
                    if (depth > 2) continue;
                    std::vector<Value> items;
                    int n = draw(0, 3);
                    for (int k = 0; k < n; ++k) items.push_back(value(parts | SMALL_INTS, depth + 1));
                    return Value::list(std::move(items));
                }
            }
        }
    }

    // Up to nine bytes over "ab", a byte above 127 and NUL, so that keys of
    // eight bytes and more tie.
    std::string text() {
        static const char alphabet[] = {'a', 'b', char(200), '\0'};
        std::string t;
        int n = draw(0, 9);
        for (int k = 0; k < n; ++k) t += alphabet[draw(0, 3)];
        return t;
    }

    // A list of n values; with runs, made of sorted and reversed stretches.
    std::vector<Value> list(unsigned parts, size_t n, bool runs) {
        std::vector<Value> v;
        for (size_t k = 0; k < n; ++k) v.push_back(value(parts));
        if (runs) {
            for (size_t at = 0; at < n;) {
                size_t len = std::min(n - at, size_t(draw(1, 200)));
                std::vector<Value> part(v.begin() + long(at), v.begin() + long(at + len));
                referenceShellSort(part);
                if (draw(0, 1)) std::reverse(part.begin(), part.end());
                std::copy(part.begin(), part.end(), v.begin() + long(at));
                at += len;
            }
        }
        return v;
    }

private:
    std::mt19937 rng_;
};

std::string shownKinds(unsigned parts) { return "parts " + std::to_string(parts); }

}  // namespace

TEST(SortValues, SameOrderAsTheShellSort) {
    const unsigned mixes[] = {
        SMALL_INTS, WIDE_INTS, SMALL_INTS | FRACTIONS, SMALL_INTS | INTEGRAL, FRACTIONS | NANS,
        SMALL_INTS | NANS, STRINGS, STRINGS | SMALL_INTS, STRINGS | CODE_LISTS, CODE_LISTS,
        NESTED | SMALL_INTS, NESTED | NANS, NESTED | INTEGRAL, NESTED | STRINGS | CODE_LISTS,
        0xFF,
    };
    Maker maker(20240517);
    for (unsigned parts : mixes) {
        for (int round = 0; round < 60; ++round) {
            size_t n = size_t(round < 50 ? maker.draw(0, 120) : maker.draw(500, 3000));
            bool runs = round % 3 == 2;
            std::vector<Value> input = maker.list(parts, n, runs);
            std::vector<Value> expected = input;
            referenceShellSort(expected);
            std::vector<Value> got = input;
            sortValues(got);
            ASSERT_EQ(got.size(), expected.size());
            for (size_t k = 0; k < got.size(); ++k)
                ASSERT_TRUE(identical(got[k], expected[k]))
                    << shownKinds(parts) << ", round " << round << ", n " << n << ", element " << k;
        }
    }
}

TEST(SortValues, SortedReversedAndRunsOfIntegers) {
    std::mt19937 rng(7);
    for (size_t n : {0, 1, 2, 31, 32, 33, 1000, 5000, 100000}) {
        // Small values with many duplicates, or any 31-bit value of either sign.
        const bool wide = n % 2 == 0;
        std::vector<int32_t> up(n);
        for (size_t k = 0; k < n; ++k) up[k] = wide ? int32_t(rng()) >> 1 : int32_t(rng() % 1000);
        std::vector<int32_t> expected = up;
        std::sort(expected.begin(), expected.end());
        std::vector<std::vector<int32_t>> inputs{up, expected, {expected.rbegin(), expected.rend()}};
        // Sorted stretches of growing length, some reversed.
        std::vector<int32_t> runs = up;
        for (size_t at = 0, len = 1; at < n; at += len, len = len * 3 + 1) {
            size_t end = std::min(n, at + len);
            std::sort(runs.begin() + long(at), runs.begin() + long(end));
            if (len % 2) std::reverse(runs.begin() + long(at), runs.begin() + long(end));
        }
        inputs.push_back(runs);
        for (std::vector<int32_t>& v : inputs) {
            sortIntegers(v);
            EXPECT_EQ(v, expected) << "n " << n;
        }
    }
}
