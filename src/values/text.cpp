// The printed forms of values: top-level numbers, the list form of floats,
// list text with its brace-to-bracket replacement, and the message form.
#include "values/text.hpp"

#include "values/work_stack.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace zarvex {

namespace {

void appendInt(std::string& out, int64_t v) {
    char buf[24];
    char* end = std::to_chars(buf, buf + sizeof buf, v).ptr;
    out.append(buf, size_t(end - buf));
}

// Drops trailing zeros of a fraction, and the point when nothing follows it.
void trimFraction(std::string& s, size_t from) {
    size_t dot = s.find('.', from);
    if (dot == std::string::npos) return;
    size_t end = s.size();
    while (end > dot + 1 && s[end - 1] == '0') --end;
    if (end == dot + 1) end = dot;
    s.resize(end);
}

// The decimal exponent of a finite positive v before any rounding:
// 10^E <= v < 10^(E+1). Twenty digits are enough to never round across a
// power of ten.
int decimalExponent(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.20e", v);
    const char* e = std::strchr(buf, 'e');
    return std::atoi(e + 1);
}

bool appendSpecial(std::string& out, double v) {
    if (std::isnan(v)) {
        out += std::signbit(v) ? "-nan" : "nan";
        return true;
    }
    if (std::isinf(v)) {
        out += v < 0 ? "-inf" : "inf";
        return true;
    }
    return false;
}

}  // namespace

void appendFloatText(std::string& out, double v) {
    if (appendSpecial(out, v)) return;
    if (v < 0 || (v == 0 && std::signbit(v))) {
        out += '-';
        v = -v;
    }
    if (v == 0) {
        out += '0';
        return;
    }
    int e = decimalExponent(v);
    char buf[512];
    if (e >= -4 && e < 6) {
        std::snprintf(buf, sizeof buf, "%.*f", 5 - e, v);
        std::string s(buf);
        trimFraction(s, 0);
        out += s;
        return;
    }
    std::snprintf(buf, sizeof buf, "%.5e", v);  // d.ddddde[+-]xx, carry already applied
    std::string s(buf);
    size_t epos = s.find('e');
    std::string mant = s.substr(0, epos);
    trimFraction(mant, 0);
    int exp = std::atoi(s.c_str() + epos + 1);
    out += mant;
    out += 'e';
    out += exp < 0 ? '-' : '+';
    appendInt(out, exp < 0 ? -exp : exp);
}

void appendListFloatText(std::string& out, double v) {
    if (appendSpecial(out, v)) return;
    double mag = std::fabs(v);
    int decimals = 15;
    if (mag != 0 && mag < 0.1) decimals = 14 - decimalExponent(mag);
    std::string s;
    s.resize(400 + decimals);
    int n = std::snprintf(s.data(), s.size(), "%.*f", decimals, v);
    s.resize(n);
    trimFraction(s, 0);
    out += s;
}

void appendNumberText(std::string& out, const Value& n) {
    if (n.isInt()) appendInt(out, n.i);
    else appendFloatText(out, n.d);
}

namespace {

// Appends the bytes p[0..n), but stops one byte past limit: whatever
// shortens the text later cuts there anyway, and a long value then never
// needs memory of its own size.
void appendBounded(std::string& out, const char* p, size_t n, size_t limit) {
    size_t room = out.size() > limit ? 0 : limit - out.size();
    out.append(p, n <= room ? n : room + 1);
}

void appendQuotedElement(std::string& out, const std::string& bytes, size_t limit) {
    out += '"';
    for (char c : bytes) {
        if (out.size() > limit) return;
        if (c == '\\') out += "\\\\";
        else if (c == '"') out += "\\\"";
        else out += c;
    }
    out += '"';
}

// The elements of a packed list of integers, without unpacking it.
void appendPackedElements(std::string& out, const Value& list, size_t limit) {
    bool first = true;
    for (int32_t v : list.packedInts()) {
        if (out.size() > limit) return;
        if (!first) out += ", ";
        first = false;
        appendInt(out, v);
    }
}

// The nested text of a list, built without recursion so that lists nested
// to any depth print. Braces become brackets at the end, also inside
// strings. Past limit bytes the text stops early (the crash log shortens
// long values).
void appendListText(std::string& out, const Value& top, size_t limit) {
    size_t start = out.size();
    struct Level { const std::vector<Value>* items; size_t next; };
    WorkStack<Level> levels;
    out += '{';
    if (top.isPackedList()) {
        appendPackedElements(out, top, limit);
        out += '}';
    } else {
        levels.push({&top.listItems(), 0});
    }
    while (!levels.empty() && out.size() <= limit) {
        Level& lv = levels.back();
        if (lv.next == lv.items->size()) {
            out += '}';
            levels.pop();
            continue;
        }
        const Value& e = (*lv.items)[lv.next];
        if (lv.next++ > 0) out += ", ";
        switch (e.kind) {
            case Kind::Int: appendInt(out, e.i); break;
            case Kind::Float: appendListFloatText(out, e.d); break;
            case Kind::Str: appendQuotedElement(out, e.strBytes(), limit); break;
            case Kind::List:
                out += '{';
                if (e.isPackedList()) {
                    appendPackedElements(out, e, limit);
                    out += '}';
                } else {
                    levels.push({&e.listItems(), 0});
                }
                break;
        }
    }
    for (size_t k = start; k < out.size(); ++k) {
        if (out[k] == '{') out[k] = '[';
        else if (out[k] == '}') out[k] = ']';
    }
}

bool plainMessageString(const std::string& s) {
    for (unsigned char c : s)
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != 0 && c != 0x1B) return false;
    return true;
}

void appendStringLiteral(std::string& out, const std::string& s, size_t limit) {
    if (!plainMessageString(s)) {
        out += '{';
        for (size_t k = 0; k < s.size() && out.size() <= limit; ++k) {
            if (k) out += ',';
            appendInt(out, (unsigned char)s[k]);
        }
        out += '}';
        return;
    }
    out += '"';
    for (char c : s) {
        if (out.size() > limit) return;
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '"': out += "\\\""; break;
            case '\'': out += "\\'"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\0': out += "\\0"; break;
            case '\x1B': out += "\\e"; break;
            default: out += c;
        }
    }
    out += '"';
}

// The message form of any value, nested lists walked with a work stack.
void appendLiteralForm(std::string& out, const Value& top, size_t limit) {
    struct Level { const Value* list; size_t next; };
    WorkStack<Level> levels;
    Value scratch;
    const Value* v = &top;
    while (v) {
        if (v->isList()) {
            out += '{';
            levels.push({v, 0});
        } else if (v->isStr()) {
            appendStringLiteral(out, v->strBytes(), limit);
        } else {
            appendNumberText(out, *v);
        }
        v = nullptr;
        while (!levels.empty() && out.size() <= limit) {
            Level& lv = levels.back();
            if (lv.next == lv.list->seqLength()) {
                out += '}';
                levels.pop();
                continue;
            }
            if (lv.next > 0) out += ',';
            v = &seqElement(*lv.list, lv.next++, scratch);
            break;
        }
    }
}

}  // namespace

void appendValueText(std::string& out, const Value& v, bool formated, size_t limit) {
    switch (v.kind) {
        case Kind::Int:
        case Kind::Float:
            appendNumberText(out, v);
            break;
        case Kind::Str:
            if (formated) out += '"';
            appendBounded(out, v.strBytes().data(), v.strBytes().size(), limit);
            if (formated && out.size() <= limit) out += '"';
            break;
        case Kind::List:
            appendListText(out, v, limit);
            break;
    }
}

std::string literalForm(const Value& v, size_t limit) {
    std::string out;
    appendLiteralForm(out, v, limit);
    return out;
}

}  // namespace zarvex
