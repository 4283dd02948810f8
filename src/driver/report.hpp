// What the user sees when a run fails.
#pragma once

#include "driver/failure.hpp"

namespace zarvex {

extern const char* const EXIT_PROMPT;  // "\n=== Press any key to exit ==="

// Writes the crash log, shows the fixed lines and the report, closes the
// program's files and ends the process with the failure's number.
[[noreturn]] void failurePath(const Failure& f);

// In the interactive mode the report does not wait for a key and the
// failure path throws FailureShown instead of ending the process.
extern bool reportReturns;
struct FailureShown {
    int number;
};

// Shows the stack and the place of the failure, then waits for a key.
int report_error(int);

}  // namespace zarvex
