// The tools that run the program and watch it: the tracer and the
// profiler. Each runs the program's list in place of process().
#pragma once

#include <string>

namespace zarvex::tools {

// The words --trace=WORDS names (comma-separated, any case); empty for
// every item of the run.
extern std::string traceWords;
// Runs the program writing every item to standard error: its place, the
// item and the stack after it, indented by the depth of user-word calls.
void runTraced();

// Where --profile=OUT writes the samples in the folded-stack format; empty
// for none.
extern std::string profileOut;
// Runs the program sampling where the time goes, and writes the profile
// to standard error at the end of the run, also when it fails or quits.
void runProfiled();

}  // namespace zarvex::tools
