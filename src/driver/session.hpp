// The interactive mode: zarvex -i [file | -e code | - [args...]].
#pragma once

#include <string>
#include <vector>

namespace zarvex {

struct Invocation;

// Runs the program the command line names first, if any, then reads
// entries at a prompt and runs each against the same stack, variables and
// user words, showing the stack after each. Returns the exit status: the
// code given to "quit" or ":quit", 128 + N for a signal that ended it, or
// 0 at the end of input.
int runSession(const Invocation& how);

// Runs program text (its includes expanded) as one entry and shows the
// stack after it (unless told not to: the file a session starts with);
// false when the session ends, with its status.
bool runInSession(const std::string& text, int& status, bool showStack = true);
// The source name of the next entry: "<entry 1>", "<entry 2>", ...
std::string entryName();
// A fresh session: no values, variables, words or open files.
void resetSession();

// Whether an entry still has an open definition, block (if, while, for),
// comment or string literal, so that the next line belongs to it.
bool entryIsOpen(const std::string& text);

// The session's own commands, at the start of an entry: ":help",
// ":quit [code]", ":words", ":vars", ":load FILE", ":reset".
bool isSessionCommand(const std::string& line);
// Runs one; false when it ends the session, with its status.
bool runSessionCommand(const std::string& line, int& status);
// What Tab offers for a word: the commands for ":...", otherwise the
// predefined words, user words and variables beginning with it (folded).
std::vector<std::string> completionNames(const std::string& word);
// The lines shown when a session starts at a terminal.
std::string sessionBanner();

}  // namespace zarvex
