// The operating-system services the interpreter uses, behind one narrow
// interface: the console (buffered output, the error stream, colours, the
// keyboard and its raw mode), the files of the program, the clock, child
// processes and the end of the process.
#pragma once

#include <pthread.h>
#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace zarvex::platform {

// ---- Console output ------------------------------------------------------
// Standard output is buffered; it is flushed before every keyboard read,
// pause, command, write to standard error, and exit.
void out(const char* bytes, size_t n);
inline void out(const std::string& s) { out(s.data(), s.size()); }
inline void out(const char* text) { out(text, std::strlen(text)); }
void flushOut();
// Writes to standard error, after flushing standard output.
void err(const char* bytes, size_t n);
inline void err(const std::string& s) { err(s.data(), s.size()); }
inline void err(const char* text) { err(text, std::strlen(text)); }  // allocates nothing
// A failed write to standard output (closed stream, full disk) ends the
// run (status 74, 141 for a broken pipe), except after
// keepRunningWithoutOutput(), which the failure path calls so that its
// report still reaches standard error.
void keepRunningWithoutOutput();
// The status of a run that lost output it could not write, to standard
// output or to a file (the file words fail with this number too).
constexpr int WRITE_FAILED = 74;
// The status of a run whose read of standard input or of a file failed
// (an I/O error, a folder given as input, a closed standard input): an
// input/output error like a lost write, so the same number.
constexpr int READ_FAILED = 74;
// Puts /dev/null on standard streams that are closed at start-up, so that
// files never take their numbers; output to a closed standard output then
// counts as a failed write, and reading a closed standard input as a
// failed read (EBADF).
void guardStandardStreams();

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
// Standard input is read in blocks when it is not a terminal.
int readByte();
// Appends to line the bytes of standard input up to the next line feed or
// carriage return and returns that byte (taken, not appended), or -1 at
// the end of the stream. Output is flushed first, as for readByte().
int readInputUntilLineEnd(std::string& line);
// readByte() without flushing output or touching the terminal's modes.
int readInputByte();
// The next byte of standard input without taking it, where that needs no
// wait: read ahead already, or from a regular file; -1 at the end of the
// input, NOT_READ_YET from a terminal or a pipe that has not sent it.
constexpr int NOT_READ_YET = -2;
int peekInputByte();
// A read of standard input that failed (the readers above then give -1 or
// false, as at the end): its errno once, or 0 when the input just ended.
int takeInputError();
// When a read of standard input failed: says so on standard error
// ("zarvex: cannot read standard input: REASON") and ends the run with
// READ_FAILED.
void failOnInputError();
// One key for a line editor that takes signals itself (readline): the
// byte, -1 at the end of the input (or an error, see takeInputError()), or
// KEY_INTERRUPTED once a signal asked for an interrupt or the end of the
// run, before anything is read.
constexpr int KEY_INTERRUPTED = -2;
int readTerminalKey();
// Gives input read ahead back to a seekable standard input (a file), so
// that a command or whatever runs after the interpreter reads on from the
// first byte the program did not take. From a pipe, what was read ahead
// stays the interpreter's.
void returnUnreadInput();
// Forgets input read ahead: for a host that runs many programs in one
// process and gives each a standard input of its own (the fuzzer).
void forgetReadAhead();
#ifdef ZARVEX_FUZZ
// Fuzzing bounds every input's output and time: past the output budget
// out() drops what it is given (it is called where nothing may throw), and
// once either budget is spent the execution loop ends the run. The fuzzer
// starts every input afresh.
bool fuzzBudgetSpent();
void resetFuzzBudget();
#endif
// Puts the terminal back the way the run found it.
void restoreTerminal();
// Whether the terminal is in character-at-a-time mode now.
bool inKeyboardMode();
// Leaves that mode while a command runs, keeping keys typed ahead; returns
// whether it was on. resumeKeyboardMode() goes back into it.
bool suspendKeyboardMode();
void resumeKeyboardMode();
// Reads one line with the interpreter's own line editing. On a terminal
// Enter ends the line (a line feed is appended, nothing echoed), the typed
// bytes are echoed, backspace (8 or 127) erases, and 26 or 4 end the input;
// from a file or pipe a line ends at a line feed or a carriage return (a
// line feed right after it is dropped) and nothing is echoed. A line cut
// short by the end of the input has no line feed. Returns false at the end
// of the input with nothing read.
bool readKeyboardLine(std::string& line);
// Clears a terminal screen and homes the cursor; nothing when standard
// output is not a terminal.
void clearScreen();

// Reads one line typed at the prompt (without its line feed): with GNU
// readline when the build has it and standard input is a terminal (line
// editing, history), else with the interpreter's own editing on a terminal,
// else plainly from the file or pipe. Ctrl-C (or SIGINT) gives up the line
// at once (Interrupted); End at the end of input with nothing read. A
// signal that ends the run ends it here too.
enum class LineRead { Line, Interrupted, End };
LineRead readLine(const std::string& prompt, std::string& line);
// Adds a finished entry (lines joined by line feeds) to the history.
void addHistory(const std::string& entry);
// The names Tab offers for the word being typed (each one beginning with
// it, up to case); set by the interactive mode.
using CompletionSource = std::vector<std::string> (*)(const std::string& word);
void setCompletionSource(CompletionSource source);
// The interpreter's own line editing on a terminal in keyboard mode: the
// keys of readKeyboardLine(), Tab completion from source, escape sequences
// (arrow keys) ignored. False for Ctrl-D at an empty line.
bool editTerminalLine(const std::string& prompt, std::string& line, CompletionSource source);

// ---- Files ---------------------------------------------------------------
// Whether the program may open this path. Always true, except in the
// fuzzing build, which confines programs to plain names in the current
// folder (no "/", so no other folder is reachable).
bool pathAllowed(const std::string& path);
// Whether "cmd" may start commands (not in the fuzzing build).
bool commandsAllowed();
// The program's files: POSIX descriptors, each with one buffer of
// FILE_BUFFER_SIZE bytes held here, so that every end of the run (normal
// end, "quit", a failure, a signal) can write pending output out.
constexpr size_t FILE_BUFFER_SIZE = 8168;
struct FileHandle;
enum class FileMode {
    Read,    // an existing file, for reading
    Write,   // emptied or created, for writing
    Append,  // created if missing, every write at its end
    Update,  // an existing file, for reading and writing
};
// Opens path (relative to the working directory); nullptr when the system
// refuses it (missing file or folder, no permission, a folder, a NUL byte
// in the name). Descriptors are close-on-exec: commands inherit none.
FileHandle* openFile(const std::string& path, FileMode mode);  // null with errno set
// Adds bytes to the file's buffer, which is written out whenever it fills.
// A write the system refuses (a full disk, the file-size limit, an I/O
// error) gives up the bytes not yet written and keeps its errno in the
// handle for takeWriteError().
void writeFile(FileHandle* f, const char* bytes, size_t n);
// Appends to line the bytes up to and including the next line feed, or up
// to the end of the file; false at the end of the file with nothing read.
// Pending output is written out first (errors as for writeFile). A read
// the system refuses (an I/O error) ends the line there too, and keeps
// its errno for takeReadError().
bool readFileLine(FileHandle* f, std::string& line);
// The errno of a failed read not collected yet, or 0; collecting clears it.
int takeReadError(FileHandle* f);
// The errno of a failed write not collected yet, or 0; collecting clears it.
int takeWriteError(FileHandle* f);
// The path the file was opened with.
const std::string& filePath(const FileHandle* f);
// Writes out pending output and closes the file; the handle is gone.
// Returns the errno of a failed write not collected yet, or 0.
int closeFile(FileHandle* f);
// Writes out and closes every file the program opened. A failed write not
// collected yet is reported on standard error ("zarvex: cannot write
// PATH: REASON"); false when there was one.
bool closeAllFiles();
// How many times closeAllFiles() has run: a table of file numbers kept
// elsewhere is stale once this changes (after a failure in the interactive
// mode, between the fuzzer's runs).
uint64_t allFilesClosedCount();
// The same from a signal handler: only async-signal-safe calls.
void emergencyCloseFiles();

// The crash log, and the profiler's samples: written afresh into a new
// file beside the path, which takes its place once complete (closeLogFile
// with complete true), so the file is whole or not written at all, also
// with other runs writing it in the same folder; never through a symbolic
// link, never waiting on a FIFO or a device (a path that is not a regular
// file gets no file), and even when the program holds every descriptor:
// one is kept in reserve from start-up (reserveDescriptor) and given up
// just before the open. openLogFile returns -1 when there is no file;
// writeLogFile is false once a write failed; closeLogFile is true when the
// file took its place, and reserves a descriptor again; logFileError()
// says why the open or the close failed. Two such files may be open at
// once.
void reserveDescriptor();
int openLogFile(const char* path);
const char* logFileError();
bool writeLogFile(int fd, const char* bytes, size_t n);
bool closeLogFile(int fd, bool complete);
// A file of the interpreter's own that could not be written: the run then
// ends with WRITE_FAILED instead of 0, as for the program's own files.
void noteLostWrite();
bool writeWasLost();

// ---- Clock ---------------------------------------------------------------
// Records the start of the run; monotonicMs() counts from it.
void startClock();
// Milliseconds since startClock(), from a monotonic clock.
double monotonicMs();
// A fast-changing counter (nanoseconds), to seed the random generator.
uint64_t fastCounter();
// Pauses the interpreter for ms milliseconds (0 or less returns at once).
void sleepMs(int64_t ms);
// The local calendar date and time.
struct LocalTime {
    int year, month, day;  // full year, 1-12, 1-31
    int weekday;           // Monday = 1 .. Sunday = 7
    int yearDay;           // 1 January = 1 .. 366
    int hour, minute, second;
};
LocalTime localTime();

// ---- Signals -------------------------------------------------------------
// SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXFSZ and SIGXCPU end a run (status
// 128 + N) at the interpreter's next safe point, on the interpreter thread:
// output written out once, files closed, the terminal restored. The
// execution loop calls checkSafePoint() at calls and at the back edges of
// loops; blocking calls (pauses, keyboard reads, writes) return EINTR when
// a signal came, and their callers look too.
//
// Start-up, before any thread is made: blocks those signals in the calling
// thread (threads made later inherit the mask), guards the standard
// streams and ignores SIGPIPE. A file-size limit on a write is then the
// write error EFBIG, not the end of the process.
void blockRunSignals();
// A crash (SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL) also restores the
// terminal before the process dies of the signal; crashStackForThisThread()
// gives the interpreter thread a stack for that handler, so that it runs
// after a stack overflow too.
void crashStackForThisThread();
// Receives the signals for the interpreter thread given; never returns.
// Run it on a thread with the signals blocked (the process's first thread).
[[noreturn]] void receiveSignals(pthread_t interpreter);
// The same on a small thread of its own, for an interpreter that runs on
// the calling thread; false when no thread can be made.
bool startSignalThread();
// The last resort without any second thread: handlers on this thread.
void receiveSignalsInline();

extern std::atomic<bool> safePointRequested;
// Called once, on the interpreter thread, at the safe point where signal
// sig ends the run, just before the process ends: the driver says there
// where the run was.
extern void (*endingAtSafePoint)(int sig);
// Ends the run when a signal asked for that, throws Interrupted for an
// interrupt of an entry, and otherwise returns.
void atSafePoint();
inline void checkSafePoint() {
    if (safePointRequested.load(std::memory_order_relaxed)) [[unlikely]]
        atSafePoint();
}
// Thrown at a safe point when SIGINT stops an entry of the interactive mode.
struct Interrupted {};
// In the interactive mode SIGINT interrupts the entry instead of ending
// the run.
void interruptEntries(bool on);
// Takes an interrupt that came (true) for a reader that handles it itself.
bool takeInterrupt();
// Whether an interrupt of the entry came and is not taken yet.
bool interruptPending();
// The status a run ends with: 128 + N once signal N asked it to end
// (a program that ends by itself meanwhile was ended by the signal).
int endingStatus(int status);
// A run that is ending has waited long enough for standard output to
// drain: pending output is dropped.
bool outputAbandoned();
// The pid of the command runCommand() is waiting for, or 0: a signal that
// ends the run or interrupts an entry is passed on to it. Commands start
// with an empty signal mask and default dispositions, except for the
// signals that were ignored when the run started: those stay ignored.
extern std::atomic<pid_t> runningCommand;
// Whether sig's action was "ignore" when the run started; such a signal
// stays ignored for the run and its commands.
bool ignoredAtStartup(int sig);

// ---- Process -------------------------------------------------------------
// Runs a command line through the command interpreter ("COMSPEC" /C text
// when COMSPEC is set, else /bin/sh -c text), sharing the console, and
// waits for it. Returns its exit code, 128 + N for a child ended by signal
// N, and -1 when it cannot be started. A signal that came before or
// during the command is taken when it ends (the run ends, or the entry is
// interrupted); a command that has not ended COMMAND_GRACE_MS after the
// signal is killed.
constexpr int64_t COMMAND_GRACE_MS = 1000;
int64_t runCommand(const std::string& text);
// Ends the process: flushes output, closes files, restores the terminal.
// A status of 0 becomes WRITE_FAILED when a file's last output could not be written.
[[noreturn]] void exitProcess(int status);

// ---- Memory for machine code -------------------------------------------------
// Pages that are writable and not executable (nullptr when there are none),
// then made read-and-execute and never writable again (false when the
// system refuses executable memory: SELinux execmem, seccomp, a noexec
// policy; the pages are then given back). releaseCodePages gives back
// pages of either kind.
void* takeCodePages(size_t bytes);
bool makeCodeExecutable(void* pages, size_t bytes);
void releaseCodePages(void* pages, size_t bytes);
size_t pageSize();

// ---- Test seam -------------------------------------------------------------
// A test build may install a hook that the platform asks before every
// write() and open() it makes (program files, standard output and error,
// the crash log) and every read() of standard input and the program's
// files, with the descriptor (-1 for an open): it
// returns 0 to let the call go ahead, an errno for the call to fail with,
// or SHORT_WRITE for a write to take only part of its bytes. A normal run
// has no hook; the test costs one predictable branch. The hook may be
// called from a signal handler. Exec: making code pages executable.
enum class SystemCall { Write, Open, Read, Exec };
constexpr int SHORT_WRITE = -1;
using FaultHook = int (*)(SystemCall, int fd);
extern FaultHook faultHook;

// When exitThrows is set, exitProcess does its clean-up and then throws
// ProcessExit instead of ending the process: a host that runs programs
// inside its own process (the fuzzer, the interactive mode) catches it.
struct ProcessExit {
    int status;
};
extern bool exitThrows;

}  // namespace zarvex::platform
