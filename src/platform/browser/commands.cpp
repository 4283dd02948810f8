// Commands in the browser: a page has no command interpreter, so a
// command line can never be started ("cmd" pushes -1).
#include "platform/platform.hpp"

namespace zarvex::platform {

std::atomic<pid_t> runningCommand{0};

int64_t runCommand(const std::string&) {
    flushOut();
    return -1;
}

}  // namespace zarvex::platform
