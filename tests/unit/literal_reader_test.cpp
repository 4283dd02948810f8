// The literal reader: what value a token begins with, if any.
#include <gtest/gtest.h>

#include <cmath>

#include "frontend/frontend.hpp"
#include "values/text.hpp"

using namespace zarvex;

namespace {

// The pstack form of what the reader gives, or "none".
std::string read(const std::string& token) {
    auto v = readLiteral(token);
    if (!v) return "none";
    std::string s;
    appendValueText(s, *v, true);
    return s;
}

}  // namespace

TEST(LiteralReader, Numbers) {
    struct { const char* token; const char* value; } cases[] = {
        {"5", "5"}, {"-5", "-5"}, {"+5", "5"}, {".5", "0.5"}, {"-.5", "-0.5"}, {"5.", "5"},
        {"007", "7"}, {"-0", "0"}, {"1.0", "1"}, {"2.5e1", "25"}, {"1e3", "1000"},
        {"1E+3", "1000"}, {"1e-3", "0.001"}, {"1.e2", "100"}, {".5e1", "5"},
        {"12abc", "12"}, {"2dup", "2"}, {"0x10", "0"}, {"1.2.3", "1.2"}, {"1e3x", "1000"},
        {"#FF", "255"}, {"-#10", "-16"}, {"+#10", "16"}, {"#1E5", "485"}, {"#10.5", "16"},
        {"#1a", "1"}, {"#7FFFFFFF", "2.14748e+9"}, {"1073741824", "1.07374e+9"},
        {"-1073741824", "-1073741824"}, {"12345678901", "1.23457e+10"},
        {"1e308", "1e+308"}, {"1e309", "inf"}, {"1e400", "inf"}, {"-1e400", "-inf"},
        {"0e999", "0"}, {"1e-400", "0"},
    };
    for (auto& c : cases) EXPECT_EQ(read(c.token), c.value) << c.token;
}

TEST(LiteralReader, NotNumbers) {
    for (const char* t : {"-", "+", ".", "#", "--5", "-#", "#ff", "1e", "1e+", "2else", "x", "e5", "-.", "+-5"})
        EXPECT_EQ(read(t), "none") << t;
}

TEST(LiteralReader, StringsAndCharacters) {
    struct { const char* token; const char* value; } cases[] = {
        {"\"abc\"", "\"abc\""}, {"\"\"", "\"\""}, {"\"a\\tb\"", "\"a\tb\""},
        {"\"q\\\"\"", "\"q\"\""}, {"\"\\\\\"", "\"\\\""}, {"\"it\\'s\"", "\"it's\""},
        {"\"ab\"cd", "\"ab\""}, {"'a'", "97"}, {"'\\n'", "10"}, {"'\\''", "39"},
        {"'''", "39"}, {"'a'x", "97"},
    };
    for (auto& c : cases) EXPECT_EQ(read(c.token), c.value) << c.token;
    for (const char* t : {"\"abc", "\"a\\qb\"", "\"a\\", "''", "'ab'", "'\\q'", "'a", "'"})
        EXPECT_EQ(read(t), "none") << t;
    EXPECT_EQ(read(std::string("\"a\nb\"")), "none");
}

TEST(LiteralReader, Lists) {
    struct { const char* token; const char* value; } cases[] = {
        {"{}", "[]"}, {"{1,{2,3},'a'}", "[1, [2, 3], 97]"}, {"{1,2}x", "[1, 2]"},
        {"{-1,+2,#A,1.5,1e2}", "[-1, 2, 10, 1.5, 100]"}, {"{\"a,b\",\"q\\\"r\",\"\"}", "[\"a,b\", \"q\\\"r\", \"\"]"},
        {"{{},{{}}}", "[[], [[]]]"}, {"{\"x{y}\"}", "[\"x[y]\"]"}, {"{'\\n'}", "[10]"},
    };
    for (auto& c : cases) EXPECT_EQ(read(c.token), c.value) << c.token;
    for (const char* t : {"{1,}", "{1,2", "{", "{,}", "{#a}", "{1;2}", "{1,,2}", "{x}", "{1 }"})
        EXPECT_EQ(read(t), "none") << t;
}

TEST(LiteralReader, DeepNestingUsesNoNativeStack) {
    const int depth = 100000;
    std::string token(depth, '{');
    token += "7";
    token += std::string(depth, '}');
    auto v = readLiteral(token);
    ASSERT_TRUE(v.has_value());
    const Value* cur = &*v;
    for (int k = 0; k < depth; ++k) {
        ASSERT_TRUE(cur->isList());
        cur = &cur->listItems()[0];
    }
    EXPECT_TRUE(cur->isInt());
    EXPECT_EQ(read(std::string(depth, '{')), "none");
}
