// Running a command line as a child process that shares the console.
//
// The child is started with posix_spawn, which does not copy the
// interpreter's memory (its cost does not grow with the heap), with the
// default signal dispositions (but those the run found ignored) and an
// empty signal mask, as if started from a shell. Its pid stays in runningCommand while it runs, so that a signal
// that ends the run can be passed on to it.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/platform.hpp"

extern char** environ;

namespace zarvex::platform {

std::atomic<pid_t> runningCommand{0};

namespace {

int64_t nowMs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Waits for the command. Once a signal's request is pending (the command
// got the signal too; kicks cut the wait short until the request is
// taken), a command that does not end within the grace time is killed.
int64_t waitFor(pid_t pid) {
    int status = 0;
    int64_t askedAt = -1;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
        if (!safePointRequested.load()) continue;
        if (askedAt < 0) askedAt = nowMs();
        else if (nowMs() - askedAt >= COMMAND_GRACE_MS) kill(pid, SIGKILL);
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// Starts program with argv; 0 when it cannot be started.
pid_t spawn(const char* program, char* const argv[], bool searchPath) {
    posix_spawnattr_t attr;
    if (posix_spawnattr_init(&attr) != 0) return 0;
    sigset_t defaults, none;
    sigemptyset(&defaults);
    for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXFSZ, SIGXCPU, SIGTSTP, SIGTTIN, SIGTTOU, SIGCHLD})
        if (!ignoredAtStartup(sig)) sigaddset(&defaults, sig);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = 0;
    int e = searchPath ? posix_spawnp(&pid, program, nullptr, &attr, argv, environ)
                       : posix_spawn(&pid, program, nullptr, &attr, argv, environ);
    posix_spawnattr_destroy(&attr);
    if (e != 0) return 0;
    return pid;
}

}  // namespace

int64_t runCommand(const std::string& text) {
    checkSafePoint();  // a signal that came just before: the command does not start
    flushOut();
    // A NUL byte would silently cut the command short: refuse to start it.
    if (text.find('\0') != std::string::npos) return -1;

    // With COMSPEC set its interpreter runs as COMSPEC /C text; otherwise
    // the POSIX shell runs the text.
    const char* comspec = std::getenv("COMSPEC");
    bool useComspec = comspec && *comspec;
    std::string program = useComspec ? comspec : "/bin/sh";
    std::string flag = useComspec ? "/C" : "-c";
    std::string command = text;
    char* argv[] = {program.data(), flag.data(), command.data(), nullptr};
    bool searchPath = useComspec && program.find('/') == std::string::npos;

    returnUnreadInput();  // the command reads on where the program stopped
    bool wasRaw = suspendKeyboardMode();
    int64_t result = -1;
    if (pid_t pid = spawn(program.c_str(), argv, searchPath)) {
        runningCommand.store(pid);
        result = waitFor(pid);
        runningCommand.store(0);
    }
    if (wasRaw) resumeKeyboardMode();
    checkSafePoint();  // the run ends (or the entry is interrupted) here, not at the next command
    return result;
}

}  // namespace zarvex::platform
