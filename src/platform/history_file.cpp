// The history file: plain lines, opened non-blocking and used only when
// fstat() says it is a regular file.
#include "platform/history_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/system_calls.hpp"

namespace zarvex::platform {

namespace {

// A descriptor for path when it names a regular file (created when flags
// ask for it), else -1.
int openRegular(const char* path, int flags) {
    int fd;
    do fd = sysOpen(path, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::string readAll(int fd) {
    std::string text;
    char block[1 << 14];
    for (;;) {
        ssize_t r = ::read(fd, block, sizeof block);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return text;
        text.append(block, size_t(r));
    }
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The entries the file holds as far as this session knows (another
// session may add more): the file is cut back to what it keeps once this
// passes a tenth more, so that most entries cost one write.
size_t entriesInFile = 0;

}  // namespace

std::vector<std::string> readHistoryFile(const char* path) {
    int fd = openRegular(path, O_RDONLY);
    if (fd < 0) return {};
    std::vector<std::string> lines = linesOf(readAll(fd));
    ::close(fd);
    entriesInFile = lines.size();
    return lines;
}

void appendHistoryFile(const char* path, const std::string& entry, size_t kept) {
    int fd = openRegular(path, O_RDWR | O_CREAT);
    if (fd < 0) return;
    std::string line = entry;
    for (char& c : line)
        if (c == '\n') c = ' ';  // one entry, one line
    line += '\n';
    bool added = ::lseek(fd, 0, SEEK_END) >= 0 && writeWhole(fd, line.data(), line.size());
    if (added && ++entriesInFile > kept + kept / 10 && ::lseek(fd, 0, SEEK_SET) == 0) {
        // Rewritten in place: a link to the file stays a link.
        std::vector<std::string> lines = linesOf(readAll(fd));
        entriesInFile = lines.size();
        if (lines.size() > kept) {
            std::string text;
            for (size_t k = lines.size() - kept; k < lines.size(); ++k) text += lines[k] + '\n';
            if (::lseek(fd, 0, SEEK_SET) == 0 && writeWhole(fd, text.data(), text.size()) && ::ftruncate(fd, off_t(text.size())) == 0)
                entriesInFile = kept;
        }
    }
    ::close(fd);
}

}  // namespace zarvex::platform
