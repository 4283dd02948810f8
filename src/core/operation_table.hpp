// What the rows of core/operations.hpp say, as tables the code can read:
// each operation's name, documentation and fallback, and its pattern read
// into tokens (at compile time: a pattern that names no operation, or an
// alternative of another length, does not compile).
#pragma once

#include <cstdint>

#include "core/item.hpp"

namespace zarvex {

// A condition a pattern's token adds to its operation (see operations.hpp).
enum class OpCondition : uint8_t {
    None,
    Int,      // an integer literal
    PosInt,   // an integer literal above 0
    Num,      // a number literal
    Float,    // a number literal that is no integer
    Lit,      // a literal of one token
    Read,     // a variable read that is not the name of a store
    Linked,   // an "if" whose block the front end linked
    Var,      // the word "var"
    Slot,     // a structured "endfor" whose body begins with «var j»
    Dropped,  // ... with "drop"
    Added,    // ... with "+"
    ToList,   // the word "tolist"
    For,      // the word "for"
};

struct OpToken {
    Op alternatives[6] = {};
    uint8_t count = 0;  // of alternatives
    OpCondition condition = OpCondition::None;
};

// A pattern: its tokens and the number of items it stands for (0 for an
// operation an item gets on its own, which stands for 1).
struct OpPattern {
    OpToken tokens[6] = {};
    uint8_t count = 0;
    uint8_t items = 0;
};

struct OpRow {
    const char* name;  // the label without "op_": "lit_add"
    const char* pattern;
    Op fallback;
    const char* doc;
};

inline constexpr OpRow OpRows[OP_COUNT] = {
#define ZARVEX_OP_ROW(name, label, pattern, fallback, doc) {&(#label)[3], pattern, fallback, doc},
    ZARVEX_OPERATIONS(ZARVEX_OP_ROW)
#undef ZARVEX_OP_ROW
};

namespace detail {

constexpr bool sameText(const char* a, int n, const char* b) {
    for (int k = 0; k < n; ++k)
        if (b[k] != a[k]) return false;
    return b[n] == '\0';
}

[[noreturn]] inline void badPattern(const char*) { throw 0; }  // never at run time: the tables are constant

constexpr Op opNamed(const char* s, int n) {
    for (int k = 0; k < OP_COUNT; ++k)
        if (sameText(s, n, OpRows[k].name)) return Op(k);
    badPattern("a pattern names an operation that does not exist");
}

constexpr OpCondition conditionNamed(const char* s, int n) {
    struct Named {
        const char* name;
        OpCondition c;
    };
    constexpr Named names[] = {
        {"int", OpCondition::Int},       {"posint", OpCondition::PosInt}, {"num", OpCondition::Num},
        {"float", OpCondition::Float},   {"lit", OpCondition::Lit},       {"read", OpCondition::Read},
        {"linked", OpCondition::Linked}, {"var", OpCondition::Var},       {"slot", OpCondition::Slot},
        {"dropped", OpCondition::Dropped}, {"added", OpCondition::Added},
        {"tolist", OpCondition::ToList},   {"for", OpCondition::For},
    };
    for (const Named& c : names)
        if (sameText(s, n, c.name)) return c.c;
    badPattern("a pattern names a condition that does not exist");
}

constexpr OpPattern parsePattern(int op, int depth = 0);

// The items an operation stands for.
constexpr uint8_t itemsOf(Op op, int depth) {
    if (depth > OP_COUNT) badPattern("patterns that name each other in a circle");
    OpPattern p = parsePattern(op, depth + 1);
    return p.count == 0 ? 1 : p.items;
}

constexpr OpPattern parsePattern(int op, int depth) {
    OpPattern p;
    const char* s = OpRows[op].pattern;
    int k = 0;
    while (s[k] != '\0') {
        if (s[k] == ' ') {
            ++k;
            continue;
        }
        if (p.count == 6) badPattern("a pattern of more than six tokens");
        OpToken& t = p.tokens[p.count++];
        uint8_t length = 0;
        for (;;) {
            int start = k;
            while (s[k] != '\0' && s[k] != ' ' && s[k] != '|' && s[k] != ':') ++k;
            if (t.count == 6) badPattern("a token of more than six alternatives");
            Op alternative = opNamed(s + start, k - start);
            t.alternatives[t.count++] = alternative;
            uint8_t n = p.count == 1 ? 1 : itemsOf(alternative, depth);
            if (t.count > 1 && n != length) badPattern("alternatives of different lengths");
            length = n;
            if (s[k] != '|') break;
            ++k;
        }
        if (s[k] == ':') {
            int start = ++k;
            while (s[k] != '\0' && s[k] != ' ') ++k;
            t.condition = conditionNamed(s + start, k - start);
        }
        p.items = uint8_t(p.items + length);
    }
    return p;
}

struct AllPatterns {
    OpPattern of[OP_COUNT];
};

constexpr AllPatterns parseAll() {
    AllPatterns all;
    for (int k = 0; k < OP_COUNT; ++k) all.of[k] = parsePattern(k);
    return all;
}

}  // namespace detail

inline constexpr detail::AllPatterns OpPatterns = detail::parseAll();

constexpr const char* opName(Op op) { return OpRows[op].name; }
constexpr const OpPattern& opPattern(Op op) { return OpPatterns.of[op]; }
// Whether the optimizer makes the operation out of several items (or one
// item in a known setting).
constexpr bool isFused(Op op) { return OpPatterns.of[op].count > 0; }
// The items an operation stands for: the ones a fused operation runs
// with the item that holds it.
constexpr int opItems(Op op) { return isFused(op) ? OpPatterns.of[op].items : 1; }
// The operation that a token of a fused operation's pattern names (the
// first alternative): «lit_add» is «push:int add», so patternOp(OP_LIT_ADD, 1)
// is OP_ADD.
constexpr Op patternOp(Op op, int token) { return OpPatterns.of[op].tokens[token].alternatives[0]; }
// What an item of the operation runs as when its fast path does not apply.
constexpr Op opFallback(Op op) { return OpRows[op].fallback; }

}  // namespace zarvex
