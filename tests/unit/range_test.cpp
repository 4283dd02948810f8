// The fused literal comparisons test a range: the same answers as the
// comparisons themselves, at the ends of the integer range too.
#include <gtest/gtest.h>

#include "executor/executor.hpp"

using namespace zarvex;

TEST(RangeTest, AnswersAsTheComparison) {
    const int32_t values[] = {MIN_INT, MIN_INT + 1, -2, -1, 0, 1, 2, 1000003, MAX_INT - 1, MAX_INT};
    const Op ops[] = {OP_LT, OP_GT, OP_LE, OP_GE, OP_EQ, OP_NE};
    for (Op op : ops) {
        for (int32_t k : values) {
            RangeTest t = rangeTest(op, k);
            Item lit;
            lit.range.low = t.low;
            lit.range.span = t.span;
            for (int32_t a : values) {
                bool want = op == OP_LT ? a < k : op == OP_GT ? a > k : op == OP_LE ? a <= k
                          : op == OP_GE ? a >= k : op == OP_EQ ? a == k : a != k;
                EXPECT_EQ(rangeHolds(lit, a), want) << int(op) << " a=" << a << " k=" << k;
            }
        }
    }
}
