// Console output and the terminal on a POSIX system.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/platform.hpp"
#include "platform/system_calls.hpp"
#include "platform/terminal_modes.hpp"

namespace zarvex::platform {

namespace {

// The output buffer. The signal path writes out bytes outDone..outFill:
// both are atomics stored after the data they describe, so a signal that
// cuts into a flush neither loses nor repeats output.
constexpr size_t OUT_CAPACITY = 1 << 16;
char outBuffer[OUT_CAPACITY];
std::atomic<size_t> outFill{0};
std::atomic<size_t> outDone{0};
bool outBroken = false;
static_assert(std::atomic<size_t>::is_always_lock_free, "the signal path needs lock-free atomics");

// Set by the first output to the console or the first keyboard read: from
// then on the terminal stays in keyboard mode.
bool consoleTouched = false;

// Writing standard output failed: a closed stream or pipe, a full disk.
// The run cannot go on without losing what the program writes, so it ends:
// files written out, terminal restored, a message (none for a reader that
// went away, as after SIGPIPE), status 74, or 141 for a broken pipe.
bool outputLossIsFatal = true;
bool stdoutClosedAtStart = false;
bool endingForLostOutput = false;

bool lossTold = false;

// "zarvex: cannot write standard output: REASON" once, without allocating
// (memory may be what ran out); nothing for a reader that went away.
void tellOutputLost(int error) {
    if (lossTold || error == EPIPE) return;
    lossTold = true;
    const char* parts[] = {"zarvex: cannot write standard output: ", std::strerror(error), "\n"};
    for (const char* part : parts) {
        ssize_t ignored = sysWrite(2, part, std::strlen(part));
        (void)ignored;
    }
}

[[noreturn]] void outputLost(int error) {
    endingForLostOutput = true;
    outFill.store(0);
    outDone.store(0);
    tellOutputLost(error);
    closeAllFiles();
    restoreTerminal();
    int status = error == EPIPE ? 141 : WRITE_FAILED;
    if (exitThrows) throw ProcessExit{status};
    endProcess(status);
}

// After keepRunningWithoutOutput() (the failure path) the loss is told
// but the run goes on to its report.
void checkOutput(int error) {
    if (!outBroken || endingForLostOutput) return;
    if (outputLossIsFatal) outputLost(error);
    tellOutputLost(error);
}

void touchConsole() {
    consoleTouched = true;
    enterKeyboardMode();
}

// Whether a failed write is only a stream that cannot take more now: a
// standard stream someone made non-blocking (the descriptor is shared, so
// the interpreter cannot make it blocking again). It waits until the
// stream takes bytes, or a kick cuts the wait short.
bool waitedForRoom(int fd) {
    if (errno == EINTR) return true;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
    pollfd p = {fd, POLLOUT, 0};
    ::poll(&p, 1, -1);
    return true;
}

void writeAll(int fd, const char* p, size_t n, bool& broken) {
    // A run that is ending gives a stalled output up (a kick cuts the
    // write short).
    while (n > 0 && !outputAbandoned()) {
        ssize_t w = sysWrite(fd, p, n);
        if (w < 0) {
            if (waitedForRoom(fd)) continue;
            broken = true;
            return;
        }
        p += w;
        n -= size_t(w);
    }
}

}  // namespace

// Standard input. From a terminal it is read a byte at a time (keys are
// taken as they come, nothing typed ahead is swallowed); from a file or a
// pipe in blocks. Bytes inPos..inFill are read but not yet taken.
namespace {

constexpr size_t INPUT_BLOCK = 1 << 16;
char inBuffer[INPUT_BLOCK];
size_t inPos = 0, inFill = 0;
int inputIsTerminal = -1;  // not known yet
bool stdinClosedAtStart = false;
// The errno of a failed read of standard input not collected yet: an error
// is no end of input.
int inputError = 0;

// One read() of standard input; records a failure in inputError.
ssize_t readInput(char* into, size_t n) {
    if (stdinClosedAtStart) {
        inputError = EBADF;
        return -1;
    }
    ssize_t r = sysRead(0, into, n);
    if (r < 0 && errno != EINTR) inputError = errno;
    return r;
}

// A read() of standard input into the empty buffer; false at the end of
// the input or at an error. A pipe gives what is there without waiting
// for a whole block.
bool fillInput() {
    if (inputIsTerminal < 0) inputIsTerminal = isatty(0) == 1;
    size_t want = inputIsTerminal ? 1 : INPUT_BLOCK;
    for (;;) {
        ssize_t r = readInput(inBuffer, want);
        if (r > 0) {
            inPos = 0;
            inFill = size_t(r);
            return true;
        }
        if (r < 0 && errno == EINTR) {
            checkSafePoint();
            continue;
        }
        return false;
    }
}

void startReading() {
    if (!consoleTouched) touchConsole();
    flushOut();
}

}  // namespace

#ifdef ZARVEX_FUZZ
// Fuzzing bounds every input's output too: a program that prints its
// growing stack in a loop would otherwise take minutes within the budget
// of items.
constexpr size_t FUZZ_OUTPUT_BUDGET = 1 << 20;
size_t fuzzOutput = 0;
// And its time: a loop whose every step is a word that works through
// millions of elements stays within the budget of steps for minutes.
constexpr auto FUZZ_TIME_BUDGET = std::chrono::seconds(2);
std::chrono::steady_clock::time_point fuzzStart;

bool fuzzOutputSpent() { return fuzzOutput > FUZZ_OUTPUT_BUDGET; }
bool fuzzBudgetSpent() {
    return fuzzOutputSpent() || std::chrono::steady_clock::now() - fuzzStart > FUZZ_TIME_BUDGET;
}
void resetFuzzBudget() {
    fuzzOutput = 0;
    fuzzStart = std::chrono::steady_clock::now();
}
#endif

void out(const char* bytes, size_t n) {
    if (!consoleTouched) touchConsole();
#ifdef ZARVEX_FUZZ
    if (fuzzOutputSpent()) return;
    fuzzOutput += n;
    if (fuzzOutputSpent()) return;
#endif
    if (n >= OUT_CAPACITY) {
        flushOut();
        writeAll(1, bytes, n, outBroken);
        checkOutput(errno);
        return;
    }
    size_t fill = outFill.load(std::memory_order_relaxed);
    if (fill + n > OUT_CAPACITY) {
        flushOut();
        fill = 0;
    }
    std::memcpy(outBuffer + fill, bytes, n);
    outFill.store(fill + n, std::memory_order_release);
}

void flushOut() {
    size_t n = outFill.load(std::memory_order_relaxed);
    if (n == 0) return;
    if (stdoutClosedAtStart) {
        outBroken = true;
        checkOutput(EBADF);
    }
    for (size_t done = outDone.load(std::memory_order_relaxed); done < n && !outputAbandoned();) {
        ssize_t w = sysWrite(1, outBuffer + done, n - done);
        if (w < 0 && waitedForRoom(1)) continue;
        if (w <= 0) {
            outBroken = true;
            break;
        }
        done += size_t(w);
        outDone.store(done, std::memory_order_release);
    }
    int error = errno;
    outFill.store(0, std::memory_order_release);  // first: the signal path then writes nothing
    outDone.store(0, std::memory_order_release);
    checkOutput(error);
}

void keepRunningWithoutOutput() { outputLossIsFatal = false; }

void guardStandardStreams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // Occupy the number, so that no file the program opens takes it.
        int null = sysOpen("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (null != fd && null >= 0) {
            dup2(null, fd);
            ::close(null);
        }
        if (fd == 0) stdinClosedAtStart = true;
        if (fd == 1) stdoutClosedAtStart = true;
    }
    reserveDescriptor();  // for the crash log, should the program take every other
}

void err(const char* bytes, size_t n) {
    if (!consoleTouched) touchConsole();
    flushOut();
    bool ignored = false;
    writeAll(2, bytes, n, ignored);
}

bool isTerminal(Stream s) {
    if (s != STDIN) return isatty(int(s)) == 1;
    // Asked before every line read: known once, standard input stays what it is.
    if (inputIsTerminal < 0) inputIsTerminal = isatty(0) == 1;
    return inputIsTerminal;
}

std::string colourCode(Stream s, int colour) {
    if (!isTerminal(s)) return "";
    const char* term = std::getenv("TERM");
    if (term && std::strcmp(term, "dumb") == 0) return "";
    return colour == 14 ? "\x1b[93m" : "\x1b[39m";
}

void waitForKey(Stream promptStream) {
    if (!isTerminal(STDIN) || !isTerminal(promptStream)) return;
    flushOut();
    bool wasRaw = inKeyboardMode();
    enterKeyboardMode();
    char c;
    while (::read(0, &c, 1) < 0 && errno == EINTR) checkSafePoint();
    if (!wasRaw) restoreTerminal();
}

void clearScreen() {
    if (!consoleTouched) touchConsole();
    if (isTerminal(STDOUT)) out("\x1b[2J\x1b[H", 7);
}

int readInputByte() {
    if (inPos == inFill && !fillInput()) return -1;
    return (unsigned char)inBuffer[inPos++];
}

int readByte() {
    startReading();
    return readInputByte();
}

int readTerminalKey() {
    if (inPos < inFill) return (unsigned char)inBuffer[inPos++];
    for (;;) {
        // Looked at before every read: a request that came just before it
        // is seen at the next kick's EINTR.
        if (safePointRequested.load()) return KEY_INTERRUPTED;
        char c;
        ssize_t r = readInput(&c, 1);
        if (r == 1) return (unsigned char)c;
        if (r < 0 && errno == EINTR) continue;
        return -1;
    }
}

int takeInputError() {
    int e = inputError;
    inputError = 0;
    return e;
}

void failOnInputError() {
    int e = takeInputError();
    if (e == 0) return;
    const char* parts[] = {"zarvex: cannot read standard input: ", std::strerror(e), "\n"};
    for (const char* part : parts) err(part, std::strlen(part));
    exitProcess(READ_FAILED);
}

int readInputUntilLineEnd(std::string& line) {
    startReading();
    for (;;) {
        if (inPos == inFill && !fillInput()) return -1;
        const char* start = inBuffer + inPos;
        size_t n = inFill - inPos;
        const char* end = static_cast<const char*>(std::memchr(start, '\n', n));
        const char* cr = static_cast<const char*>(std::memchr(start, '\r', end ? size_t(end - start) : n));
        if (cr) end = cr;
        size_t take = end ? size_t(end - start) : n;
        line.append(start, take);
        inPos += take;
        if (end) return (unsigned char)inBuffer[inPos++];
    }
}

int peekInputByte() {
    if (inPos < inFill) return (unsigned char)inBuffer[inPos];
    struct stat st;
    if (inputIsTerminal == 1 || ::fstat(0, &st) != 0 || !S_ISREG(st.st_mode)) return NOT_READ_YET;
    if (!fillInput()) return -1;
    return (unsigned char)inBuffer[inPos];
}

void forgetReadAhead() { inPos = inFill = 0; }

void returnUnreadInput() {
    size_t unread = inFill - inPos;
    if (unread == 0 || ::lseek(0, -off_t(unread), SEEK_CUR) < 0) return;
    inPos = inFill = 0;
}

// Async-signal-safe pieces for the emergency end in signals.cpp. Output
// goes out in pieces a pipe takes without blocking, while standard output
// accepts them within a short wait.
void emergencyFlushOut() {
    constexpr size_t PIECE = 4096;
    size_t n = outFill.load(), done = outDone.load();
    while (done < n) {
        pollfd p = {1, POLLOUT, 0};
        if (::poll(&p, 1, 100) != 1 || !(p.revents & POLLOUT)) break;
        ssize_t w = sysWrite(1, outBuffer + done, n - done < PIECE ? n - done : PIECE);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) break;
        done += size_t(w);
    }
    outFill.store(0);
    outDone.store(0);
}

}  // namespace zarvex::platform
