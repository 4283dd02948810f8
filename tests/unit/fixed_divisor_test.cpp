// The remainder by a fixed divisor must agree with the floored remainder
// for every 31-bit integer; the divisors and dividends below sit at the
// places where a multiply-high rounding or the bias could go wrong.
#include <gtest/gtest.h>

#include <vector>

#include "words/numeric.hpp"

using namespace zarvex;

TEST(FixedDivisor, AgreesWithFlooredRemainder) {
    const std::vector<int32_t> divisors = {1,       2,       3,         7,         10,        641,
                                           65535,   65536,   1000003,   (1 << 29) - 1, 1 << 29, (1 << 29) + 1,
                                           MAX_INT - 1, MAX_INT};
    for (int32_t k : divisors) {
        FixedDivisor d = fixedDivisor(k);
        std::vector<int32_t> dividends = {MIN_INT, MIN_INT + 1, -k - 1, -k, -k + 1, -1, 0, 1,
                                          k - 1,   k,           k + 1,  2 * (k / 2) + 1, MAX_INT - 1, MAX_INT};
        for (int64_t a = MIN_INT; a <= MAX_INT; a += 999983) dividends.push_back(int32_t(a));
        for (int32_t a : dividends) {
            if (a < MIN_INT || a > MAX_INT) continue;
            ASSERT_EQ(fixedMod(a, d.magic, d.bias, k), flooredMod(a, k)) << a << " mod " << k;
        }
    }
}

TEST(FixedDivisor, SmallDivisorsOverEveryResidue) {
    for (int32_t k = 1; k <= 300; ++k) {
        FixedDivisor d = fixedDivisor(k);
        for (int32_t a = -3 * k - 5; a <= 3 * k + 5; ++a) ASSERT_EQ(fixedMod(a, d.magic, d.bias, k), flooredMod(a, k));
        for (int32_t a = MIN_INT; a < MIN_INT + 2 * k; ++a) ASSERT_EQ(fixedMod(a, d.magic, d.bias, k), flooredMod(a, k));
        for (int32_t a = MAX_INT; a > MAX_INT - 2 * k; --a) ASSERT_EQ(fixedMod(a, d.magic, d.bias, k), flooredMod(a, k));
    }
}
