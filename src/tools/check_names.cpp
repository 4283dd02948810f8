// The checker's findings about names: words defined and never used,
// variables stored and never read, names that another one hides, and
// names that are the same as another one but for case; and a "." that
// drops a value right after it is made (a habit from other languages).
#include <unordered_map>

#include "frontend/frontend.hpp"
#include "tools/check_model.hpp"

namespace zarvex::tools {

namespace {

// The text as the program writes it, case included. The names kept in words and variables are
// folded, so messages and comparisons of case need this one.
std::string spelling(const Program& p, int32_t item) { return p.tokenOf(item).text; }

// Whether an item leaves a value it has just made: a literal, or a word
// that computes its result (not one that copies or moves values).
bool computes(const CheckItem& it) {
    if (it.kind == ItemKind::Literal) return true;
    return it.kind == ItemKind::Word && it.effect && it.effect->rule == Rule::Fixed && it.effect->out >= 1 &&
           !it.effect->keepsTop && it.name != "swap" && it.name != "rot" && it.name != "over";
}

// "." written right after a value is made drops it at once: where other
// languages print with ".", Zarvex prints with print.
void checkDotAfterValue(Program& p) {
    for (const std::vector<int32_t>& list : p.lists)
        for (size_t k = 1; k < list.size(); ++k) {
            const CheckItem& it = p.items[size_t(list[k])];
            if (it.kind == ItemKind::Word && spelling(p, list[k]) == "." && computes(p.items[size_t(list[k - 1])]))
                p.warning(list[k], "'.' drops the value just made, without printing it: print writes a value");
        }
}

}  // namespace

void checkNames(Program& p) {
    checkDotAfterValue(p);
    // Uses of user words (outside their own bodies) and reads of variables.
    for (const CheckItem& it : p.items) {
        if (it.kind == ItemKind::User) {
            // Inside one of its own bodies (list k is the body of definition k - 1).
            bool own = it.list > 0 && p.definitions[size_t(it.list - 1)].word == it.word;
            if (!own) ++p.words[size_t(it.word)].uses;
        }
    }
    std::unordered_map<std::string, int32_t> variableAt;  // folded name: first store
    std::unordered_map<std::string, int32_t> wordAt;      // folded name: index into words
    for (size_t w = 0; w < p.words.size(); ++w) wordAt.emplace(p.words[w].name, int32_t(w));
    for (size_t k = 0; k < p.items.size(); ++k) {
        const CheckItem& it = p.items[k];
        if (it.kind != ItemKind::Variable) continue;
        VariableInfo& v = p.variables[size_t(it.variable)];
        if (!it.store) {
            ++v.reads;
            continue;
        }
        if (v.firstStore < 0) {
            v.firstStore = int32_t(k);
            variableAt[v.name] = int32_t(k);
            if (stackEffectOf(v.name))
                p.warning(int32_t(k), "the variable '" + spelling(p, int32_t(k)) + "' hides the predefined word '" +
                                          v.name + "' from here on");
            auto named = wordAt.find(v.name);
            if (named != wordAt.end()) {
                const UserWordInfo& w = p.words[size_t(named->second)];
                if (!w.definitions.empty() && p.definitions[size_t(w.definitions.front())].item < int32_t(k))
                    p.warning(int32_t(k), "the variable '" + spelling(p, int32_t(k)) + "' hides the word '" +
                                              spelling(p, p.definitions[size_t(w.definitions.front())].item) +
                                              "' defined at " +
                                              p.where(p.definitions[size_t(w.definitions.front())].item, int32_t(k)) +
                                              " from here on");
            }
        } else if (spelling(p, int32_t(k)) != spelling(p, v.firstStore)) {
            p.warning(int32_t(k), quote(spelling(p, int32_t(k))) + " is the variable '" + spelling(p, v.firstStore) +
                                      "' of " + p.where(v.firstStore, int32_t(k)) + ": names ignore case");
        }
    }
    for (const VariableInfo& v : p.variables)
        if (v.reads == 0 && v.firstStore >= 0)
            p.warning(v.firstStore, "the variable '" + spelling(p, v.firstStore) + "' is stored but never read");

    for (const UserWordInfo& w : p.words) {
        if (w.definitions.empty()) continue;
        int32_t first = p.definitions[size_t(w.definitions.front())].item;
        int32_t last = p.definitions[size_t(w.definitions.back())].item;
        bool hidden = false;
        const std::string& raw = spelling(p, first);
        const char* never = readLiteral(raw) ? "is read as a literal"
                            : raw[0] == '"'  ? "starts a string"
                            : raw == "/#"    ? "starts a comment"
                            : w.name == "def" ? "starts a definition"
                                              : nullptr;
        if (never) {
            p.warning(first, quote(raw) + " " + never + ": this definition can never be called");
            hidden = true;
        } else if (stackEffectOf(w.name)) {
            p.warning(first, quote(spelling(p, first)) + " is a predefined word: this definition can never be called");
            hidden = true;
        } else if (auto v = variableAt.find(w.name); v != variableAt.end() && v->second < first) {
            p.warning(first, quote(spelling(p, first)) + " is the variable of " + p.where(v->second, first) +
                                 ": this definition can never be called");
            hidden = true;
        }
        for (size_t k = 0; k + 1 < w.definitions.size(); ++k) {
            int32_t d = p.definitions[size_t(w.definitions[k])].item;
            int32_t next = p.definitions[size_t(w.definitions[k + 1])].item;
            std::string same = spelling(p, d) == spelling(p, next)
                                   ? quote(spelling(p, d)) + " is defined again at " + p.where(next, d)
                                   : quote(spelling(p, d)) + " and '" + spelling(p, next) + "' (" + p.where(next, d) +
                                         ") are the same name (names ignore case)";
            p.warning(d, same + ": only the last definition runs, also for calls before it");
        }
        if (w.uses == 0 && !hidden)
            p.warning(last, "the word '" + spelling(p, last) + "' is defined but never used");
    }
}

}  // namespace zarvex::tools
