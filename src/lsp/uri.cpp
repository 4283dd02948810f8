/*
 * Converts between file: URIs and paths byte by byte: pathOfUri drops the scheme and host and
 * undoes percent escapes, uriOfPath writes them, so an absolute path survives the round trip.
 */
#include "lsp/uri.hpp"

namespace zarvex::lsp {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string pathOfUri(const std::string& uri) {
    const std::string scheme = "file://";
    if (uri.size() < scheme.size()) return "";
    for (size_t k = 0; k < scheme.size(); ++k)
        if ((uri[k] | (k < 4 ? 0x20 : 0)) != scheme[k]) return "";
    size_t slash = uri.find('/', scheme.size());  // after the host, usually empty
    if (slash == std::string::npos) return "";
    std::string path;
    for (size_t k = slash; k < uri.size(); ++k) {
        char c = uri[k];
        // Tested before decoding, so an escaped %3F stays in the path as a question mark.
        if (c == '?' || c == '#') break;
        // A malformed or cut-off escape, such as a final %4, is kept literally.
        if (c == '%' && k + 2 < uri.size() && hexValue(uri[k + 1]) >= 0 && hexValue(uri[k + 2]) >= 0) {
            path += char(hexValue(uri[k + 1]) * 16 + hexValue(uri[k + 2]));
            k += 2;
        } else {
            path += c;
        }
    }
    return path;
}

std::string uriOfPath(const std::string& path) {
    static const char hex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    // Unsigned, so bytes from 0x80 up still index hex within 0 to 15: 0xC3 becomes %C3.
    for (unsigned char c : path) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            uri += char(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri;
}

}  // namespace zarvex::lsp
