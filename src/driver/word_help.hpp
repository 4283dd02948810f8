// Help on one word (zarvex --help WORD, :help WORD in the interactive mode).
#pragma once

#include <string>

namespace zarvex {

// The word's entry of the word reference as text for a terminal, and true;
// for a name that has no entry, a line saying so with the words it may
// have meant, and false.
bool wordHelp(const std::string& word, std::string& text);

}  // namespace zarvex
