// The end of the process.
#include <unistd.h>

#include "platform/platform.hpp"
#include "platform/system_calls.hpp"

#if defined(__SANITIZE_ADDRESS__)
#define ZARVEX_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZARVEX_LEAK_CHECK 1
#endif
#endif
#ifdef ZARVEX_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

namespace zarvex::platform {

// _exit() skips the sanitizer's leak check at exit along with the
// destructors; in a sanitizer build the check runs here first, so that
// what a run leaks is seen. (What is still held, by the stack or the
// variables, is reachable and no leak.)
void endProcess(int status) {
#ifdef ZARVEX_LEAK_CHECK
    __lsan_do_leak_check();
#endif
    _exit(status);
}

bool exitThrows = false;
FaultHook faultHook = nullptr;

#ifdef ZARVEX_FUZZ
bool pathAllowed(const std::string& path) { return path.find('/') == std::string::npos; }
bool commandsAllowed() { return false; }
#else
bool pathAllowed(const std::string&) { return true; }
bool commandsAllowed() { return true; }
#endif

void exitProcess(int status) {
    status = endingStatus(status);
    flushOut();
    returnUnreadInput();
    if ((!closeAllFiles() || writeWasLost()) && status == 0) status = WRITE_FAILED;
    restoreTerminal();
    if (exitThrows) throw ProcessExit{status};
    endProcess(status);
}

}  // namespace zarvex::platform
