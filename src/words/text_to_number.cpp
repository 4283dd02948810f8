// Reading a number from text, for "tonum".
//
// The whole text must be one number; anything left over (white space
// included) rejects it, and so does the empty text. The forms, after an
// optional "-" or "+":
//
//   decimal        1_000   12.5   2.5E-1   1e-+-2   (a digit first; "_"
//                  ignored among the digits of every part, each part
//                  needing one digit at least; any run of signs
//                  after "e", negative if it holds a "-")
//   leading point  .5   .25e1
//   based          0t17 0o17 (octal)  0x1f  0b101  0d19  0(3)12 (bases 2..16)
//   octal bytes    0ob101102  0tb101  0(8)b101: groups of three octal
//                  digits 000..377, one byte each, no "_"
//   hexadecimal    #FF  #1_0
//
// A decimal number, fraction and exponent included, is the double nearest
// to its exact value. Based and "#" integers are built digit by digit as
// value * base + digit in double arithmetic. The sign comes last.
#include <string>

#include "values/decimal.hpp"
#include "words/conversions.hpp"

namespace zarvex {

namespace {

constexpr int64_t EXPONENT_LIMIT = 1000000000;  // exponent digits beyond it change no double

int digitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 99;
}

bool isDecimal(char c) { return c >= '0' && c <= '9'; }

// The marks that make a leading "0" the start of a based integer.
bool isBaseMark(char c) { return c == 't' || c == 'o' || c == 'x' || c == 'b' || c == 'd' || c == '('; }

class Reader {
public:
    explicit Reader(const std::string& t) : text(t) {}

    bool atEnd() const { return i == text.size(); }
    char peek(size_t ahead = 0) const { return i + ahead < text.size() ? text[i + ahead] : '\0'; }

    // Digits of the base, "_" among them ignored: at least one digit.
    bool digits(int base, double& value) {
        bool any = false;
        for (; !atEnd(); ++i) {
            char c = text[i];
            if (c == '_') continue;
            int d = digitValue(c);
            if (d >= base) break;
            value = value * base + d;
            any = true;
        }
        return any;
    }

    // Decimal digits, "_" among them ignored: at least one digit.
    bool decimalDigits(std::string& out) {
        bool any = false;
        for (; !atEnd(); ++i) {
            char c = text[i];
            if (c == '_') continue;
            if (!isDecimal(c)) break;
            out += c;
            any = true;
        }
        return any;
    }

    // "e" or "E" already taken: signs, then decimal digits with "_".
    bool exponent(int64_t& e) {
        bool negative = false;
        while (peek() == '+' || peek() == '-') negative |= text[i++] == '-';
        e = 0;
        bool any = false;
        for (; !atEnd() && (isDecimal(text[i]) || text[i] == '_'); ++i) {
            if (text[i] == '_') continue;
            if (e < EXPONENT_LIMIT) e = e * 10 + (text[i] - '0');
            any = true;
        }
        if (negative) e = -e;
        return any;
    }

    // An optional fraction and exponent after the integer part (read into
    // whole). The "." or "e" must be followed by something: "1." and "1e"
    // are no numbers.
    bool fractionAndExponent(const std::string& whole, double& value) {
        std::string fraction;
        int64_t e = 0;
        if (peek() == '.') {
            ++i;
            if (!decimalDigits(fraction)) return false;
        }
        if (peek() == 'e' || peek() == 'E') {
            ++i;
            if (!exponent(e)) return false;
        }
        value = decimalValue(whole, fraction, e);
        return true;
    }

    // Groups of three octal digits, the first 0..3; one byte each.
    bool octalBytes(double& value) {
        bool any = false;
        while (!atEnd()) {
            char a = peek(), b = peek(1), c = peek(2);
            if (!(a >= '0' && a <= '3') || !(b >= '0' && b <= '7') || !(c >= '0' && c <= '7')) return false;
            value = value * 256 + ((a - '0') * 64 + (b - '0') * 8 + (c - '0'));
            i += 3;
            any = true;
        }
        return any;
    }

    // "0" and a base mark already seen at i: the mark, then the digits.
    bool based(double& value) {
        ++i;  // the "0"
        int base;
        switch (text[i++]) {
            case 't':
            case 'o': base = 8; break;
            case 'x': base = 16; break;
            case 'b': base = 2; break;
            case 'd': base = 10; break;
            default: {  // "(" base ")"
                base = 0;
                bool any = false;
                while (isDecimal(peek()) && base <= 16) {
                    base = base * 10 + (text[i++] - '0');
                    any = true;
                }
                if (!any || base < 2 || base > 16 || peek() != ')') return false;
                ++i;
            }
        }
        if (base == 8 && peek() == 'b') {
            ++i;
            return octalBytes(value);
        }
        return digits(base, value);
    }

    bool number(double& value) {
        value = 0;
        char c = peek();
        if (c == '0' && isBaseMark(peek(1))) return based(value);
        if (isDecimal(c)) {
            std::string whole;
            decimalDigits(whole);
            return fractionAndExponent(whole, value);
        }
        if (c == '.' && isDecimal(peek(1))) return fractionAndExponent(std::string(), value);
        if (c == '#') {
            ++i;
            return digits(16, value);
        }
        return false;
    }

    const std::string& text;
    size_t i = 0;
};

}  // namespace

std::optional<Value> textToNumber(const std::string& text) {
    Reader r(text);
    bool negative = false;
    if (r.peek() == '-' || r.peek() == '+') negative = text[r.i++] == '-';
    double value;
    if (!r.number(value) || !r.atEnd()) return std::nullopt;
    return Value::number(negative ? -value : value);
}

}  // namespace zarvex
