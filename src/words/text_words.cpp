// The text words: "split", "trim", "subst", "find", "upper" and "lower".
// They work on strings and, element by element, on lists of codes.
#include <string>
#include <utility>
#include <vector>

#include "values/fold.hpp"
#include "core/stack.hpp"
#include "words/lists_strings.hpp"
#include "words/sequence_ops.hpp"
#include "words/text_search.hpp"

namespace zarvex {

namespace {

bool isSpaceCode(const Value& e) { return e.isInt() && e.i == 32; }

bool isBlankCode(int c) { return c == 32 || c == 9 || c == 13 || c == 10; }
bool isBlankCode(const Value& e) { return e.isInt() && isBlankCode(e.i); }

// The space-separated pieces of a string, empty pieces dropped.
std::vector<Value> stringPieces(const std::string& b) {
    std::vector<Value> pieces;
    size_t k = 0;
    const size_t n = b.size();
    while (k < n) {
        while (k < n && b[k] == ' ') ++k;
        size_t start = k;
        while (k < n && b[k] != ' ') ++k;
        if (k > start) pieces.push_back(Value::str(b.substr(start, k - start)));
    }
    return pieces;
}

// The same for a list: pieces are lists of the elements between the 32s.
std::vector<Value> listPieces(const std::vector<Value>& items) {
    std::vector<Value> pieces;
    size_t k = 0;
    const size_t n = items.size();
    while (k < n) {
        while (k < n && isSpaceCode(items[k])) ++k;
        size_t start = k;
        while (k < n && !isSpaceCode(items[k])) ++k;
        if (k > start)
            pieces.push_back(Value::list(std::vector<Value>(items.begin() + std::ptrdiff_t(start),
                                                            items.begin() + std::ptrdiff_t(k))));
    }
    return pieces;
}

// The bytes that a sequence used as a search pattern stands for; false when
// one of its elements is no character code (it can then match nothing).
bool patternBytes(const Value& x, std::string& out) {
    if (x.isStr()) {
        out = x.strBytes();
        return true;
    }
    for (const Value& e : x.listItems()) {
        if (!e.isByte()) return false;
        out += char(e.i);
    }
    return true;
}

// The 1-based position of x in s, 0 when absent (see "find").
int64_t findPosition(const Value& s, const Value& x) {
    if (s.isList()) {
        const std::vector<Value>& items = s.listItems();
        for (size_t k = 0; k < items.size(); ++k)
            if (valuesEqual(items[k], x)) return int64_t(k) + 1;
        return 0;
    }
    const std::string& text = s.strBytes();
    size_t at = std::string::npos;
    if (x.isNumber()) {
        if (x.isByte()) at = text.find(char(x.i));
    } else {
        std::string pattern;
        if (patternBytes(x, pattern)) at = TextSearch(pattern).find(text);
    }
    return at == std::string::npos ? 0 : int64_t(at) + 1;
}

using CaseMap = unsigned char (*)(unsigned char);

// Maps every code 1..255 in v through f, descending into nested strings and
// lists (with a work list, not recursion) and keeping every kind.
void mapCodes(Value& v, CaseMap f) {
    std::vector<Value*> work{&v};
    while (!work.empty()) {
        Value* p = work.back();
        work.pop_back();
        switch (p->kind) {
            case Kind::Int:
                if (p->i >= 1 && p->i <= 255) p->i = f((unsigned char)p->i);
                break;
            case Kind::Float:
                break;
            case Kind::Str: {
                const std::string& b = p->strBytes();
                size_t k = 0;
                while (k < b.size() && f((unsigned char)b[k]) == (unsigned char)b[k]) ++k;
                if (k == b.size()) break;  // nothing to change: no private copy
                std::string& w = p->mutStr();
                for (; k < w.size(); ++k) w[k] = char(f((unsigned char)w[k]));
                break;
            }
            case Kind::List:
                // The elements of this private list stay where they are while
                // the work list points at them.
                for (Value& e : p->mutList()) work.push_back(&e);
                break;
        }
    }
}

}  // namespace

// s -- l : the pieces between spaces, of the kind of s.
void mysplit() {
    Value& s = top();
    if (s.isNumber()) failTypeCheck("source", s);
    std::vector<Value> pieces = s.isStr() ? stringPieces(s.strBytes()) : listPieces(s.listItems());
    s = Value::list(std::move(pieces));
}

// s -- s' : spaces, tabs, carriage returns and line feeds removed at both
// ends; a number stays.
void mytrim() {
    Value& s = top();
    if (s.isNumber()) return;
    const size_t n = s.seqLength();
    size_t b = 0, e = n;
    if (s.isStr()) {
        const std::string& t = s.strBytes();
        while (b < e && isBlankCode((unsigned char)t[b])) ++b;
        while (e > b && isBlankCode((unsigned char)t[e - 1])) --e;
    } else {
        const std::vector<Value>& t = s.listItems();
        while (b < e && isBlankCode(t[b])) ++b;
        while (e > b && isBlankCode(t[e - 1])) --e;
    }
    eraseElements(s, e, n);
    eraseElements(s, 0, b);
}

// text old new -- text' : every occurrence of old replaced by new, from the
// start, without overlaps and without searching the inserted text.
void mysubst() {
    const Value& text = at(-3);
    const Value& old = at(-2);
    const Value& repl = at(-1);
    if (!text.isStr()) failTypeCheck("text", text);
    if (!old.isStr()) failTypeCheck("s", old);
    if (!repl.isStr()) failTypeCheck("r", repl);
    const std::string& t = text.strBytes();
    const std::string& o = old.strBytes();
    const std::string& r = repl.strBytes();
    const TextSearch search(o);
    size_t hit = search.find(t);
    if (hit != std::string::npos) {
        std::string out;
        size_t from = 0;
        while (hit != std::string::npos) {
            out.append(t, from, hit - from);
            out += r;
            from = hit + o.size();
            hit = search.find(t, from);
        }
        out.append(t, from, std::string::npos);
        Value result = Value::str(std::move(out));
        stack[stack.size() - 3] = std::move(result);
    }
    stack.pop_back();
    stack.pop_back();
}

// s x -- s i : the position of x in s, 0 when absent.
void myfind() {
    const Value& s = at(-2);
    const Value& x = at(-1);
    if (s.isNumber()) failTypeCheck("s", s);
    int64_t position = findPosition(s, x);
    top() = Value::number64(position);
}

// x -- x' : letters to upper case, in every nested string and list.
void myupper() { mapCodes(top(), upperByte); }

// x -- x' : letters to lower case.
void mylower() { mapCodes(top(), lowerByte); }

}  // namespace zarvex
