// Clocks.
#include <time.h>

#include "platform/platform.hpp"

namespace zarvex::platform {

namespace {

timespec started = {0, 0};

}  // namespace

void startClock() { clock_gettime(CLOCK_MONOTONIC, &started); }

double monotonicMs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec - started.tv_sec) * 1000.0 + double(now.tv_nsec - started.tv_nsec) / 1e6;
}

uint64_t fastCounter() {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    timespec mono;
    clock_gettime(CLOCK_MONOTONIC, &mono);
    return uint64_t(now.tv_sec) * 1000000000ull + uint64_t(now.tv_nsec) + uint64_t(mono.tv_nsec) * 0x9E3779B97F4A7C15ull;
}

}  // namespace zarvex::platform
