// Feeds arbitrary bytes through the whole pipeline: loading, includes,
// tokenizing, linking, extraction and execution, as a program or as the
// entries of an interactive session. The run's end (normal, "quit", a
// failure) comes back as a return value instead of an exit.
//
// An input is one or more parts separated by a line "%%": the first is
// the program, the others are written to the scratch folder as a.zvx,
// b.zvx, ... for the program to include. A program whose first byte is
// \x01 is read as the lines typed at the interactive mode's prompt
// instead (through standard input, as a pipe).
//
// Each fuzzing process works in a scratch folder of its own below $TMPDIR
// (or /tmp), removed when the process ends in any way: a crash, a timeout
// or a kill ends the process without running its exit handlers, so a small
// watcher started at initialisation removes the folder once the pipe it
// holds from the process closes.
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "driver/options.hpp"
#include "driver/report.hpp"
#include "driver/run.hpp"
#include "driver/session.hpp"
#include "native/native.hpp"
#include "platform/platform.hpp"

extern char** environ;

// Single allocations above this size fail as if memory ran out, so that a
// program doubling a list in a loop ends through the interpreter's
// out-of-memory failure instead of the fuzzer's memory limit, and the text
// of a list that holds 2^50 elements in a few dozen lists (which a single
// print builds until memory runs out) ends within the fuzzer's timeout
// under AddressSanitizer. Every form of new and delete goes to malloc and
// free, so they always pair up.
constexpr size_t ALLOCATION_LIMIT = size_t(64) << 20;

void* allocate(size_t n) {
    if (n > ALLOCATION_LIMIT) return nullptr;
    return std::malloc(n ? n : 1);
}

void* operator new(size_t n) {
    if (void* p = allocate(n)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t n) {
    if (void* p = allocate(n)) return p;
    throw std::bad_alloc();
}
void* operator new(size_t n, const std::nothrow_t&) noexcept { return allocate(n); }
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return allocate(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

std::string scratch;
constexpr const char* SEPARATOR = "\n%%\n";
constexpr char SESSION_MARK = '\x01';
constexpr size_t MOST_INCLUDES = 8;

// Empties the scratch folder: every run starts with only its own files.
void clearScratch() {
    DIR* d = opendir(".");
    if (!d) return;
    std::vector<std::string> names;
    while (dirent* e = readdir(d))
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.emplace_back(e->d_name);
    closedir(d);
    for (const std::string& name : names) unlink(name.c_str());
}

void removeScratch() {
    clearScratch();
    if (chdir("/") == 0) rmdir(scratch.c_str());
}

// Makes the scratch folder; false when that fails.
bool makeScratch() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zarvex-fuzz-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!mkdtemp(name.data())) return false;
    scratch = name.data();
    return true;
}

// Starts the watcher: a shell that reads its standard input, a pipe from
// this process, to its end and then removes the folder. Only this process
// holds the pipe's other end (close-on-exec: no child of ours inherits
// it), so the end comes exactly when this process is gone. The watcher
// ignores the signals a terminal or a test runner sends to the whole group.
void watchScratch() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    const char* script = "trap '' HUP INT QUIT TERM; cat >/dev/null; rm -rf -- \"$0\"";
    char* argv[] = {const_cast<char*>("sh"), const_cast<char*>("-c"), const_cast<char*>(script),
                    const_cast<char*>(scratch.c_str()), nullptr};
    pid_t pid;
    if (posix_spawn(&pid, "/bin/sh", &actions, nullptr, argv, environ) != 0) ::close(fds[1]);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[0]);
    // fds[1] stays open, unused, for the life of the process.
}

void writeFile(const std::string& name, const std::string& text) {
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return;
    ssize_t ignored = ::write(fd, text.data(), text.size());
    (void)ignored;
    ::close(fd);
}

// Standard input from text (a pipe), or /dev/null when text is empty.
void provideInput(const std::string& text) {
    zarvex::platform::forgetReadAhead();
    int fds[2];
    if (text.empty() || text.size() > 60000 || pipe(fds) != 0) {
        int null = ::open("/dev/null", O_RDONLY);
        dup2(null, 0);
        ::close(null);
        return;
    }
    ssize_t ignored = ::write(fds[1], text.data(), text.size());  // fits in the pipe
    (void)ignored;
    ::close(fds[1]);
    dup2(fds[0], 0);
    ::close(fds[0]);
}

void runSessionEntries(const std::string& lines) {
    provideInput(lines);
    try {
        zarvex::runSession({});
    } catch (const zarvex::platform::ProcessExit&) {
        // the session's end, from wherever it came
    }
    zarvex::reportReturns = false;  // as a program run expects it
    provideInput("");
}

// Whether this process only starts fuzzing processes and runs no input
// itself (-jobs, -workers, -fork): it stays in its folder, where it starts
// them by the name it was started by and where their logs go.
bool onlyStartsOthers(int argc, char** argv) {
    for (int k = 1; k < argc; ++k)
        for (const char* flag : {"-jobs=", "-workers=", "-fork="})
            if (std::string arg = argv[k]; arg.rfind(flag, 0) == 0 && arg != std::string(flag) + "0") return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    if (onlyStartsOthers(*argc, *argv)) return 0;
    // A scratch folder of our own: files the programs open land there.
    if (makeScratch()) {
        watchScratch();  // from where we are: the folder is not the watcher's
        if (chdir(scratch.c_str()) == 0) std::atexit(removeScratch);
    }
    // Nothing to read: "input" meets the end of input at once. (Run with
    // -close_fd_mask=3 so that the programs' output and reports stay quiet.)
    provideInput("");
    // Every loop through native code, compiled as its list is readied.
    zarvex::native::settings.mode = zarvex::native::Mode::All;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> parts;
    for (size_t from = 0;;) {
        size_t at = input.find(SEPARATOR, from);
        parts.push_back(input.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) break;
        from = at + std::string(SEPARATOR).size();
    }
    for (size_t k = 1; k < parts.size() && k <= MOST_INCLUDES; ++k)
        writeFile(std::string(1, char('a' + k - 1)) + ".zvx", parts[k]);
    zarvex::platform::resetFuzzBudget();  // every input has the whole budget
    if (!parts[0].empty() && parts[0][0] == SESSION_MARK) runSessionEntries(parts[0].substr(1));
    else zarvex::runText(parts[0], {"zarvex", "fuzz.zvx", "arg"});
    clearScratch();
    return 0;
}
