// The search finds what a plain comparison at every position finds: first
// occurrences from any starting point, on random texts over small
// alphabets, with needles cut from the text, periodic needles with a byte
// out of place, and needles on both sides of the short-needle limit.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "words/text_search.hpp"

using namespace zarvex;

namespace {

size_t plainFind(const std::string& text, const std::string& needle, size_t from) {
    if (needle.empty()) return std::string::npos;
    for (size_t j = from; j + needle.size() <= text.size(); ++j)
        if (text.compare(j, needle.size(), needle) == 0) return j;
    return std::string::npos;
}

}  // namespace

TEST(TextSearch, FindsWhatAPlainScanFinds) {
    std::mt19937 rng(99);
    auto draw = [&](size_t lo, size_t hi) { return std::uniform_int_distribution<size_t>(lo, hi)(rng); };
    for (int round = 0; round < 30000; ++round) {
        const size_t letters = draw(1, 3);
        auto letter = [&] { return char(round % 5 == 0 ? 255 - draw(0, letters - 1) : 'a' + draw(0, letters - 1)); };
        std::string text;
        const size_t n = draw(0, 600);
        // A repeated unit, with some bytes changed: long partial matches.
        std::string unit;
        for (size_t k = draw(1, 8); k > 0; --k) unit += letter();
        while (text.size() < n) text += draw(0, 9) ? unit : std::string(1, letter());
        std::string needle;
        switch (round % 4) {
            case 0: {  // a piece of the text
                size_t at = text.empty() ? 0 : draw(0, text.size() - 1);
                needle = text.substr(at, draw(1, 80));
                break;
            }
            case 1: {  // the unit repeated, one byte out of place
                while (needle.size() < draw(1, 90)) needle += unit;
                if (!needle.empty()) needle[draw(0, needle.size() - 1)] = letter();
                break;
            }
            default:
                for (size_t k = draw(0, 70); k > 0; --k) needle += letter();
        }
        const TextSearch search(needle);
        for (size_t from : {size_t(0), draw(0, text.size() + 1)}) {
            ASSERT_EQ(search.find(text, from), plainFind(text, needle, from))
                << "round " << round << ", needle length " << needle.size() << ", from " << from;
        }
        // Every occurrence in turn, as a replacement walks them.
        size_t from = 0;
        for (size_t at; (at = search.find(text, from)) != std::string::npos; from = at + 1)
            ASSERT_EQ(at, plainFind(text, needle, from));
        ASSERT_EQ(plainFind(text, needle, from), std::string::npos);
    }
}

TEST(TextSearch, LongNeedleAtTheEndOfAPeriodicText) {
    std::string text;
    while (text.size() < 200000) text += "abcab";
    text += "zebra";
    const std::string needle = text.substr(text.size() - 5000);
    EXPECT_EQ(TextSearch(needle).find(text), text.size() - 5000);
    EXPECT_EQ(TextSearch(std::string(3000, 'a') + "b").find(std::string(100000, 'a')), std::string::npos);
    EXPECT_EQ(TextSearch("").find("abc"), std::string::npos);
    EXPECT_EQ(TextSearch("abc").find("abc", 4), std::string::npos);
}
