// Lists of integers held packed: every way of reading them sees the same
// elements, and changes through one copy never show in another. Short
// lists of values made from values on hand (a pair, a node of a tree)
// reuse the storage of freed ones: the reused list holds exactly the new
// elements, and what the freed one held is let go.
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

TEST(PackedList, ReadsLikeAnyList) {
    Value p = Value::packedList(3, 7);
    Value plain = Value::list({Value::integer(7), Value::integer(7), Value::integer(7)});
    EXPECT_TRUE(p.isPackedList());
    EXPECT_EQ(p.seqLength(), 3u);
    EXPECT_TRUE(p.seqAt(2).isInt());
    EXPECT_TRUE(valuesEqual(p, plain));
    EXPECT_EQ(compareValues(p, plain), 0);
    EXPECT_TRUE(p.isPackedList());  // reading elements does not unpack
    EXPECT_EQ(printed(p), "[7, 7, 7]");
    EXPECT_TRUE(p.isPackedList());  // printing reads the integers as they are
    EXPECT_EQ(p.listItems().size(), 3u);
    EXPECT_FALSE(p.isPackedList());  // the items were asked for
    EXPECT_TRUE(valuesEqual(p, plain));
}

TEST(PackedList, CopiesStayIndependent) {
    Value a = Value::packedList(2, 1);
    Value b = a;
    b.mutPacked()[0] = 5;
    EXPECT_EQ(printed(a), "[1, 1]");
    EXPECT_EQ(printed(b), "[5, 1]");
    Value c = Value::packedList(2, 0);
    Value d = c;
    d.mutList().push_back(Value::str("x"));
    EXPECT_EQ(printed(c), "[0, 0]");
    EXPECT_EQ(printed(d), "[0, 0, \"x\"]");
}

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
