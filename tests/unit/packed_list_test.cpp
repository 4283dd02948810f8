// Lists of integers held packed: every way of reading them sees the same
// elements, and changes through one copy never show in another.
#include <gtest/gtest.h>

#include "values/text.hpp"
#include "values/value.hpp"

using namespace zarvex;

namespace {

std::string printed(const Value& v) {
    std::string s;
    appendValueText(s, v, true);
    return s;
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
