// The run sequence, from command line to exit status.
#pragma once

#include <string>
#include <vector>

namespace zarvex {

// Start-up steps 1 to 6: floating-point environment, clean state, the
// constants, failure handling. Then runs the program named in args[1] (or
// says none was given) and ends the process.
[[noreturn]] void runInterpreter(const std::vector<std::string>& args);

// Loads, tokenizes, links and extracts the program in path; stores the
// item list in items. Failures go through the failure path.
void compileProgram(const std::string& path);

// Runs a program given as source text inside this process, with args as
// the command line, and returns the exit status the run would end with
// (the fuzzer uses it). Sets platform::exitThrows.
int runText(const std::string& source, const std::vector<std::string>& args);

}  // namespace zarvex
