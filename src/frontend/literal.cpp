// The literal reader: numbers (decimal, fraction, exponent, "#" hex),
// strings with escapes, characters and lists, read from the start of a
// token. Whatever follows a complete literal is ignored.
#include <string_view>
#include <vector>

#include "frontend/frontend.hpp"
#include "values/decimal.hpp"

namespace zarvex {

namespace {

struct Reader {
    const char* p;
    const char* end;
    bool at(char c) const { return p < end && *p == c; }
    bool digit() const { return p < end && *p >= '0' && *p <= '9'; }
};

// Exponent digits beyond this change no double.
constexpr int64_t EXPONENT_LIMIT = 1'000'000'000;

bool readNumber(Reader& r, Value& out) {
    bool negative = false;
    if (r.at('-')) {
        negative = true;
        ++r.p;
        if (r.at('-')) return false;
    } else if (r.at('+')) {
        ++r.p;
    }
    double sign = negative ? -1.0 : 1.0;
    if (r.at('#')) {
        ++r.p;
        double v = 0;
        int count = 0;
        while (r.p < r.end) {
            char c = *r.p;
            int d;
            if (c >= '0' && c <= '9') d = c - '0';
            else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
            else break;
            v = v * 16 + d;
            ++count;
            ++r.p;
        }
        if (count == 0) return false;
        out = Value::number(sign * v);
        return true;
    }
    const char* wholeStart = r.p;
    while (r.digit()) ++r.p;
    std::string_view whole(wholeStart, size_t(r.p - wholeStart));
    std::string_view fraction;
    if (r.at('.')) {
        const char* fractionStart = ++r.p;
        while (r.digit()) ++r.p;
        fraction = std::string_view(fractionStart, size_t(r.p - fractionStart));
    }
    if (whole.empty() && fraction.empty()) return false;
    int64_t x = 0;
    if (r.at('e') || r.at('E')) {
        ++r.p;
        bool negExp = false;
        if (r.at('+')) ++r.p;
        else if (r.at('-')) {
            negExp = true;
            ++r.p;
        }
        if (!r.digit()) return false;
        while (r.digit()) {
            if (x < EXPONENT_LIMIT) x = x * 10 + (*r.p - '0');
            ++r.p;
        }
        if (negExp) x = -x;
    }
    double value = decimalValue(whole, fraction, x);
    out = Value::number(negative ? -value : value);
    return true;
}

// The byte an escape stands for, or -1 for a bad escape.
int escapeByte(char c) {
    switch (c) {
        case 'n': return '\n';
        case 't': return '\t';
        case 'r': return '\r';
        case '\\': return '\\';
        case '"': return '"';
        case '\'': return '\'';
        default: return -1;
    }
}

bool readString(Reader& r, Value& out) {
    ++r.p;  // opening quote
    std::string bytes;
    while (r.p < r.end) {
        char c = *r.p++;
        if (c == '"') {
            out = Value::str(std::move(bytes));
            return true;
        }
        if (c == '\n') return false;
        if (c == '\\') {
            if (r.p == r.end) return false;
            int e = escapeByte(*r.p++);
            if (e < 0) return false;
            bytes += char(e);
        } else {
            bytes += c;
        }
    }
    return false;
}

bool readChar(Reader& r, Value& out) {
    ++r.p;  // opening quote
    if (r.p >= r.end) return false;
    int code;
    if (*r.p == '\\') {
        ++r.p;
        if (r.p >= r.end) return false;
        code = escapeByte(*r.p++);
        if (code < 0) return false;
    } else {
        code = (unsigned char)*r.p++;
    }
    if (!r.at('\'')) return false;
    ++r.p;
    out = Value::integer(code);
    return true;
}

bool readAtom(Reader& r, Value& out) {
    if (r.p >= r.end) return false;
    char c = *r.p;
    if ((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == '#') return readNumber(r, out);
    if (c == '"') return readString(r, out);
    if (c == '\'') return readChar(r, out);
    return false;
}

// A literal, lists included. Lists are read with a stack of open lists of
// our own, so nesting depth is bounded by memory, not by the C++ stack.
bool readValue(Reader& r, Value& out) {
    std::vector<std::vector<Value>> open;
    for (;;) {
        Value v;
        if (r.at('{')) {
            ++r.p;
            if (!r.at('}')) {
                open.emplace_back();
                continue;
            }
            ++r.p;
            v = Value::list();
        } else if (!readAtom(r, v)) {
            return false;
        }
        // A complete element: close every list it completes.
        for (;;) {
            if (open.empty()) {
                out = std::move(v);
                return true;
            }
            open.back().push_back(std::move(v));
            if (r.at(',')) {
                ++r.p;
                break;  // the next element follows
            }
            if (!r.at('}')) return false;
            ++r.p;
            v = Value::list(std::move(open.back()));
            open.pop_back();
        }
    }
}

}  // namespace

std::optional<Value> readLiteral(const std::string& token) {
    Reader r{token.data(), token.data() + token.size()};
    Value v;
    if (!readValue(r, v)) return std::nullopt;
    return v;
}

}  // namespace zarvex
