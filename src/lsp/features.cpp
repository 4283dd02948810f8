#include "lsp/features.hpp"

#include <algorithm>
#include <set>
#include <tuple>

#include "executor/word_table.hpp"
#include "tools/stack_effects.hpp"
#include "tools/word_docs.hpp"
#include "values/fold.hpp"

namespace zarvex::lsp {

using tools::ItemKind;

namespace {

// LSP's numbers for the kinds of things.
enum : int { SYMBOL_FUNCTION = 12, SYMBOL_VARIABLE = 13 };
enum : int { COMPLETION_FUNCTION = 3, COMPLETION_VARIABLE = 6, COMPLETION_KEYWORD = 14, COMPLETION_SNIPPET = 15 };

json position(Position p) { return {{"line", p.line}, {"character", p.character}}; }

json range(Position a, Position b) { return {{"start", position(a)}, {"end", position(b)}}; }

// The range of a token of the analysis.
json tokenRange(const Analysis& a, int32_t token, Encoding e) {
    const tools::Token& t = a.program.tokens[size_t(token)];
    PositionWriter w(*a.files[size_t(t.file)].lines, e);
    Position start = w.at(t.line, t.col);
    return range(start, w.at(t.line, t.col + int32_t(t.text.size())));
}

json location(const Where& w, int32_t token) {
    const tools::Token& t = w.analysis.program.tokens[size_t(token)];
    return {{"uri", w.uriOf(w.analysis, t.file)}, {"range", tokenRange(w.analysis, token, w.client.encoding)}};
}

// The item under the editor's position, -1 when there is none.
int32_t itemAt(const Where& w, Position p, int32_t* tokenOut = nullptr) {
    if (w.files.empty()) return -1;
    auto [line, column] = placeOf(w, p);
    int32_t token = w.analysis.tokenAt(w.files[0], line, column);
    if (tokenOut) *tokenOut = token;
    return token < 0 ? -1 : w.analysis.itemOfToken[size_t(token)];
}

const tools::CheckItem& itemOf(const Analysis& a, int32_t k) { return a.program.items[size_t(k)]; }

// Where a definition or a variable is: the token of its name.
int32_t definitionToken(const Analysis& a, int32_t definition) {
    return itemOf(a, a.program.definitions[size_t(definition)].item).token;
}

int32_t firstStoreItem(const Analysis& a, int32_t variable) {
    int32_t k = a.program.variables[size_t(variable)].firstStore;
    if (k >= 0) return k;
    for (size_t j = 0; j < a.program.items.size(); ++j)
        if (a.program.items[j].kind == ItemKind::Variable && a.program.items[j].variable == variable) return int32_t(j);
    return -1;
}

// "line 3" or "lib.zvx:3", as the checker names places.
std::string placeText(const Analysis& a, int32_t item, int32_t from) { return a.program.where(item, from); }

std::string code(const std::string& s) { return "`" + s + "`"; }

std::string effectOfPredefined(const tools::StackEffect& e) {
    if (const tools::WordDoc* d = tools::findWordDoc(e.word); d && !d->stackEffect.empty())
        return std::string(d->stackEffect);
    return "( " + std::to_string(e.in) + " -- " + std::to_string(e.out) + " )";
}

std::string userWordText(const Analysis& a, int32_t word, bool withComment) {
    const tools::UserWordInfo& u = a.program.words[size_t(word)];
    std::string shown = u.name;
    if (!u.definitions.empty()) shown = a.program.tokens[size_t(definitionToken(a, u.definitions.back()))].text;
    std::string effect = a.effectOfWord(word);
    std::string text = "```zarvex\ndef " + shown + "\n```\n";
    if (!effect.empty()) text += "\nstack effect: " + code(effect) + "\n";
    if (u.definitions.empty()) return text;
    if (u.definitions.size() > 1)
        text += "\ndefined " + std::to_string(u.definitions.size()) + " times: the last definition runs\n";
    if (withComment) {
        std::string comment = a.commentOf(u.definitions.back());
        if (!comment.empty()) text += "\n" + comment + "\n";
    }
    return text;
}

}  // namespace

std::pair<int32_t, int32_t> placeOf(const Where& w, Position p) {
    const Lines& lines = *w.analysis.files[size_t(w.files[0])].lines;
    return lines.place(lines.offset(p, w.client.encoding));
}

json hover(const Where& w, Position p) {
    int32_t token = -1;
    int32_t k = itemAt(w, p, &token);
    if (k < 0) return nullptr;
    const Analysis& a = w.analysis;
    const tools::CheckItem& it = itemOf(a, k);
    std::string text;
    switch (it.kind) {
        case ItemKind::Word: {
            text = "```zarvex\n" + it.name + "  " + effectOfPredefined(*it.effect) + "\n```\n";
            if (const tools::WordDoc* d = tools::findWordDoc(it.name); d && !d->summary.empty())
                text += "\n" + std::string(d->summary) + "\n";
            break;
        }
        case ItemKind::User:
        case ItemKind::Def: text = userWordText(a, it.word, true); break;
        case ItemKind::Variable: {
            int32_t first = firstStoreItem(a, it.variable);
            text = "```zarvex\nvar " + a.program.tokens[size_t(itemOf(a, first >= 0 ? first : k).token)].text + "\n```\n";
            if (first >= 0 && first != k) text += "\nvariable, first stored at " + placeText(a, first, k) + "\n";
            else if (first == k) text += "\nvariable, first stored here\n";
            break;
        }
        case ItemKind::Literal: break;
        case ItemKind::Unknown: return nullptr;
    }
    if (size_t(k) < a.program.depths.size() && !a.program.depths[size_t(k)].empty())
        text += "\nstack depth after it: " + a.program.depths[size_t(k)] + "\n";
    if (text.empty()) return nullptr;
    return {{"contents", {{"kind", w.client.markdown ? "markdown" : "plaintext"}, {"value", text}}},
            {"range", tokenRange(a, token, w.client.encoding)}};
}

json completion(const Where& w, Position p) {
    const Analysis& a = w.analysis;
    // The start of the word being written, up to the position.
    std::string prefix;
    if (!w.files.empty()) {
        const Lines& lines = *a.files[size_t(w.files[0])].lines;
        size_t at = lines.offset(p, w.client.encoding);
        size_t from = at;
        const std::string& s = lines.text();
        while (from > 0 && s[from - 1] != ' ' && s[from - 1] != '\t' && s[from - 1] != '\n') --from;
        prefix = foldText(s.substr(from, at - from));
    }
    auto fits = [&](const std::string& folded) { return folded.compare(0, prefix.size(), prefix) == 0; };
    json items = json::array();
    std::set<std::string> named;
    auto add = [&](const std::string& label, int kind, const std::string& detail, const std::string& doc) {
        json item = {{"label", label}, {"kind", kind}, {"detail", detail}};
        if (!doc.empty()) item["documentation"] = {{"kind", w.client.markdown ? "markdown" : "plaintext"}, {"value", doc}};
        items.push_back(std::move(item));
    };
    struct Snippet {
        const char* label;
        const char* body;
        const char* plain;
    };
    static const Snippet snippets[] = {
        {"def", "def ${1:name}\n\t$0\nenddef", "def name\n\nenddef"},
        {"if", "if\n\t$0\nendif", "if\n\nendif"},
        {"while", "while\n\t$0\nendwhile", "while\n\nendwhile"},
        {"for", "for\n\t$0\nendfor", "for\n\nendfor"},
    };
    for (const Snippet& s : snippets) {
        if (!fits(s.label)) continue;
        std::string closer = std::string(s.body).substr(std::string(s.body).rfind('\n') + 1);
        json item = {{"label", std::string(s.label) + " … " + closer},
                     {"filterText", s.label},
                     {"sortText", std::string(s.label) + " "},
                     {"kind", COMPLETION_SNIPPET},
                     {"detail", "block"},
                     {"insertText", w.client.snippets ? s.body : s.plain},
                     {"insertTextFormat", w.client.snippets ? 2 : 1}};
        items.push_back(std::move(item));
    }
    for (size_t k = 0; k < PredefinedWordCount; ++k) {
        const tools::StackEffect& e = PredefinedWords[k];
        if (!fits(e.word)) continue;
        const tools::WordDoc* d = tools::findWordDoc(e.word);
        bool control = e.rule >= tools::Rule::If || e.rule == tools::Rule::Var;
        add(e.word, control ? COMPLETION_KEYWORD : COMPLETION_FUNCTION, effectOfPredefined(e),
            d ? std::string(d->summary) : "");
        named.insert(e.word);
    }
    for (size_t u = 0; u < a.program.words.size(); ++u) {
        const tools::UserWordInfo& word = a.program.words[u];
        if (word.definitions.empty() || !fits(word.name) || !named.insert(word.name).second) continue;
        std::string shown = a.program.tokens[size_t(definitionToken(a, word.definitions.back()))].text;
        std::string effect = a.effectOfWord(int32_t(u));
        add(shown, COMPLETION_FUNCTION, effect.empty() ? "user word" : effect, a.commentOf(word.definitions.back()));
    }
    for (size_t v = 0; v < a.program.variables.size(); ++v) {
        const tools::VariableInfo& var = a.program.variables[v];
        if (!fits(var.name) || !named.insert(var.name).second) continue;
        int32_t first = firstStoreItem(a, int32_t(v));
        std::string shown = first >= 0 ? a.program.tokens[size_t(itemOf(a, first).token)].text : var.name;
        add(shown, COMPLETION_VARIABLE, first >= 0 ? "variable, first stored at " + placeText(a, first, first) : "variable", "");
    }
    return {{"isIncomplete", false}, {"items", std::move(items)}};
}

json definition(const Where& w, Position p) {
    const Analysis& a = w.analysis;
    int32_t k = itemAt(w, p);
    if (k < 0) {
        // An include directive: the file it brings in.
        if (w.files.empty()) return nullptr;
        auto [line, column] = placeOf(w, p);
        for (const FileText::Include& inc : a.files[size_t(w.files[0])].includes)
            if (inc.line == line) return {{"uri", w.uriOf(a, inc.file)}, {"range", range({0, 0}, {0, 0})}};
        return nullptr;
    }
    const tools::CheckItem& it = itemOf(a, k);
    if (it.kind == ItemKind::User || it.kind == ItemKind::Def) {
        const auto& defs = a.program.words[size_t(it.word)].definitions;
        if (defs.empty()) return nullptr;
        if (it.kind == ItemKind::Def) return location(w, it.token);
        return location(w, definitionToken(a, defs.back()));
    }
    if (it.kind == ItemKind::Variable) {
        int32_t first = firstStoreItem(a, it.variable);
        return first < 0 ? json(nullptr) : location(w, itemOf(a, first).token);
    }
    return nullptr;
}

json references(const Where& w, Position p, bool withDefinitions) {
    const Analysis& a = w.analysis;
    int32_t k = itemAt(w, p);
    if (k < 0) return nullptr;
    const tools::CheckItem& it = itemOf(a, k);
    bool word = it.kind == ItemKind::User || it.kind == ItemKind::Def;
    if (!word && it.kind != ItemKind::Variable) return nullptr;
    // Grouped by file, in the order of the text, so that each file's
    // positions are found in one walk.
    std::vector<std::tuple<int32_t, int32_t, int32_t, int32_t>> found;  // file, line, column, token
    for (const tools::CheckItem& other : a.program.items) {
        bool same = word ? (other.kind == ItemKind::User || other.kind == ItemKind::Def) && other.word == it.word
                         : other.kind == ItemKind::Variable && other.variable == it.variable;
        if (!same) continue;
        if (!withDefinitions && (other.kind == ItemKind::Def || (other.kind == ItemKind::Variable && other.store)))
            continue;
        const tools::Token& t = a.program.tokens[size_t(other.token)];
        found.emplace_back(t.file, t.line, t.col, other.token);
    }
    std::sort(found.begin(), found.end());
    json out = json::array();
    std::set<std::tuple<std::string, int32_t, int32_t>> seen;  // a file included twice has its places twice
    int32_t file = -1;
    std::unique_ptr<PositionWriter> writer;
    std::string uri;
    for (const auto& [f, line, column, token] : found) {
        if (f != file) {
            file = f;
            writer = std::make_unique<PositionWriter>(*a.files[size_t(f)].lines, w.client.encoding);
            uri = w.uriOf(a, f);
        }
        if (!seen.emplace(a.files[size_t(f)].absolute, line, column).second) continue;
        Position start = writer->at(line, column);
        Position end = writer->at(line, column + int32_t(a.program.tokens[size_t(token)].text.size()));
        out.push_back({{"uri", uri}, {"range", range(start, end)}});
    }
    return out;
}

json documentSymbols(const Where& w) {
    const Analysis& a = w.analysis;
    const tools::Program& p = a.program;
    json out = json::array();
    if (w.files.empty()) return out;
    int32_t file = w.files[0];
    Encoding e = w.client.encoding;
    auto symbol = [&](const std::string& name, int kind, const std::string& detail, json whole, json selection) {
        if (w.client.hierarchicalSymbols)
            return json{{"name", name}, {"kind", kind}, {"detail", detail}, {"range", whole}, {"selectionRange", selection}};
        return json{{"name", name}, {"kind", kind}, {"location", {{"uri", w.uri}, {"range", selection}}}};
    };
    // A writer for each kind of place, so that each walks on in the order of the text.
    const Lines& lines = *a.files[size_t(file)].lines;
    PositionWriter starts(lines, e), names(lines, e), ends(lines, e), stores(lines, e);
    auto nameRange = [&](PositionWriter& writer, const tools::Token& t) {
        Position from = writer.at(t.line, t.col);
        return range(from, writer.at(t.line, t.col + int32_t(t.text.size())));
    };
    for (size_t d = 0; d < p.definitions.size(); ++d) {
        const tools::Definition& def = p.definitions[d];
        int32_t name = definitionToken(a, int32_t(d));
        const tools::Token& t = p.tokens[size_t(name)];
        if (t.file != file) continue;
        // From "def" to its enddef, when both are in this file.
        int32_t last = def.body.empty() ? def.item : def.body.back();
        if (size_t(last + 1) < p.items.size() && itemOf(a, last + 1).name == "enddef") ++last;
        const tools::Token& end = p.tokens[size_t(itemOf(a, last).token)];
        Position start;
        if (name > 0 && p.tokens[size_t(name - 1)].file == file) {
            const tools::Token& defToken = p.tokens[size_t(name - 1)];
            start = starts.at(defToken.line, defToken.col);
        } else {
            start = starts.at(t.line, std::max(1, t.col - 4));
        }
        json selection = nameRange(names, t);
        json whole = selection;
        if (end.file == file && std::pair{end.line, end.col} >= std::pair{t.line, t.col})
            whole = range(start, ends.at(end.line, end.col + int32_t(end.text.size())));
        out.push_back(symbol(t.text, SYMBOL_FUNCTION, a.effects[d], whole, selection));
    }
    for (size_t v = 0; v < p.variables.size(); ++v) {
        int32_t first = firstStoreItem(a, int32_t(v));
        if (first < 0) continue;
        const tools::Token& t = p.tokens[size_t(itemOf(a, first).token)];
        if (t.file != file) continue;
        json r = nameRange(stores, t);
        out.push_back(symbol(t.text, SYMBOL_VARIABLE, "variable", r, r));
    }
    return out;
}

json inlayHints(const Where& w, Position from, Position to) {
    const Analysis& a = w.analysis;
    json out = json::array();
    if (w.files.empty() || a.program.depths.empty()) return out;
    const std::vector<int32_t>& tokens = a.files[size_t(w.files[0])].tokens;
    PositionWriter writer(*a.files[size_t(w.files[0])].lines, w.client.encoding);
    auto first = std::lower_bound(tokens.begin(), tokens.end(), from.line + 1,
                                  [&](int32_t t, int64_t line) { return a.program.tokens[size_t(t)].line < line; });
    int32_t noted = -1;  // the token of the current line with the last depth
    auto flush = [&] {
        if (noted < 0) return;
        const tools::Token& t = a.program.tokens[size_t(noted)];
        out.push_back({{"position", position(writer.at(t.line, t.col + int32_t(t.text.size())))},
                       {"label", "stack " + a.program.depths[size_t(a.itemOfToken[size_t(noted)])]},
                       {"kind", 1},
                       {"paddingLeft", true}});
        noted = -1;
    };
    for (auto k = first; k != tokens.end(); ++k) {
        const tools::Token& t = a.program.tokens[size_t(*k)];
        if (t.line > to.line + 1) break;
        if (noted >= 0 && a.program.tokens[size_t(noted)].line != t.line) flush();
        int32_t item = a.itemOfToken[size_t(*k)];
        if (item >= 0 && size_t(item) < a.program.depths.size() && !a.program.depths[size_t(item)].empty()) noted = *k;
    }
    flush();
    return out;
}

json diagnostics(const Analysis& a, int32_t f, Encoding e, size_t limit) {
    const tools::Program& p = a.program;
    json out = json::array();
    PositionWriter writer(*a.files[size_t(f)].lines, e);
    size_t count = 0;
    for (int32_t k : a.findingsOf[size_t(f)]) {
        const tools::Finding& finding = p.findings[size_t(k)];
        if (++count > limit) continue;
        int32_t token = a.tokenStarting(f, finding.line, finding.col);
        Position start = writer.at(finding.line, finding.col);
        // A finding with no token of its own (an include directive) covers its line.
        int32_t length = token >= 0 ? int32_t(p.tokens[size_t(token)].text.size()) : 1 << 30;
        Position end = writer.at(finding.line, finding.col + length);
        out.push_back({{"range", range(start, end)},
                       {"severity", finding.severity == tools::Severity::Error ? 1 : 2},
                       {"source", "zarvex"},
                       {"message", finding.text}});
    }
    if (count > limit) {
        out.push_back({{"range", range({0, 0}, {0, 0})},
                       {"severity", 3},
                       {"source", "zarvex"},
                       {"message", std::to_string(count - limit) + " more findings in this file are not shown: zarvex --check lists them all"}});
    }
    return out;
}

}  // namespace zarvex::lsp
