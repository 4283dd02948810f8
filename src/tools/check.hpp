// The static checker: reads programs with their includes, runs nothing,
// and reports what is certain to fail (errors) and what looks like a
// mistake (warnings), one line each, "FILE:LINE:COL: error|warning: TEXT",
// sorted by position, then a one-line summary.
#pragma once

#include <string>
#include <vector>

namespace zarvex::tools {

// Checks every program, writes the report to standard output, and returns
// 0 when no program has an error, 1 otherwise. With showEffects the stack
// effect of every user word is reported too.
int checkPrograms(const std::vector<std::string>& paths, bool showEffects);

}  // namespace zarvex::tools
