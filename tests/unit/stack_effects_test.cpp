// The checker's table of stack effects covers every predefined word, and
// nothing else.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "driver/predefined_words.hpp"
#include "tools/stack_effects.hpp"

namespace {

// Checks the two tables against each other in both directions: a lookup for each predefined word,
// then a set of those words to test each effect entry.
TEST(StackEffects, EveryPredefinedWordHasAnEffect) {
    for (size_t k = 0; k < zarvex::PredefinedWordCount; ++k) {
        const char* word = zarvex::PredefinedWords[k].word;
        const zarvex::tools::StackEffect* e = zarvex::tools::stackEffectOf(word);
        // Stops the test at a missing word, since the next line dereferences the pointer.
        ASSERT_NE(e, nullptr) << word;
        EXPECT_STREQ(e->word, word);
    }
}

TEST(StackEffects, NoEffectForAWordThatDoesNotExist) {
    std::set<std::string> words;
    for (size_t k = 0; k < zarvex::PredefinedWordCount; ++k) words.insert(zarvex::PredefinedWords[k].word);
    for (size_t k = 0; k < zarvex::tools::StackEffectCount; ++k)
        EXPECT_TRUE(words.count(zarvex::tools::StackEffects[k].word)) << zarvex::tools::StackEffects[k].word;
    // Membership alone would accept a word listed twice; equal counts rule that out while the
    // predefined words are distinct.
    EXPECT_EQ(zarvex::tools::StackEffectCount, zarvex::PredefinedWordCount);
}

}  // namespace
