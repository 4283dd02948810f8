// The end of the process.
#include <unistd.h>

#include "platform/platform.hpp"

namespace zarvex::platform {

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
    if (!closeAllFiles() && status == 0) status = WRITE_FAILED;
    restoreTerminal();
    if (exitThrows) throw ProcessExit{status};
    _exit(status);
}

}  // namespace zarvex::platform
