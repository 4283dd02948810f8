// Clocks and the calendar (pauses are in pause.cpp).
#include <time.h>

#include "platform/platform.hpp"

namespace zarvex::platform {

namespace {

// Holds the monotonic reading taken by startClock, which monotonicMs subtracts; while it is still
// zero, monotonicMs returns the raw monotonic clock.
timespec started = {0, 0};

}  // namespace

void startClock() { clock_gettime(CLOCK_MONOTONIC, &started); }

double monotonicMs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The nanosecond part may be negative: from 1.9 s to 3.1 s gives 2000 - 800 = 1200 ms.
    return double(now.tv_sec - started.tv_sec) * 1000.0 + double(now.tv_nsec - started.tv_nsec) / 1e6;
}

uint64_t fastCounter() {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    timespec mono;
    clock_gettime(CLOCK_MONOTONIC, &mono);
    // The unsigned product wraps, so the result is a mixed value, neither a time nor sure to
    // increase.
    return uint64_t(now.tv_sec) * 1000000000ull + uint64_t(now.tv_nsec) + uint64_t(mono.tv_nsec) * 0x9E3779B97F4A7C15ull;
}

LocalTime localTime() {
    time_t now = time(nullptr);
    tm t = {};
    localtime_r(&now, &t);
    LocalTime r;
    r.year = t.tm_year + 1900;
    r.month = t.tm_mon + 1;
    r.day = t.tm_mday;
    r.weekday = t.tm_wday == 0 ? 7 : t.tm_wday;  // tm_wday counts from Sunday = 0
    r.yearDay = t.tm_yday + 1;
    r.hour = t.tm_hour;
    r.minute = t.tm_min;
    r.second = t.tm_sec > 59 ? 59 : t.tm_sec;  // a leap second shows as 59
    return r;
}

}  // namespace zarvex::platform
