// The interactive mode: zarvex -i [file [args...]].
#pragma once

#include <string>
#include <vector>

namespace zarvex {

// Runs the file first if one is given, then reads entries at a prompt and
// runs each against the same stack, variables and user words, showing the
// stack after each. Returns the exit status: the code given to "quit", or
// 0 at the end of input.
int runSession(const std::vector<std::string>& args);

// Whether an entry still has an open definition, comment or string
// literal, so that the next line belongs to it.
bool entryIsOpen(const std::string& text);

}  // namespace zarvex
