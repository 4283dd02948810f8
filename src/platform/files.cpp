// The program's open files: POSIX descriptors with buffers of our own.
//
// A write the system refuses (a full disk, the file-size limit, an I/O
// error; a short write is retried and then fails too) is never dropped in
// silence: its errno stays in the handle until the file words collect it
// and end the run through the failure path, or, at the end of the run,
// closeAllFiles() says so on standard error. The bytes written before
// stay in the file; the rest of that buffer is given up.
//
// Every handle ever made stays on one list (a closed one is reused by the
// next open), so the end of the run can find pending output wherever it
// ends. The fields the signal path reads (descriptor, fill level, how much
// of the buffer is already written, dirty flag) are lock-free atomics,
// written only after the data they describe: a signal that cuts into a
// write-out finds exactly the bytes not yet written, none lost and none
// written twice.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/platform.hpp"
#include "platform/system_calls.hpp"

namespace zarvex::platform {

struct FileHandle {
    std::atomic<int> fd{-1};  // -1: closed, free for the next open
    // The buffer holds either output not yet written (dirty) or input read
    // ahead (bytes pos..fill not yet taken).
    std::atomic<bool> dirty{false};
    std::atomic<size_t> fill{0};
    std::atomic<size_t> written{0};  // output bytes 0..written already in the file
    size_t pos = 0;
    int error = 0;      // errno of a failed write not yet collected
    int readError = 0;  // errno of a failed read not yet collected
    std::string path;
    FileHandle* next = nullptr;
    char buffer[FILE_BUFFER_SIZE];
};

namespace {

std::atomic<FileHandle*> allHandles{nullptr};
uint64_t closeAllCount = 0;

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<size_t>::is_always_lock_free &&
                  std::atomic<bool>::is_always_lock_free && std::atomic<FileHandle*>::is_always_lock_free,
              "the signal path needs lock-free atomics");

// write() until everything is out; gives up on an error other than EINTR.
// Async-signal-safe.
void writeAll(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t w = sysWrite(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return;
        }
        p += w;
        n -= size_t(w);
    }
}

// Writes out pending output, moving `written` along after every write()
// so that the signal path takes over where this stops. Gives up on an
// error other than EINTR, keeping it in the handle; false then.
bool writeOut(FileHandle* f) {
    bool ok = true;
    if (f->dirty.load()) {
        int fd = f->fd.load();
        size_t n = f->fill.load();
        for (size_t done = f->written.load(); done < n;) {
            ssize_t w = sysWrite(fd, f->buffer + done, n - done);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                if (f->error == 0) f->error = w < 0 ? errno : EIO;
                ok = false;
                break;
            }
            done += size_t(w);
            f->written.store(done);
        }
    }
    f->dirty.store(false);  // first: from here the signal path writes nothing
    f->fill.store(0);
    f->written.store(0);
    f->pos = 0;
    return ok;
}

// Turns a buffer of read-ahead input into an empty output buffer: the
// file position goes back to the first byte not yet taken.
void startWriting(FileHandle* f) {
    if (f->dirty.load()) return;
    size_t unread = f->fill.load() - f->pos;
    if (unread > 0) ::lseek(f->fd.load(), -off_t(unread), SEEK_CUR);
    f->fill.store(0);
    f->pos = 0;
}

FileHandle* freeHandle() {
    for (FileHandle* f = allHandles.load(); f; f = f->next)
        if (f->fd.load() < 0) return f;
    FileHandle* f = new FileHandle;
    f->next = allHandles.load();
    allHandles.store(f);
    return f;
}

}  // namespace

FileHandle* openFile(const std::string& path, FileMode mode) {
    if (path.find('\0') != std::string::npos) {
        errno = EINVAL;
        return nullptr;
    }
    int flags = O_CLOEXEC;
    switch (mode) {
        case FileMode::Read: flags |= O_RDONLY; break;
        case FileMode::Write: flags |= O_WRONLY | O_CREAT | O_TRUNC; break;
        case FileMode::Append: flags |= O_WRONLY | O_CREAT | O_APPEND; break;
        case FileMode::Update: flags |= O_RDWR; break;
    }
    int fd;
    do fd = sysOpen(path.c_str(), flags, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return nullptr;
    struct stat st;
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        int error = S_ISDIR(st.st_mode) ? EISDIR : errno;
        ::close(fd);
        errno = error;
        return nullptr;
    }
    FileHandle* f = freeHandle();
    f->dirty.store(false);
    f->fill.store(0);
    f->written.store(0);
    f->pos = 0;
    f->error = 0;
    f->readError = 0;
    f->path = path;
    f->fd.store(fd);  // last: from here on the signal path sees the file
    return f;
}

void writeFile(FileHandle* f, const char* bytes, size_t n) {
    startWriting(f);
    while (n > 0) {
        size_t fill = f->fill.load();
        size_t take = FILE_BUFFER_SIZE - fill;
        if (take > n) take = n;
        std::memcpy(f->buffer + fill, bytes, take);
        f->dirty.store(true);
        f->fill.store(fill + take);
        bytes += take;
        n -= take;
        if (fill + take == FILE_BUFFER_SIZE && !writeOut(f)) return;
    }
}

bool readFileLine(FileHandle* f, std::string& line) {
    if (f->dirty.load()) writeOut(f);
    bool got = false;
    for (;;) {
        size_t fill = f->fill.load();
        if (f->pos == fill) {
            ssize_t r;
            do r = sysRead(f->fd.load(), f->buffer, FILE_BUFFER_SIZE);
            while (r < 0 && errno == EINTR);
            if (r < 0) f->readError = errno;
            f->pos = 0;
            f->fill.store(r > 0 ? size_t(r) : 0);
            if (r <= 0) return got;
            fill = size_t(r);
        }
        const char* start = f->buffer + f->pos;
        const char* lf = static_cast<const char*>(std::memchr(start, '\n', fill - f->pos));
        size_t take = lf ? size_t(lf - start) + 1 : fill - f->pos;
        line.append(start, take);
        f->pos += take;
        got = true;
        if (lf) return true;
    }
}

int takeReadError(FileHandle* f) {
    int e = f->readError;
    f->readError = 0;
    return e;
}

int takeWriteError(FileHandle* f) {
    int e = f->error;
    f->error = 0;
    return e;
}

const std::string& filePath(const FileHandle* f) { return f->path; }

int closeFile(FileHandle* f) {
    writeOut(f);
    int fd = f->fd.exchange(-1);
    // close() reports the errors of writes a file system deferred (NFS).
    if (fd >= 0 && ::close(fd) != 0 && errno != EINTR && f->error == 0) f->error = errno;
    return takeWriteError(f);
}

bool closeAllFiles() {
    bool ok = true;
    for (FileHandle* f = allHandles.load(); f; f = f->next) {
        if (f->fd.load() < 0) continue;
        if (int e = closeFile(f)) {
            // No allocation: this runs also when memory ran out.
            const char* parts[] = {"zarvex: cannot write ", f->path.c_str(), ": ", std::strerror(e), "\n"};
            for (const char* part : parts) err(part, std::strlen(part));
            ok = false;
        }
    }
    ++closeAllCount;
    return ok;
}

uint64_t allFilesClosedCount() { return closeAllCount; }

// Only atomics, write() and close(): safe inside a signal handler.
void emergencyCloseFiles() {
    for (FileHandle* f = allHandles.load(); f; f = f->next) {
        int fd = f->fd.exchange(-1);
        if (fd < 0) continue;
        size_t n = f->fill.load(), done = f->written.load();
        if (f->dirty.load() && done < n) writeAll(fd, f->buffer + done, n - done);
        ::close(fd);
    }
}

}  // namespace zarvex::platform
