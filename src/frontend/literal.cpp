// The literal reader: numbers (decimal, fraction, exponent, "#" hex),
// strings with escapes, characters and lists, read from the start of a
// token. Whatever follows a complete literal is ignored.
#include <cmath>
#include <vector>

#include "frontend/frontend.hpp"

namespace zarvex {

namespace {

struct Reader {
    const char* p;
    const char* end;
    bool at(char c) const { return p < end && *p == c; }
    bool digit() const { return p < end && *p >= '0' && *p <= '9'; }
};

double powerOfTen(int x) {
    static const double exact[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (x >= 0 && x <= 22) return exact[x];
    return std::pow(10.0, x);
}

// value * 10^x, with the rule for exponents above 308: multiply by 10^308,
// then by 10 once per unit above it, the exponent capped at 1000.
double applyExponent(double value, int x) {
    if (x > 308) {
        value *= 1e308;
        if (x > 1000) x = 1000;
        for (int k = 308; k < x; ++k) value *= 10;
        return value;
    }
    if (x < 0 && x >= -308) return value / powerOfTen(-x);
    return value * powerOfTen(x);
}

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
    double whole = 0;
    int digits = 0;
    while (r.digit()) {
        whole = whole * 10 + (*r.p - '0');
        ++digits;
        ++r.p;
    }
    double value = whole;
    if (r.at('.')) {
        ++r.p;
        double fraction = 0;
        int count = 0;
        while (r.digit()) {
            fraction = fraction * 10 + (*r.p - '0');
            ++count;
            ++r.p;
        }
        digits += count;
        if (count > 0) value = whole + fraction / powerOfTen(count);
    }
    if (digits == 0) return false;
    value *= sign;
    if (r.at('e') || r.at('E')) {
        ++r.p;
        bool negExp = false;
        if (r.at('+')) ++r.p;
        else if (r.at('-')) {
            negExp = true;
            ++r.p;
        }
        if (!r.digit()) return false;
        int x = 0;
        while (r.digit()) {
            if (x < 100000) x = x * 10 + (*r.p - '0');
            ++r.p;
        }
        value = applyExponent(value, negExp ? -x : x);
    }
    out = Value::number(value);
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
