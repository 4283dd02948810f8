// The interactive mode's pieces that need no terminal: when an entry is
// complete, the stack it shows, and what Tab offers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/state.hpp"
#include "driver/predefined_words.hpp"
#include "driver/session.hpp"
#include "words/stack_words.hpp"

using namespace zarvex;

// An entry stays open while a string, comment, definition or block in it is unclosed. Openers
// nest, so "3 for 2 for endfor" still waits for one endfor, while block words inside quotes or
// comments open nothing.
TEST(Session, EntryOpenUntilEverythingCloses) {
    struct Case {
        const char* text;
        bool open;
    } cases[] = {
        {"1 2 +\n", false},
        {"def sq\n", true},
        {"def\n", true},  // the name is still to come
        {"def sq dup * enddef\n", false},
        {"1 if\n", true},
        {"1 if 2 else 3 endif\n", false},
        {"1 IF 2 EndIf\n", false},  // words fold
        {"1 while 0 endwhile\n", false},
        {"1 while\n", true},
        {"3 for\n", true},
        {"3 for 2 for endfor\n", true},
        {"3 for 2 for endfor endfor\n", false},
        {"def f 1 if enddef\n", true},
        {"endif endif\n", false},  // the front end reports it
        {"\"a b\n", true},
        {"\"a b\" \"if\" \"for\"\n", false},
        {"/# a /# b #/\n", true},
        {"/# a /# b #/ c #/\n", false},
        {"/# 1 if #/\n", false},
    };
    for (const Case& c : cases) EXPECT_EQ(entryIsOpen(c.text), c.open) << c.text;
}

TEST(Session, ShortenedStack) {
    resetState();
    EXPECT_EQ(shortStackText(20, 200), "[]");
    for (int k = 1; k <= 25; ++k) stack.push_back(Value::integer(k));
    // The limit of 3 keeps the newest values, and the count covers the rest: 25 - 3 = 22.
    EXPECT_EQ(shortStackText(3, 200), "[... 22 more, 23, 24, 25]");
    stack.clear();
    stack.push_back(Value::str(std::string(10'000'000, 'x')));
    std::vector<Value> many(1'000'000, Value::integer(7));
    stack.push_back(Value::list(std::move(many)));
    std::string shown = shortStackText(20, 50);
    // The bound is looser than the 50 passed in, since brackets, dots and separators may come on
    // top; what matters is that the length does not follow the huge values.
    EXPECT_LT(shown.size(), 200u) << shown;
    EXPECT_EQ(shown.substr(0, 12), "[\"xxxxxxxxxx");
    EXPECT_NE(shown.find("...,"), std::string::npos) << shown;
    EXPECT_NE(shown.find("[7, 7"), std::string::npos) << shown;
    resetState();
}

TEST(Session, TabOffersNamesOfEveryKind) {
    resetState();
    initSystem();
    UserWord word;
    word.name = "dupper";
    userWords.push_back(word);
    // varTable holds names and values in turn, so each name must be followed by its value.
    varTable.push_back(Value::str("dupcount"));
    varTable.push_back(Value::integer(0));
    std::vector<std::string> names = completionNames("DUP");
    // The names come back sorted, not in the order added, and the prefix matches in either case.
    // Nothing here adds "dup", so it comes from the predefined words.
    EXPECT_EQ(names, (std::vector<std::string>{"dup", "dupcount", "dupper"}));
    EXPECT_EQ(completionNames(":re"), (std::vector<std::string>{":reset", ":report"}));
    EXPECT_EQ(completionNames(":res"), (std::vector<std::string>{":reset"}));
    EXPECT_TRUE(completionNames("zzz").empty());
    // The stack, words and variables are global, so they are cleared for whichever test runs next.
    resetState();
}
