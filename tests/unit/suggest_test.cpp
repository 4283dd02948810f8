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

// Words and marks of other languages get what Zarvex calls them, in place
// of nearest names that would mislead ("help" is near "del" and "head").
TEST(Suggest, Habits) {
    struct { const char* token; const char* hintHas; } cases[] = {
        {"help", "zarvex --help WORD"}, {"HELP", "zarvex --help WORD"}, {"exit", "0 quit"},
        {"exit()", "0 quit"}, {"quit()", "0 quit"}, {".s", "pstack"}, {"cr", "nl ends the line"},
        {"emit", "tochar print"}, {"print()", "\"hi\" print"}, {"#", "/# ... #/"}, {"--", "/# ... #/"},
        {"\\", "/# ... #/"}, {"//", "/# ... #/"}, {";", "ends with enddef"}, {":", "def NAME ... enddef"},
        {"=", "=="}, {"end", "endif, endwhile or endfor"},
    };
    for (auto& c : cases) {
        std::string hint = habitHint(c.token);
        EXPECT_NE(hint.find(c.hintHas), std::string::npos) << c.token << ": " << hint;
    }
    // Zarvex's own words and plain typos are no habits.
    for (const char* token : {".", "quit", "print", "prnt", "dup", "#FF", "-", "", "/#"})
        EXPECT_EQ(habitHint(token), "") << token;
    // The interactive mode names its own commands.
    EXPECT_NE(habitHint("exit", true).find(":quit"), std::string::npos);
    EXPECT_NE(habitHint("help", true).find(":help WORD"), std::string::npos);
    EXPECT_EQ(habitHint("cr", true), habitHint("cr"));
}
