// Console output and the terminal on a POSIX system.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/platform.hpp"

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

bool terminalSaved = false;
bool keyboardMode = false;
termios savedTerminal;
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

[[noreturn]] void outputLost(int error) {
    endingForLostOutput = true;
    outFill.store(0);
    outDone.store(0);
    if (error != EPIPE) {
        std::string msg = std::string("zarvex: cannot write standard output: ") + std::strerror(error) + "\n";
        ssize_t ignored = ::write(2, msg.data(), msg.size());
        (void)ignored;
    }
    closeAllFiles();
    restoreTerminal();
    int status = error == EPIPE ? 141 : WRITE_FAILED;
    if (exitThrows) throw ProcessExit{status};
    _exit(status);
}

void checkOutput(int error) {
    if (outBroken && outputLossIsFatal && !endingForLostOutput) outputLost(error);
}

void touchConsole() {
    consoleTouched = true;
    enterKeyboardMode();
}

void writeAll(int fd, const char* p, size_t n, bool& broken) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            broken = true;
            return;
        }
        p += w;
        n -= size_t(w);
    }
}

void saveTerminal() {
    if (terminalSaved || !isatty(0)) return;
    if (tcgetattr(0, &savedTerminal) == 0) terminalSaved = true;
}

// Raw input: no line editing, no echo, one byte at a time, Enter arriving
// as a carriage return. Ctrl-C still interrupts; Ctrl-Z no longer suspends
// but arrives as the byte 26, the end-of-input key (a suspended run would
// come back with the terminal in the shell's modes). Keys typed ahead are
// kept (TCSANOW, not TCSAFLUSH).
void setRaw() {
    saveTerminal();
    if (!terminalSaved) return;
    termios raw = savedTerminal;
    raw.c_lflag &= ~tcflag_t(ICANON | ECHO);
    raw.c_iflag &= ~tcflag_t(ICRNL | INLCR | IGNCR);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    raw.c_cc[VSUSP] = _POSIX_VDISABLE;
    tcsetattr(0, TCSANOW, &raw);
}

}  // namespace

#ifdef ZARVEX_FUZZ
// Fuzzing bounds every input's output too: a program that prints its
// growing stack in a loop would otherwise take minutes within the budget
// of items.
constexpr size_t FUZZ_OUTPUT_BUDGET = 1 << 20;
size_t fuzzOutput = 0;
#endif

void out(const char* bytes, size_t n) {
    if (!consoleTouched) touchConsole();
#ifdef ZARVEX_FUZZ
    fuzzOutput += n;
    if (fuzzOutput > FUZZ_OUTPUT_BUDGET) {
        fuzzOutput = 0;
        exitProcess(0);
    }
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
    for (size_t done = outDone.load(std::memory_order_relaxed); done < n;) {
        ssize_t w = ::write(1, outBuffer + done, n - done);
        if (w < 0 && errno == EINTR) continue;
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
        int null = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (null != fd && null >= 0) {
            dup2(null, fd);
            ::close(null);
        }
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

bool isTerminal(Stream s) { return isatty(int(s)) == 1; }

std::string colourCode(Stream s, int colour) {
    if (!isTerminal(s)) return "";
    const char* term = std::getenv("TERM");
    if (term && std::strcmp(term, "dumb") == 0) return "";
    return colour == 14 ? "\x1b[93m" : "\x1b[39m";
}

void waitForKey(Stream promptStream) {
    if (!isTerminal(STDIN) || !isTerminal(promptStream)) return;
    flushOut();
    bool wasRaw = keyboardMode;
    setRaw();
    char c;
    while (::read(0, &c, 1) < 0 && errno == EINTR) {
    }
    if (!wasRaw) restoreTerminal();
}

void enterKeyboardMode() {
    if (keyboardMode || !isatty(0)) return;
    setRaw();
    keyboardMode = terminalSaved;
}

bool inKeyboardMode() { return keyboardMode; }

bool suspendKeyboardMode() {
    if (!keyboardMode) return false;
    tcsetattr(0, TCSANOW, &savedTerminal);
    keyboardMode = false;
    return true;
}

void resumeKeyboardMode() {
    setRaw();
    keyboardMode = terminalSaved;
}

void clearScreen() {
    if (!consoleTouched) touchConsole();
    if (isTerminal(STDOUT)) out("\x1b[2J\x1b[H", 7);
}

int readByte() {
    if (!consoleTouched) touchConsole();
    flushOut();
    unsigned char c;
    for (;;) {
        ssize_t r = ::read(0, &c, 1);
        if (r == 1) return c;
        if (r < 0 && errno == EINTR) continue;
        return -1;
    }
}

void restoreTerminal() {
    if (terminalSaved) tcsetattr(0, TCSAFLUSH, &savedTerminal);
    keyboardMode = false;
}

// Async-signal-safe pieces for the signal handler in process.cpp.
void emergencyFlushOut() {
    bool ignored = false;
    size_t n = outFill.load(), done = outDone.load();
    if (done < n) writeAll(1, outBuffer + done, n - done, ignored);
    outFill.store(0);
    outDone.store(0);
}

void emergencyRestoreTerminal() {
    if (terminalSaved) tcsetattr(0, TCSANOW, &savedTerminal);
}

}  // namespace zarvex::platform
