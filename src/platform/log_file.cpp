// The crash log, and the other files the interpreter writes of its own
// (the profiler's samples). Each is written to a new file beside it, named
// ".NAME.PID.N", and renamed over NAME once it is complete: a reader, and
// another run writing the same file in the same folder, sees a whole file
// or the one before, never a mix of two nor a file cut short. The new file
// is created with O_EXCL (never through a link); NAME is replaced only
// while it is a regular file or absent, so a link, a folder, a FIFO or a
// device there means no file, as it always did.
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
// A file being written: its descriptor (-1: the slot is free), its path and
// the new file's.
struct Pending {
    int fd = -1;
    char path[1024];
    char temp[1100];
};
Pending pending[2];
unsigned tempCount = 0;
int openError = 0;  // errno of the last open or close that failed; 0: not a regular file
bool lostWrite = false;

// Whether path may be replaced: absent, or a regular file.
bool replaceable(const char* path) {
    struct stat st;
    if (::lstat(path, &st) != 0) {
        openError = errno;
        return errno == ENOENT;
    }
    openError = S_ISLNK(st.st_mode) ? ELOOP : S_ISDIR(st.st_mode) ? EISDIR : 0;
    return S_ISREG(st.st_mode);
}

// ".NAME.PID.N" in the folder of p.path.
bool nameTemporary(Pending& p) {
    const char* slash = std::strrchr(p.path, '/');
    int folder = slash ? int(slash - p.path + 1) : 0;
    int n = std::snprintf(p.temp, sizeof p.temp, "%.*s.%s.%ld.%u", folder, p.path, p.path + folder,
                          long(::getpid()), tempCount++);
    return n > 0 && size_t(n) < sizeof p.temp;
}

Pending* pendingOf(int fd) {
    for (Pending& p : pending)
        if (p.fd == fd) return &p;
    return nullptr;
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
    Pending* p = pendingOf(-1);
    int fd = -1;
    openError = ENAMETOOLONG;
    if (p && std::strlen(path) < sizeof p->path && replaceable(path)) {
        std::strcpy(p->path, path);
        for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
            if (!nameTemporary(*p)) break;
            fd = sysOpen(p->temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0644);
            if (fd < 0 && errno != EEXIST && errno != EINTR) break;
        }
        if (fd < 0) openError = errno;
        else p->fd = fd;
    }
    if (fd < 0) reserveDescriptor();
    return fd;
}

const char* logFileError() { return openError ? std::strerror(openError) : "not a regular file"; }

bool writeLogFile(int fd, const char* bytes, size_t n) { return writeWhole(fd, bytes, n); }

bool closeLogFile(int fd, bool complete) {
    Pending* p = pendingOf(fd);
    if (::close(fd) != 0 && errno != EINTR && complete) {
        openError = errno;
        complete = false;
    }
    if (p) {
        if (complete && !replaceable(p->path)) {
            complete = false;
        } else if (complete && ::rename(p->temp, p->path) != 0) {
            openError = errno;
            complete = false;
        }
        if (!complete) ::unlink(p->temp);
        p->fd = -1;
    }
    reserveDescriptor();
    return complete;
}

void noteLostWrite() { lostWrite = true; }
bool writeWasLost() { return lostWrite; }

}  // namespace zarvex::platform
