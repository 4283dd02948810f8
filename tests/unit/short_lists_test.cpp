// Short lists of values made from values on hand (a pair, a node of a
// tree) reuse the storage of freed ones: the reused list holds exactly
// the new elements, and what the freed one held is let go.
#include <gtest/gtest.h>

#include <vector>

#include "values/text.hpp"
#include "values/value.hpp"

using namespace zarvex;

namespace {

std::string printed(const Value& v) {
    std::string s;
    appendValueText(s, v, true);
    return s;
}

Value pairOf(Value a, Value b) {
    Value both[2] = {std::move(a), std::move(b)};
    return Value::movedList(both, both + 2);
}

}  // namespace

TEST(ShortLists, ReusedStorageHoldsOnlyTheNewElements) {
    Value held = Value::str("kept");
    for (int round = 0; round < 3; ++round) {
        // A tree of pairs, freed at once: its nodes wait for the next round.
        std::vector<Value> nodes;
        for (int k = 0; k < 100; ++k) nodes.push_back(pairOf(Value::integer(k), held));
        Value tree = pairOf(Value::list(std::move(nodes)), Value::str("root"));
        EXPECT_EQ(held.heap()->refs, 101u);
        tree = Value();
        EXPECT_EQ(held.heap()->refs, 1u) << "a freed node let its string go";
    }
    Value three[3] = {Value::integer(1), Value::rawFloat(2.5), Value::str("s")};
    Value list = Value::movedList(three, three + 3);
    EXPECT_EQ(printed(list), "[1, 2.5, \"s\"]");
    EXPECT_TRUE(three[2].isInt()) << "the values were moved out";
    Value one[1] = {pairOf(Value::integer(7), Value::integer(8))};
    EXPECT_EQ(printed(Value::movedList(one, one + 1)), "[[7, 8]]");
}

TEST(ShortLists, LongerListsAndNoneAtAll) {
    Value five[5] = {Value::integer(1), Value::integer(2), Value::integer(3), Value::integer(4), Value::integer(5)};
    EXPECT_EQ(printed(Value::movedList(five, five + 5)), "[1, 2, 3, 4, 5]");
    EXPECT_EQ(printed(Value::movedList(five, five)), "[]");
}
