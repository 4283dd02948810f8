// write(), read() and open() as the platform's files make them: through the test
// seam's hook when one is installed (platform.hpp), straight otherwise;
// and the end of the process.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/platform.hpp"

namespace zarvex::platform {

inline ssize_t sysWrite(int fd, const void* bytes, size_t n) {
    if (faultHook) [[unlikely]] {
        int e = faultHook(SystemCall::Write, fd);
        if (e == SHORT_WRITE && n > 1) n /= 2;
        else if (e > 0) {
            errno = e;
            return -1;
        }
    }
    return ::write(fd, bytes, n);
}

inline ssize_t sysRead(int fd, void* into, size_t n) {
    if (faultHook) [[unlikely]] {
        if (int e = faultHook(SystemCall::Read, fd); e > 0) {
            errno = e;
            return -1;
        }
    }
    return ::read(fd, into, n);
}

inline int sysOpen(const char* path, int flags, mode_t mode = 0) {
    if (faultHook) [[unlikely]] {
        if (int e = faultHook(SystemCall::Open, -1); e > 0) {
            errno = e;
            return -1;
        }
    }
    return ::open(path, flags, mode);
}

// sysWrite() until all n bytes are written; false at the first error
// other than EINTR (or a write that takes nothing). Async-signal-safe.
inline bool writeWhole(int fd, const char* bytes, size_t n) {
    while (n > 0) {
        ssize_t w = sysWrite(fd, bytes, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        bytes += w;
        n -= size_t(w);
    }
    return true;
}

// _exit(status), after the leak check in a sanitizer build.
[[noreturn]] void endProcess(int status);

}  // namespace zarvex::platform
