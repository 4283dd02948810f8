// The table of predefined words and the dictionary built from it.
#pragma once

#include <cstddef>

#include "core/item.hpp"

namespace zarvex {

struct PredefinedWord {
    const char* word;
    WordHandler handler;
};

extern const PredefinedWord PredefinedWords[];
extern const size_t PredefinedWordCount;

// Builds wordDictionary from the table, creates myWordDictionary, and sets
// nothing to the handler of "enddef".
void initSystem();
// Only the first part: wordDictionary and nothing.
void buildWordDictionary();

// The table row of a handler, for the crash log (nullptr if none).
const char* wordOfHandler(WordHandler h);

}  // namespace zarvex
