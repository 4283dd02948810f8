// The dictionary of predefined words, built from their table
// (executor/word_table.hpp).
#pragma once

#include <cstddef>

#include "core/item.hpp"
#include "executor/word_table.hpp"

namespace zarvex {

// Builds wordDictionary from the table, creates myWordDictionary, and sets
// nothing to the handler of "enddef".
void initSystem();
// Only the first part: wordDictionary and nothing.
void buildWordDictionary();

// The table row of a handler, for the crash log (nullptr if none).
const char* wordOfHandler(WordHandler h);

}  // namespace zarvex
