// The printed forms of values: top-level float text, the list form of
// floats, list text and the message form.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "values/text.hpp"

using namespace zarvex;

namespace {

// Pins the exact text of numbers, strings and lists. The helpers let an append function write into
// an empty string and return it, so the tests compare plain text. Numbers here go through
// Value::number first, which may store a whole double as an integer before it is printed.
std::string top(double v) {
    std::string s;
    appendNumberText(s, Value::number(v));
    return s;
}

std::string inList(double v) {
    std::string s;
    appendListFloatText(s, v);
    return s;
}

std::string printed(const Value& v, bool formated = true) {
    std::string s;
    appendValueText(s, v, formated);
    return s;
}

}  // namespace

TEST(FloatText, TopLevelSixDigits) {
    // Six significant digits, ties to even: 100000.5 gives 100000 but 100001.5 gives 100002. The
    // unrounded size decides on an exponent, so 999999.5 becomes 1000000 and 9.999995e-5 becomes
    // 1e-4.
    struct { double v; const char* text; } cases[] = {
        {0.1, "0.1"},
        {1.0 / 3, "0.333333"},
        {2.0 / 3, "0.666667"},
        {12.5, "12.5"},
        {100000.5, "100000"},
        {100001.5, "100002"},
        {123456.7, "123457"},
        {1234567.5, "1.23457e+6"},
        {1073741824.0, "1.07374e+9"},
        {1e20, "1e+20"},
        {0.000123456789, "0.000123457"},
        {0.00001, "1e-5"},
        {1.5e-7, "1.5e-7"},
        {9.999995e-5, "1e-4"},
        {1.7976931348623157e308, "1.79769e+308"},
        {std::numeric_limits<double>::denorm_min(), "4.94066e-324"},
        {999999.5, "1000000"},
        {0.99999995, "1"},
        {-2.5, "-2.5"},
        {-1073741825.0, "-1.07374e+9"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
    };
    for (auto& c : cases) EXPECT_EQ(top(c.v), c.text) << c.v;
}

TEST(FloatText, NanSignShows) {
    // fabs clears the sign bit, so the negation below surely sets it.
    double quiet = std::fabs(std::nan(""));
    EXPECT_EQ(top(quiet), "nan");
    EXPECT_EQ(top(-quiet), "-nan");
    EXPECT_EQ(inList(-quiet), "-nan");
}

TEST(FloatText, ListFormFromExactBinaryValue) {
    // No exponent at any size. From 0.1 up at most 15 decimals are kept, which shows the binary
    // tail of 123.456; smaller values get more decimals, so 1e-20 survives.
    struct { double v; const char* text; } cases[] = {
        {0.1, "0.1"},
        {2.5, "2.5"},
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {123.456, "123.456000000000003"},
        {0.05, "0.05"},
        {0.0123456789012345678, "0.0123456789012346"},
        {1e20, "100000000000000000000"},
        {1e-20, "0.00000000000000000001"},
        {-0.5, "-0.5"},
        {1073741824.0, "1073741824"},
    };
    for (auto& c : cases) EXPECT_EQ(inList(c.v), c.text) << c.v;
}

TEST(ValueText, IntegersAndNormalization) {
    EXPECT_EQ(printed(Value::number(2.0)), "2");
    EXPECT_EQ(printed(Value::number(-0.0)), "0");
    EXPECT_TRUE(Value::number(-0.0).isInt());
    // Integers span -1073741824 to 1073741823; whole numbers outside that range stay floats.
    EXPECT_TRUE(Value::number(1073741823.0).isInt());
    EXPECT_TRUE(Value::number(1073741824.0).isFloat());
    EXPECT_TRUE(Value::number(-1073741824.0).isInt());
    EXPECT_TRUE(Value::number(-1073741825.0).isFloat());
    EXPECT_EQ(printed(Value::integer(-12)), "-12");
}

TEST(ValueText, StringsAndLists) {
    Value list = Value::list({Value::integer(1), Value::number(2.5), Value::str("a\"b"), Value::list(),
                              Value::list({Value::str("x{y}")})});
    EXPECT_EQ(printed(list), "[1, 2.5, \"a\\\"b\", [], [\"x[y]\"]]");
    EXPECT_EQ(printed(Value::list({Value::str("{x}")})), "[\"[x]\"]");
    EXPECT_EQ(printed(Value::str("Hello"), false), "Hello");
    EXPECT_EQ(printed(Value::str("Hello"), true), "\"Hello\"");
    EXPECT_EQ(printed(Value::str("q\"t")), "\"q\"t\"");
    EXPECT_EQ(printed(Value::str("")), "\"\"");
    EXPECT_EQ(printed(Value::list({Value::integer(104), Value::integer(105)})), "[104, 105]");
    EXPECT_EQ(printed(Value::list({Value::str("a\\b\nc")})), "[\"a\\\\b\nc\"]");
}

TEST(ValueText, DeeplyNestedListPrints) {
    Value v = Value::list();
    for (int k = 0; k < 200000; ++k) v = Value::list({v});
    std::string s = printed(v);
    // The empty list plus 200000 wrappers, each adding one bracket pair. One call per level could
    // exhaust the stack.
    EXPECT_EQ(s.size(), 2u * 200001);
    EXPECT_EQ(s.substr(0, 3), "[[[");
}

TEST(LiteralForm, MessageForms) {
    EXPECT_EQ(literalForm(Value::list({Value::str("foo"), Value::str("is not recognized--")})),
              "{\"foo\",\"is not recognized--\"}");
    EXPECT_EQ(literalForm(Value::str("x\"y")), "\"x\\\"y\"");
    EXPECT_EQ(literalForm(Value::str("''")), "\"\\'\\'\"");
    // The explicit length 7 keeps the bytes after the embedded zero.
    EXPECT_EQ(literalForm(Value::str(std::string("t\t\n\r\0\x1b\\", 7))), "\"t\\t\\n\\r\\0\\e\\\\\"");
    // Byte 1 has no escape here, so the whole string falls back to a list of byte codes.
    EXPECT_EQ(literalForm(Value::str("a\x01")), "{97,1}");
    EXPECT_EQ(literalForm(Value::str("\xe9")), "\"\xe9\"");
}
