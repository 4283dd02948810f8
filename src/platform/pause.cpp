// Pauses.
#include <time.h>

#include <cerrno>

#include "platform/platform.hpp"

namespace zarvex::platform {

void sleepMs(int64_t ms) {
    if (ms <= 0) return;
    // Holds the time still to sleep: nanosleep rewrites it when interrupted, so retries never
    // lengthen the pause; 1500 gives 1 s and 500000000 ns.
    timespec left = {time_t(ms / 1000), long(ms % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) checkSafePoint();
}

}  // namespace zarvex::platform
