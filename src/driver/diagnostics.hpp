// Notes for people on standard error: what went wrong, where, and what may
// have been meant. They are written only when diagnosticsOn is set (a
// terminal on standard error, --diagnostics, ZARVEX_DIAGNOSTICS, the
// interactive mode); without them every byte of a run stays the same.
#pragma once

#include <string>
#include <vector>

#include "core/failure.hpp"

namespace zarvex {

// The lines that follow the failure report's location line: "FILE:LINE:COL:
// message", the source line with a mark under the failing token, what the
// failure means, the user-word calls that led there (most recent first),
// and where the crash log is. Starts with a line feed and ends without
// one; the failure path calls it.
std::string failureDiagnostics(const Failure& f);

// The one-line form of the same for output that is not for a terminal:
// "zarvex: FILE:LINE:COL: MESSAGE" (after the line of the token the front
// end stopped at, for a failure in the front end). Starts with a line feed
// and ends without one.
std::string failureSummary(const Failure& f);

// After the front end has finished, with the diagnostics on: the token it
// stopped at (with the names it may have meant), definitions cut short by
// the next "def", and blocks ("for", "if", "while") that never close;
// otherwise, unless the output is exact, the one line of the token it
// stopped at. Writes them on standard error, when there are any; call it
// before the program runs.
void printFrontEndDiagnostics();

// Where a run that a signal stops stands: "interrupted at FILE:LINE:COL
// in "WORD"" (by signal N, for one other than SIGINT) and the user-word
// calls that led there, one a line; ends with a line feed.
std::string interruptionNote(int sig);

// For a run without a program: how to name one, and the interactive mode.
void printNoProgramDiagnostics();

// The names a mistyped token may have meant: the predefined words, the
// user words, the variables and "def".
std::vector<std::string> knownNames();

}  // namespace zarvex
