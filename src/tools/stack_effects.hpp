// What every predefined word takes from the stack and leaves on it, for the
// static checker: the stack-effect columns of the word table
// (executor/word_table.hpp). Most words have a fixed effect; the others are
// marked with the rule that decides their effect from what is on the stack.
#pragma once

#include <string>

#include "executor/word_table.hpp"

namespace zarvex::tools {

using effects::Rule;
using effects::ValueKind;
// A row of the word table, read for its effect: word, in, out, rule,
// result, keepsTop.
using StackEffect = WordRow;

// The effect of a predefined word by its folded name; nullptr when the name
// is no predefined word.
inline const StackEffect* stackEffectOf(const std::string& folded) { return wordNamed(folded); }

}  // namespace zarvex::tools
