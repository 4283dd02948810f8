// Running a command line as a child process that shares the console.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/platform.hpp"

namespace zarvex::platform {

namespace {

// The child between fork and exec: only async-signal-safe calls. It gets
// the default signal dispositions and an empty signal mask, so that it
// behaves as if started from a shell; if exec fails it sends errno back
// through the close-on-exec pipe.
[[noreturn]] void runChild(const char* program, char* const argv[], bool searchPath, int reportFd) {
    struct sigaction dfl = {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaction(sig, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (searchPath) execvp(program, argv);
    else execv(program, argv);
    int e = errno;
    ssize_t ignored = ::write(reportFd, &e, sizeof e);
    (void)ignored;
    _exit(127);
}

int64_t waitFor(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

}  // namespace

int64_t runCommand(const std::string& text) {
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

    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return -1;
    bool wasRaw = suspendKeyboardMode();
    pid_t pid = fork();
    if (pid == 0) runChild(program.c_str(), argv, searchPath, report[1]);
    ::close(report[1]);
    int64_t result = -1;
    if (pid > 0) {
        int childErrno = 0;
        ssize_t r;
        do r = ::read(report[0], &childErrno, sizeof childErrno);
        while (r < 0 && errno == EINTR);
        int64_t code = waitFor(pid);
        result = r > 0 ? -1 : code;  // bytes in the pipe: exec failed
    }
    ::close(report[0]);
    if (wasRaw) resumeKeyboardMode();
    return result;
}

}  // namespace zarvex::platform
