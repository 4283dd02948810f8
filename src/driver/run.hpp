// The run sequence, from command line to exit status.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/item.hpp"
#include "platform/platform.hpp"

namespace zarvex {

// Start-up shared by every way of running: the floating-point
// environment, the clock of "msec", the random generator's seed, and a
// clean state with the constants.
void startUp(uint64_t seed);

// Makes a finished item list the one to run: readies it and the bodies
// from bodyStore[firstBody] on for the loop (earlier ones are ready), and
// points items and itemCount at it.
void installItems(std::vector<Item>& list, size_t firstBody = 0);

struct Invocation;

// Start-up, the signal handlers, then the program the command line names
// (or says none was given); ends the process. interpreter is argv[0].
[[noreturn]] void runInterpreter(const Invocation& how, const std::string& interpreter);

// After the exit prompt: waits for a key (unless noWait) and, when the
// prompt went to a terminal, ends its line.
void waitAfterPrompt(platform::Stream promptStream);
extern bool noWait;    // --no-wait
extern bool noPrompt;  // --no-prompt: neither the exit prompt nor its wait

// The text of the program the command line names: the file with its
// includes, the code of -e, or standard input read to its end.
std::string programText(const Invocation& how);

// Runs a program given as source text inside this process, with args as
// the command line, and returns the exit status the run would end with
// (the fuzzer uses it). Sets platform::exitThrows. run, when given, runs
// the list in place of process() (processWatched, say).
int runText(const std::string& source, const std::vector<std::string>& args, void (*run)() = nullptr);

}  // namespace zarvex
