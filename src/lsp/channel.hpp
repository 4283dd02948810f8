// The language server's messages on a pair of file descriptors: each a
// header ("Content-Length: N" and any other fields), an empty line, and N
// bytes of JSON.
#pragma once

#include <string>

namespace zarvex::lsp {

class Channel {
public:
    Channel(int in, int out) : in_(in), out_(out) {}

    enum class Read { Message, Broken, End };
    // The next message's body. Broken: the bytes at hand form no message
    // (why says what); they are passed over up to the next header, so the
    // next call goes on with the message after them. End: the input ended.
    Read next(std::string& body, std::string& why);
    // Whether input is waiting already.
    bool pending();
    // Writes one message; false when the output is closed.
    bool send(const std::string& body);

private:
    int in_, out_;
    std::string buf_;
    size_t pos_ = 0;
    bool ended_ = false;
    bool skipping_ = false;  // after a broken message: passing over bytes up to the next header

    bool fill();
    bool skipToHeader();
};

}  // namespace zarvex::lsp
