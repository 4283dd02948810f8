// The checker's picture of a program: its tokens with their places, the
// items the front end would make of them (without stopping at a token it
// does not know), the definitions, the lists that run, and the findings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "executor/block_tree.hpp"
#include "tools/stack_effects.hpp"
#include "values/value.hpp"

namespace zarvex::tools {

// A name or token as the findings show it: between single quotes, control
// bytes written as \xHH.
std::string quote(const std::string& s);

struct Token {
    std::string text;
    int32_t file = -1;  // index into Program::files
    int32_t line = 0;
    int32_t col = 0;
};

enum class ItemKind : uint8_t { Literal, Word, User, Variable, Def, Unknown };

struct CheckItem {
    ItemKind kind = ItemKind::Unknown;
    int32_t token = 0;                    // index into tokens
    std::string name;                     // folded name (words, variables, definitions)
    const StackEffect* effect = nullptr;  // Word
    Value literal;                        // Literal (numbers, strings, lists)
    int32_t word = -1;                    // User, Def: index into words
    int32_t variable = -1;                // Variable: index into variables
    bool store = false;                   // a Variable named by "var"
    int32_t list = 0;                     // 0: the program's own list; k: the body of definitions[k - 1]
    bool broken = false;                  // part of a block that does not close in its own list
};

struct UserWordInfo {
    std::string name;
    std::vector<int32_t> definitions;  // indexes into Program::definitions, in order
    int32_t uses = 0;                  // calls and getid outside its own bodies
};

struct VariableInfo {
    std::string name;
    int32_t firstStore = -1;  // item
    int32_t reads = 0;
};

struct Definition {
    int32_t word = 0;  // index into words
    int32_t item = 0;  // the Def item
    std::vector<int32_t> body;
    bool runs = true;  // false when a later definition of the name replaces it
};

enum class Severity : uint8_t { Error, Warning, Effect };

struct Finding {
    int32_t file;  // -1: the path itself could not be read
    int32_t line;
    int32_t col;
    Severity severity;
    std::string text;
};

struct Program {
    std::vector<std::string> files;
    std::vector<Token> tokens;
    std::vector<CheckItem> items;
    std::vector<UserWordInfo> words;
    std::vector<VariableInfo> variables;
    std::vector<Definition> definitions;
    std::vector<std::vector<int32_t>> lists;  // lists[0] the program's own, lists[k] definitions[k - 1]
    std::vector<bool> listBroken;             // a list with a block error is not analysed for the stack
    std::vector<Finding> findings;
    // Set when the front end itself would fail (a string or comment not
    // closed, "def" at the end): the program never runs.
    bool frontEndFails = false;
    // With recordDepths set, the stack analysis notes what it knows of the
    // depth after each item (indexed by item, "" where nothing is known):
    // "3", "2..4" or "2.." counted from an empty stack, "entry+1" or
    // "entry-1..entry+2" in a body, counted from the depth at its entry.
    bool recordDepths = false;
    std::vector<std::string> depths;

    void add(int32_t token, Severity severity, std::string text) {
        const Token& t = tokens[size_t(token)];
        findings.push_back({t.file, t.line, t.col, severity, std::move(text)});
    }
    // Findings at the token of an item.
    void error(int32_t item, std::string text) { add(items[size_t(item)].token, Severity::Error, std::move(text)); }
    void warning(int32_t item, std::string text) { add(items[size_t(item)].token, Severity::Warning, std::move(text)); }
    // "line 3", or "lib.zvx:3" when the item is in another file than `from`.
    std::string where(int32_t item, int32_t from) const;
    const Token& tokenOf(int32_t item) const { return tokens[size_t(items[size_t(item)].token)]; }
};

// Reading: the program's text with its includes, its tokens and items,
// definitions and lists, and the findings of that part (unknown tokens,
// definitions and blocks that do not close). Findings for files that
// cannot be read go into the program too.
void readProgram(const std::string& path, Program& p);

// The block tree of a list whose blocks nest, for the stack analysis.
BlockTree blockTree(const Program& p, const std::vector<int32_t>& list);

// The stack analysis: the effect of every user word, and the findings of
// the stack (underflows, branches and loops that do not balance, code that
// cannot run). With showEffects, one Effect finding per user word.
void analyseStack(Program& p, bool showEffects);

// Names: unused words, variables never read, names that hide others.
void checkNames(Program& p);

// All of the above for one program, the findings sorted by place and
// without repeats: what the checker reports for the path.
void checkProgram(const std::string& path, Program& p, bool showEffects);

}  // namespace zarvex::tools
