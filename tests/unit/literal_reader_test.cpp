// The literal reader: what value a token begins with, if any.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>

#include "frontend/frontend.hpp"
#include "values/text.hpp"
#include "words/conversions.hpp"

using namespace zarvex;

namespace {

// The pstack form of what the reader gives, or "none".
std::string read(const std::string& token) {
    // An empty optional becomes "none", which no value in these tables prints as, so a refusal
    // can't be mistaken for a result.
    auto v = readLiteral(token);
    if (!v) return "none";
    std::string s;
    appendValueText(s, *v, true);
    return s;
}

}  // namespace

// The reader takes the number a token starts with and ignores the rest: "12abc" gives 12 and
// "0x10" stops at the x. After "#" only digits and capital A to F count, so "#1a" gives 1, while
// "#1E5" is 256 + 224 + 5 = 485, with E as a digit and not an exponent.
TEST(LiteralReader, Numbers) {
    // Integers end at 1073741823: 1073741824 already prints as a float, while -1073741824 is still
    // an integer.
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

// Decimal texts are read to the nearest double, as strtod reads them: the
// literal reader and "tonum" both, on random texts of every shape (short
// and long digit runs, fractions, exponents near the ends of the range).
TEST(LiteralReader, DecimalsReadAsStrtodReadsThem) {
    // The fixed seed and the plain modulo in pick() give the same texts on every run, so a failure
    // can be repeated.
    std::mt19937_64 random(20240613);
    auto pick = [&](int lo, int hi) { return int(random() % uint64_t(hi - lo + 1)) + lo; };
    auto digits = [&](int n) {
        std::string d;
        for (int k = 0; k < n; ++k) d += char('0' + pick(0, 9));
        return d;
    };
    // Floats are compared bit by bit, so 0.0 and -0.0 count as different, and so do an integer and
    // a float of equal value.
    auto sameValue = [](const Value& a, const Value& b) {
        if (a.kind != b.kind) return false;
        return a.isInt() ? a.i == b.i : std::memcmp(&a.d, &b.d, sizeof a.d) == 0;
    };
    int failures = 0;
    for (int n = 0; n < 200000 && failures < 10; ++n) {
        // One text in four may have up to 40 digits before the point, far more than a double
        // holds, which puts the rounding to the test.
        std::string text = digits(pick(0, n % 4 == 0 ? 40 : 9));
        // An empty digit run must get a fraction of at least one digit; otherwise texts such as
        // "." or "e5" would arise, which the reader refuses.
        if (text.empty() || pick(0, 1)) {
            text += '.';
            text += digits(pick(1, n % 5 == 0 ? 30 : 6));
        }
        if (pick(0, 2) == 0) {
            // Exponents up to 330 pass both ends of the double range, so infinity and zero come up
            // too.
            int range = n % 7 == 0 ? 330 : 25;
            text += pick(0, 1) ? "e" : "e-";
            text += std::to_string(pick(0, range));
        }
        Value expected = Value::number(std::strtod(text.c_str(), nullptr));
        auto literal = readLiteral(text);
        auto converted = textToNumber(text);
        // Both results are checked for presence first, since an empty one must not be
        // dereferenced.
        bool ok = literal && converted && sameValue(*literal, expected) && sameValue(*converted, expected);
        if (!ok) ++failures;
        EXPECT_TRUE(ok) << text;
    }
}

// The cases sit on rounding edges. 2e-324 is less than half the smallest subnormal, so it becomes
// 0; 1.7976931348623158e308 still rounds down to the largest double, and the same text ending in 9
// overflows to infinity.
TEST(LiteralReader, ExactDecimals) {
    struct { const char* program; const char* value; } cases[] = {
        {"1.14", "1.14"}, {"0.1", "0.1"}, {"1e23", "1e+23"}, {"9007199254740993", "9.0072e+15"},
        {"2.2250738585072011e-308", "2.22507e-308"}, {"4.9e-324", "4.94066e-324"}, {"2e-324", "0"},
        {"1.7976931348623158e308", "1.79769e+308"}, {"1.7976931348623159e308", "inf"},
        {"0.000000000000000000000000000001e30", "1"}, {"100000000000000000000000000000e-29", "1"},
    };
    for (auto& c : cases) EXPECT_EQ(read(c.program), c.value) << c.program;
    // 1.14 is a little below 114/100, so 1.14 * 100 is below 114.
    double d = readLiteral("1.14")->d;
    EXPECT_LT(d * 100, 114.0);
    // 1e22 is exact in a double, so the product is rounded just once and must give the double
    // nearest to 1e23.
    EXPECT_EQ(readLiteral("1e23")->d, readLiteral("1e22")->d * 10);
}

// An exponent that is begun but has no digits refuses the whole token: "2else" gives nothing,
// although "2dup" gives 2.
TEST(LiteralReader, NotNumbers) {
    for (const char* t : {"-", "+", ".", "#", "--5", "-#", "#ff", "1e", "1e+", "2else", "x", "e5", "-.", "+-5"})
        EXPECT_EQ(read(t), "none") << t;
}

// A character literal gives its code as an integer. Three quotes in a row are the quote character
// itself, 39, but two are refused as empty.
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

// Text after the outermost closing brace is ignored, but inside the braces each element must be
// followed directly by a comma or a brace, so even the space in "{1 }" refuses the list. The
// printed form turns braces into brackets inside strings too.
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

// A reader that called itself for each brace would run out of stack at this depth, and so might a
// recursive release of the value when the test ends.
TEST(LiteralReader, DeepNestingUsesNoNativeStack) {
    const int depth = 100000;
    std::string token(depth, '{');
    token += "7";
    token += std::string(depth, '}');
    auto v = readLiteral(token);
    ASSERT_TRUE(v.has_value());
    const Value* cur = &*v;
    // The check walks down by pointer, in a loop, so it needs no recursion or copies itself; v
    // must stay alive meanwhile.
    for (int k = 0; k < depth; ++k) {
        ASSERT_TRUE(cur->isList());
        cur = &cur->listItems()[0];
    }
    EXPECT_TRUE(cur->isInt());
    EXPECT_EQ(read(std::string(depth, '{')), "none");
}
