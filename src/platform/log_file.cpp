// The crash log. It is written to a new file beside it, named
// ".NAME.PID.N", and renamed over NAME once it is complete: a reader, and
// another failing run in the same folder, sees a whole log or the one
// before, never a mix of two nor a log cut short. The new file is created
// with O_EXCL (never through a link); NAME is replaced only while it is a
// regular file or absent, so a link, a folder, a FIFO or a device there
// means no log, as it always did.
//
// Paths are kept in fixed buffers: the failure path may run out of memory.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/platform.hpp"
#include "platform/system_calls.hpp"

namespace zarvex::platform {

namespace {

int reservedFd = -1;
char logPath[1024];
char tempPath[1100];
unsigned tempCount = 0;

// Whether path may be replaced by the log: absent, or a regular file.
bool replaceable(const char* path) {
    struct stat st;
    if (::lstat(path, &st) != 0) return errno == ENOENT;
    return S_ISREG(st.st_mode);
}

// ".NAME.PID.N" in the folder of logPath.
bool nameTemporary() {
    const char* slash = std::strrchr(logPath, '/');
    int folder = slash ? int(slash - logPath + 1) : 0;
    int n = std::snprintf(tempPath, sizeof tempPath, "%.*s.%s.%ld.%u", folder, logPath, logPath + folder,
                          long(::getpid()), tempCount++);
    return n > 0 && size_t(n) < sizeof tempPath;
}

}  // namespace

void reserveDescriptor() {
    if (reservedFd < 0) reservedFd = sysOpen("/dev/null", O_RDONLY | O_CLOEXEC);
}

int openLogFile(const char* path) {
    if (reservedFd >= 0) {
        ::close(reservedFd);
        reservedFd = -1;
    }
    int fd = -1;
    if (std::strlen(path) < sizeof logPath && replaceable(path)) {
        std::strcpy(logPath, path);
        for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
            if (!nameTemporary()) break;
            fd = sysOpen(tempPath, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0644);
            if (fd < 0 && errno != EEXIST && errno != EINTR) break;
        }
    }
    if (fd < 0) reserveDescriptor();
    return fd;
}

bool writeLogFile(int fd, const char* bytes, size_t n) {
    while (n > 0) {
        ssize_t w = sysWrite(fd, bytes, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        bytes += w;
        n -= size_t(w);
    }
    return true;
}

void closeLogFile(int fd, bool complete) {
    complete = (::close(fd) == 0 || errno == EINTR) && complete;
    if (!complete || !replaceable(logPath) || ::rename(tempPath, logPath) != 0) ::unlink(tempPath);
    reserveDescriptor();
}

}  // namespace zarvex::platform
