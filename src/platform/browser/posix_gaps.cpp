// The POSIX calls the browser's C library lacks, failing as a system
// without them would: there are no interval timers (the profiler's
// sampling then takes no samples).
#include <signal.h>
#include <time.h>

#include <cerrno>

extern "C" {

int timer_create(clockid_t, struct sigevent*, timer_t*) {
    errno = ENOSYS;
    return -1;
}
int timer_settime(timer_t, int, const struct itimerspec*, struct itimerspec*) {
    errno = ENOSYS;
    return -1;
}
int timer_getoverrun(timer_t) {
    errno = ENOSYS;
    return -1;
}
int timer_delete(timer_t) {
    errno = ENOSYS;
    return -1;
}

}
