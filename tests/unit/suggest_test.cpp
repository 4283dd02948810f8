// "Did you mean": which names count as near a mistyped token.
#include <gtest/gtest.h>

#include "frontend/suggest.hpp"

using namespace zarvex;

TEST(Suggest, EditDistance) {
    struct { const char* a; const char* b; size_t d; } cases[] = {
        {"", "", 0}, {"", "abc", 3}, {"print", "print", 0}, {"prnt", "print", 1},
        {"pirnt", "print", 1},  // neighbours exchanged: one edit
        {"squre", "square", 1}, {"swpa", "swap", 1}, {"dup", "drop", 2}, {"kitten", "sitting", 3},
        {"PRINT", "print", 0},  // names fold
        {"\xC4", "\xE4", 0},    // also the bytes above ASCII that fold
    };
    for (auto& c : cases) EXPECT_EQ(editDistance(c.a, c.b), c.d) << c.a << " / " << c.b;
}

TEST(Suggest, NearestNames) {
    std::vector<std::string> words = {"print", "pstack", "dup", "drop", "swap", "over", "+", "-", "*",
                                      "len", "split", "sqrt", "square", "endif", "endwhile", "x"};
    using V = std::vector<std::string>;
    struct { const char* token; V want; } cases[] = {
        {"prnt", {"print"}},
        {"Prnit", {"print"}},
        {"squre", {"square"}},           // only the closest
        {"sqr", {"sqrt"}},
        {"SWAP", {"swap"}},              // folding: distance 0
        {"endwhil", {"endwhile"}},
        {"dupp", {"dup"}},
        {"drp", {"drop", "dup"}},        // ties alphabetically
        {"q", {}},                       // one byte: nothing shares enough with it
        {"X", {"x"}},
        {"zzzzzz", {}},
        {"", {}},
    };
    for (auto& c : cases) EXPECT_EQ(nearestNames(c.token, words), c.want) << c.token;
}

TEST(Suggest, LimitAndDuplicates) {
    std::vector<std::string> names = {"ab1", "ab2", "ab3", "ab4", "AB1"};
    EXPECT_EQ(nearestNames("ab", names), (std::vector<std::string>{"AB1", "ab2", "ab3"}));
    EXPECT_EQ(nearestNames("ab", names, 1).size(), 1u);
}
