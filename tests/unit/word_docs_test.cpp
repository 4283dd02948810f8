// The word reference built into the binary: every predefined word has its
// entry, and an entry holds exactly its own part of the reference.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "driver/predefined_words.hpp"
#include "tools/word_docs.hpp"

using namespace zarvex;
using tools::findWordDoc;

TEST(WordDocs, EveryPredefinedWordHasAnEntry) {
    std::set<std::string> documented;
    for (const tools::WordDoc& d : tools::wordDocs()) {
        EXPECT_TRUE(documented.insert(std::string(d.name)).second) << "two entries for " << d.name;
        EXPECT_FALSE(d.stackEffect.empty() && d.summary.empty()) << d.name;
    }
    for (size_t k = 0; k < PredefinedWordCount; ++k) {
        const tools::WordDoc* d = findWordDoc(PredefinedWords[k].word);
        ASSERT_NE(d, nullptr) << PredefinedWords[k].word;
        EXPECT_EQ(d->name, PredefinedWords[k].word);
    }
}

TEST(WordDocs, Fields) {
    struct { const char* word; const char* name; const char* effect; const char* summaryStart; } cases[] = {
        {"dup", "dup", "x -- x x", "Pushes a copy of the top value."},
        {"DUP", "dup", "x -- x x", "Pushes a copy"},    // any case
        {"+", "+", "a b -- sum", "Adds two numbers. Two integers"},
        {"int>bit", "int>bit", nullptr, nullptr},         // a name with a mark in it
        {"fopen", "fopen", "name mode -- fn", "Opens the file `name`"},
    };
    for (auto& c : cases) {
        const tools::WordDoc* d = findWordDoc(c.word);
        ASSERT_NE(d, nullptr) << c.word;
        EXPECT_EQ(d->name, c.name);
        if (c.effect) {
            EXPECT_EQ(d->stackEffect, c.effect) << c.word;
        }
        if (c.summaryStart) {
            EXPECT_EQ(d->summary.substr(0, std::string(c.summaryStart).size()), c.summaryStart);
        }
        EXPECT_EQ(d->entry.substr(0, 4), "### ") << c.word;
        // One paragraph: no blank line inside.
        EXPECT_EQ(d->summary.find("\n\n"), std::string_view::npos) << c.word;
    }
    // The summary of "+" is its first paragraph only; the note after the
    // examples is still part of the entry, the next word's heading is not.
    const tools::WordDoc* plus = findWordDoc("+");
    EXPECT_EQ(plus->summary.find("```"), std::string_view::npos);
    EXPECT_NE(plus->entry.find("To join strings and lists use"), std::string_view::npos);
    EXPECT_EQ(plus->entry.find("### `-`"), std::string_view::npos);
    EXPECT_NE(plus->entry.back(), '\n');
    // The last entry of a family stops before the next family's heading.
    EXPECT_EQ(findWordDoc("pi")->entry.find("\n## "), std::string_view::npos);
}

TEST(WordDocs, NotWords) {
    for (const char* word : {"", "nosuch", "def", "How to read an entry", "Arithmetic and mathematics", "`dup`"})
        EXPECT_EQ(findWordDoc(word), nullptr) << word;
}

TEST(WordDocs, TerminalText) {
    std::string t = tools::wordHelpText(*findWordDoc("dup"));
    EXPECT_EQ(t.substr(0, t.find('\n')), "dup    x -- x x");
    EXPECT_NE(t.find("Pushes a copy of the top value.\n"), std::string::npos);
    EXPECT_NE(t.find("example:\n    5 dup * print\n"), std::string::npos);
    EXPECT_NE(t.find("output:\n    25\n"), std::string::npos);
    EXPECT_NE(t.find("failures:\n    dup => 106:"), std::string::npos);
    EXPECT_EQ(t.find("```"), std::string::npos);
    EXPECT_EQ(t.back(), '\n');
}
