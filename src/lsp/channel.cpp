#include "lsp/channel.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zarvex::lsp {

namespace {

// No message is larger than this (a program of a few hundred megabytes).
constexpr size_t LARGEST = size_t(1) << 30;
const char LENGTH_FIELD[] = "content-length:";

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool startsFolded(const std::string& s, size_t at, const char* prefix) {
    for (size_t k = 0; prefix[k]; ++k)
        if (at + k >= s.size() || lower(s[at + k]) != prefix[k]) return false;
    return true;
}

bool nameByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// Whether the bytes from `from` start a header line (a field name, then
// ':'): 1 yes, 0 not yet known, -1 no.
int headerStart(const std::string& s, size_t from) {
    for (size_t k = from; k < s.size(); ++k) {
        if (s[k] == ':') return k > from ? 1 : -1;
        if (!nameByte(s[k])) return -1;
    }
    return 0;
}

}  // namespace

bool Channel::fill() {
    if (ended_) return false;
    if (pos_ > 0 && pos_ * 2 >= buf_.size()) {
        buf_.erase(0, pos_);
        pos_ = 0;
    }
    char chunk[1 << 16];
    for (;;) {
        ssize_t n = ::read(in_, chunk, sizeof chunk);
        if (n > 0) {
            buf_.append(chunk, size_t(n));
            return true;
        }
        if (n < 0 && errno == EINTR) continue;
        ended_ = true;
        return false;
    }
}

bool Channel::pending() {
    if (pos_ < buf_.size()) return true;
    if (ended_) return true;  // the end is news too
    pollfd p{in_, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
}

// Passes over bytes up to the next "Content-Length:"; false at the end.
bool Channel::skipToHeader() {
    const size_t field = sizeof LENGTH_FIELD - 1;
    for (;;) {
        for (size_t k = pos_; k + field <= buf_.size(); ++k) {
            if (startsFolded(buf_, k, LENGTH_FIELD)) {
                pos_ = k;
                skipping_ = false;
                return true;
            }
        }
        // Keep what may be the start of the field.
        if (buf_.size() - pos_ >= field) pos_ = buf_.size() - (field - 1);
        if (!fill()) return false;
    }
}

Channel::Read Channel::next(std::string& body, std::string& why) {
    if (skipping_ && !skipToHeader()) return Read::End;
    // The header: lines up to an empty one.
    size_t length = 0;
    bool sized = false;
    std::string broken;
    size_t line = pos_;
    for (;;) {
        bool first = line == pos_;
        size_t nl = buf_.find('\n', line);
        bool blank = line < buf_.size() && (buf_[line] == '\n' || buf_[line] == '\r');
        int start = blank ? 1 : headerStart(buf_, line);
        if (nl == std::string::npos && start >= 0) {
            size_t offset = line - pos_;
            if (!fill()) return Read::End;
            line = pos_ + offset;
            continue;
        }
        size_t end = start < 0 ? line : nl > line && buf_[nl - 1] == '\r' ? nl - 1 : nl;
        if (blank && end == line) {  // the empty line
            line = nl + 1;
            if (first) {  // a line end between two messages
                pos_ = line;
                continue;
            }
            break;
        }
        if (start < 0 || blank) {
            why = "missing Content-Length header: the bytes before the next header are passed over";
            skipping_ = true;
            ++pos_;
            return Read::Broken;
        }
        if (startsFolded(buf_, line, LENGTH_FIELD)) {
            size_t k = line + sizeof LENGTH_FIELD - 1;
            while (k < end && (buf_[k] == ' ' || buf_[k] == '\t')) ++k;
            size_t digits = k;
            length = 0;
            while (k < end && buf_[k] >= '0' && buf_[k] <= '9' && length <= LARGEST) length = length * 10 + size_t(buf_[k++] - '0');
            while (k < end && (buf_[k] == ' ' || buf_[k] == '\t')) ++k;
            sized = k == end && k > digits && length <= LARGEST;
            if (!sized) broken = "bad Content-Length header '" + buf_.substr(line, std::min<size_t>(end - line, 80)) + "'";
        }
        line = nl + 1;
    }
    pos_ = line;
    if (!sized) {
        why = broken.empty() ? "missing Content-Length header" : broken;
        skipping_ = true;
        return Read::Broken;
    }
    while (buf_.size() - pos_ < length) {
        if (!fill()) return Read::End;
    }
    body.assign(buf_, pos_, length);
    pos_ += length;
    return Read::Message;
}

bool Channel::send(const std::string& body) {
    std::string message = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    size_t done = 0;
    while (done < message.size()) {
        ssize_t n = ::write(out_, message.data() + done, message.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

}  // namespace zarvex::lsp
