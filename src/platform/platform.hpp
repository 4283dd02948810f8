// The operating-system services the interpreter uses, behind one narrow
// interface: the console (buffered output, the error stream, colours, the
// keyboard and its raw mode), the files of the program, the clock, child
// processes and the end of the process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zarvex::platform {

// ---- Console output ------------------------------------------------------
// Standard output is buffered; it is flushed before every keyboard read,
// pause, command, write to standard error, and exit.
void out(const char* bytes, size_t n);
inline void out(const std::string& s) { out(s.data(), s.size()); }
void flushOut();
// Writes to standard error, after flushing standard output.
void err(const char* bytes, size_t n);
inline void err(const std::string& s) { err(s.data(), s.size()); }
// Whether a write to standard output has failed (closed stream, full disk).
bool outputFailed();

enum Stream { STDIN = 0, STDOUT = 1, STDERR = 2 };
bool isTerminal(Stream s);
// Console colours 7 (normal) and 14 (yellow) as escape codes, or "" when
// the stream is not a colour terminal.
std::string colourCode(Stream s, int colour);

// ---- Keyboard ------------------------------------------------------------
// Waits for one key press when standard input and the stream that carried
// the prompt are both terminals; otherwise returns at once.
void waitForKey(Stream promptStream);
// Puts the terminal into character-at-a-time mode without echo (kept until
// exit); does nothing when standard input is not a terminal.
void enterKeyboardMode();
// Reads one byte of standard input; -1 at the end of the stream.
int readByte();
// Puts the terminal back the way the run found it.
void restoreTerminal();

// ---- Files ---------------------------------------------------------------
// Writes out and closes every file the program opened.
void closeAllFiles();
// The same from a signal handler: only async-signal-safe calls.
void emergencyCloseFiles();

// ---- Clock ---------------------------------------------------------------
// Records the start of the run; monotonicMs() counts from it.
void startClock();
// Milliseconds since startClock(), from a monotonic clock.
double monotonicMs();
// A fast-changing counter (nanoseconds), to seed the random generator.
uint64_t fastCounter();

// ---- Process -------------------------------------------------------------
// Installs the handlers that restore the terminal and write out files on
// SIGINT, SIGTERM and SIGHUP, and ignores SIGPIPE.
void installSignalHandlers();
// Ends the process: flushes output, closes files, restores the terminal.
[[noreturn]] void exitProcess(int status);

}  // namespace zarvex::platform
