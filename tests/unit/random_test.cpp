// "rand": every result lies in [0, 1], results spread evenly over the
// interval, and the seed decides the sequence.
#include <gtest/gtest.h>

#include <vector>

#include "core/state.hpp"
#include "words/arithmetic.hpp"

using namespace zarvex;

namespace {

std::vector<double> draws(uint64_t seed, int n) {
    resetState();
    seedRandom(seed);
    std::vector<double> out;
    for (int k = 0; k < n; ++k) {
        myrnd();
        out.push_back(stack.back().asDouble());
        stack.pop_back();
    }
    return out;
}

}  // namespace

TEST(Rand, UniformOnTheUnitInterval) {
    constexpr int N = 200000, BUCKETS = 10;
    int counts[BUCKETS] = {};
    for (double r : draws(12345, N)) {
        ASSERT_GE(r, 0.0);
        ASSERT_LE(r, 1.0);
        ++counts[r == 1.0 ? BUCKETS - 1 : int(r * BUCKETS)];
    }
    // Each bucket expects 20000 draws (standard deviation about 134).
    for (int c : counts) {
        EXPECT_GT(c, 19000);
        EXPECT_LT(c, 21000);
    }
}

TEST(Rand, TheSeedDecidesTheSequence) {
    EXPECT_EQ(draws(7, 50), draws(7, 50));
    EXPECT_NE(draws(7, 50), draws(8, 50));
}
