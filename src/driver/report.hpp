// What the user sees when a run fails.
#pragma once

#include <new>

#include "core/failure.hpp"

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

// Runs body; a failure it raises, or memory running out, takes the
// failure path.
template <class Body>
void withFailurePath(Body body) {
    try {
        body();
    } catch (const Failure& f) {
        failurePath(f);
    } catch (const std::bad_alloc&) {
        failurePath(Failure{FAIL_OUT_OF_MEMORY, "out of memory"});
    }
}

// The report of the last failure in the interactive mode, which shows
// only its diagnostics ("" before any).
const std::string& lastReport();

// Shows the stack and the place of the failure, then waits for a key.
int report_error(int);

}  // namespace zarvex
