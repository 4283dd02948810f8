// The end of the process, and the signals that end it from outside.
#include <signal.h>
#include <unistd.h>

#include "platform/platform.hpp"

namespace zarvex::platform {

void emergencyFlushOut();
void emergencyRestoreTerminal();

namespace {

// SIGINT, SIGTERM and SIGHUP: keep what the program wrote, put the terminal
// back, and end with 128 + the signal number.
void onSignal(int sig) {
    emergencyFlushOut();
    emergencyCloseFiles();
    emergencyRestoreTerminal();
    _exit(128 + sig);
}

}  // namespace

void installSignalHandlers() {
    guardStandardStreams();
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);
}

bool exitThrows = false;

#ifdef ZARVEX_FUZZ
bool pathAllowed(const std::string& path) { return path.find('/') == std::string::npos; }
bool commandsAllowed() { return false; }
#else
bool pathAllowed(const std::string&) { return true; }
bool commandsAllowed() { return true; }
#endif

void exitProcess(int status) {
    flushOut();
    returnUnreadInput();
    if (!closeAllFiles() && status == 0) status = WRITE_FAILED;
    restoreTerminal();
    if (exitThrows) throw ProcessExit{status};
    _exit(status);
}

}  // namespace zarvex::platform
