// Reading a program for the checker: its text with the includes, its
// tokens with file, line and column, and the items the front end makes of
// them, by the same rules, but going on past a token it does not know.
// Then the definitions are cut out as their author meant them, and the
// blocks of every list are checked to close where they open.
#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "core/state.hpp"
#include "frontend/frontend.hpp"
#include "frontend/name_index.hpp"
#include "frontend/source_map.hpp"
#include "frontend/suggest.hpp"
#include "values/fold.hpp"
#include "tools/check_model.hpp"

namespace zarvex::tools {

namespace {

// One file that loadCode could not read, kept until the source files are copied into the program.
// A negative file means the path given to readProgram itself; otherwise file and line are the
// place of the include.
struct Unreadable {
    std::string path;
    int error;  // 0: an include cycle
    int32_t file;
    int32_t line;
};
// Points at the local vector of readProgram, and is set only while loadCode runs: the hook takes
// no argument through which it could be handed the vector.
std::vector<Unreadable>* unreadable = nullptr;

// Installed as the unreadableFile hook. It uses the pointer unchecked, so it may be installed only
// while unreadable is set.
void noteUnreadable(const std::string& path, int error, int32_t file, int32_t line) {
    unreadable->push_back({path, error, file, line});
}

// Splits the text and pairs each token with its place. The origins pass through the global
// tokenOrigins, which is cleared first so that origin k belongs to token k of this text.
void readTokens(const std::string& text, Program& p) {
    std::vector<std::string> texts;
    std::vector<size_t> offsets;
    splitText(text, texts, &offsets);
    tokenOrigins.clear();
    recordTokenOrigins(offsets);
    for (size_t k = 0; k < texts.size(); ++k) {
        const TokenOrigin& o = tokenOrigins[k];
        p.tokens.push_back(Token{std::move(texts[k]), o.file, o.line, o.column});
    }
}

// classify gives every Word item its effect, so the pointer needs no test here. Other kinds count
// as Fixed: a variable named "if" opens no block.
Rule ruleOf(const CheckItem& it) { return it.kind == ItemKind::Word ? it.effect->rule : Rule::Fixed; }
// The kind is tested as well as the name: in "var enddef" the second token is a Variable and ends
// no definition.
bool isEnddef(const CheckItem& it) { return it.kind == ItemKind::Word && it.name == "enddef"; }

// Classifies the tokens by the tokenizer's rules, in its order.
void classify(Program& p) {
    // Folded name to index into p.words and p.variables. Both fill up as the text is read, so a
    // name counts as known only from its def or var onwards.
    std::unordered_map<std::string, int32_t> words, variables;
    const int32_t n = int32_t(p.tokens.size());
    // The reference points into p.items and holds only until the next add, which may move the
    // vector.
    auto add = [&](ItemKind kind, int32_t token) -> CheckItem& {
        p.items.emplace_back();
        p.items.back().kind = kind;
        p.items.back().token = token;
        return p.items.back();
    };
    for (int32_t k = 0; k < n; ++k) {
        const std::string& token = p.tokens[size_t(k)].text;
        // Literals are tried before everything else, so a token that reads as one can never be a
        // call or a variable, even when a def has given it a meaning.
        if (auto literal = readLiteral(token)) {
            add(ItemKind::Literal, k).literal = std::move(*literal);
            continue;
        }
        if (token[0] == '"') {
            // A string literal joined from several tokens.
            std::string text;
            // Joins tokens with one space until the text ends with a quote. The size test keeps a
            // lone quote from closing itself: the two tokens '"' and '"' make '" "', a string of
            // one space. The tokens '"a' and 'b"' make '"a b"', five characters, of which
            // substr(1, 3) keeps 'a b'.
            int32_t j = k;
            for (; j < n; ++j) {
                text += p.tokens[size_t(j)].text;
                if (text.size() > 1 && text.back() == '"') break;
                text += ' ';
            }
            if (j == n) {
                p.add(k, Severity::Error, "this string is never closed: no token after it ends with '\"'");
                // Returning here leaves the items made so far, and the later steps still check
                // those.
                p.frontEndFails = true;
                return;
            }
            add(ItemKind::Literal, k).literal = Value::str(text.substr(1, text.size() - 2));
            k = j;
            continue;
        }
        if (token == "/#") {
            // Comments nest: in "/# a /# b #/ c #/" the depth goes 1, 2, 1, 0, and only the last
            // "#/" ends the comment. No items are made for its tokens, so nothing inside is
            // checked or counted as a use.
            int depth = 1;
            int32_t j = k + 1;
            for (; j < n; ++j) {
                if (p.tokens[size_t(j)].text == "/#") ++depth;
                else if (p.tokens[size_t(j)].text == "#/" && --depth == 0) break;
            }
            if (j == n) {
                p.add(k, Severity::Error, "this comment is never closed: '/#' without its '#/'");
                p.frontEndFails = true;
                return;
            }
            k = j;
            continue;
        }
        std::string folded = foldText(token);
        if (folded == "def") {
            if (k + 1 == n) {
                p.add(k, Severity::Error, "'def' at the end of the program names no word");
                p.frontEndFails = true;
                return;
            }
            // The token after "def" is taken as the name whatever it looks like, even a literal or
            // "/#". The item sits on the name and not on "def", so findings about the definition
            // point there.
            ++k;
            std::string name = foldText(p.tokens[size_t(k)].text);
            // A repeated name keeps its first index, so all definitions of a name share one
            // UserWordInfo. The name is entered before its body is read, which makes a call inside
            // the body a User item and not an unknown word.
            auto [at, fresh] = words.emplace(name, int32_t(p.words.size()));
            if (fresh) p.words.push_back(UserWordInfo{name, {}, 0});
            CheckItem& it = add(ItemKind::Def, k);
            it.name = name;
            it.word = at->second;
            continue;
        }
        // Only the token just before decides a store: in "5 var x x" the first x is a store, the
        // second a read.
        bool declared = k > 0 && foldText(p.tokens[size_t(k - 1)].text) == "var";
        // Variables come before predefined and user words, so from its first store on a name means
        // the variable and hides both. This holds for the rest of the text, also when the store is
        // inside a definition.
        if (declared || variables.count(folded)) {
            auto [at, fresh] = variables.emplace(folded, int32_t(p.variables.size()));
            if (fresh) p.variables.push_back(VariableInfo{folded, -1, 0});
            CheckItem& it = add(ItemKind::Variable, k);
            it.name = folded;
            it.variable = at->second;
            it.store = declared;
            continue;
        }
        // Tested before the user words: a definition that takes a predefined name is recorded, but
        // calls to the name still reach the predefined word.
        if (const StackEffect* e = stackEffectOf(folded)) {
            CheckItem& it = add(ItemKind::Word, k);
            it.name = folded;
            it.effect = e;
            continue;
        }
        // A word whose def comes later is Unknown here; explainUnknown then looks for that later
        // def.
        auto user = words.find(folded);
        CheckItem& it = add(user != words.end() ? ItemKind::User : ItemKind::Unknown, k);
        it.name = folded;
        if (user != words.end()) it.word = user->second;
    }
}

// The definitions and variables of every name, in the order of the text.
using NamedItems = std::unordered_map<std::string, std::vector<int32_t>>;

// What the author of an unknown token may have meant.
void explainUnknown(Program& p, int32_t item, const NamedItems& named, NameIndex& candidates) {
    // Gives one finding per token, from the surest explanation to the weakest: a later def or
    // store of the name, a misplaced "#/" or "include", a known habit, and last the names spelled
    // nearly alike.
    const CheckItem& it = p.items[size_t(item)];
    const std::string& raw = p.tokens[size_t(it.token)].text;
    // The first definition or variable of the name after the token.
    auto same = named.find(it.name);
    if (same != named.end()) {
        // The item indexes of a name are in ascending order, as the search needs, so this finds
        // the first def or store after the token.
        auto later = std::upper_bound(same->second.begin(), same->second.end(), item);
        if (later != same->second.end()) {
            int32_t k = *later;
            if (p.items[size_t(k)].kind == ItemKind::Def)
                return p.error(item, quote(raw) + " is used before its definition at " + p.where(k, item) +
                                         ": a word can only be called after its def");
            return p.error(item, quote(raw) + " is used before the variable is first stored at " + p.where(k, item));
        }
    }
    if (raw == "#/") return p.error(item, "'#/' closes no comment");
    if (it.name == "include") return p.error(item, "'include' works only at the start of a line");
    std::string habit = habitHint(raw);
    if (!habit.empty()) return p.error(item, "unknown word " + quote(raw) + "; in Zarvex, " + habit);
    std::vector<std::string> near = candidates.nearest(it.name);
    // The upper-case spelling replaces all the near names, but only when the whole token then
    // reads as a literal.
    std::string upper = raw;
    for (char& c : upper) c = char(upperByte((unsigned char)c));
    if (raw[0] == '#' && readLiteral(upper)) near = {upper};  // hexadecimal digits are upper case
    std::string text = "unknown word " + quote(raw);
    // Three names come out as "; did you mean 'a', 'b' or 'c'", two as "; did you mean 'a' or
    // 'b'".
    for (size_t k = 0; k < near.size(); ++k)
        text += (k == 0 ? "; did you mean " : k + 1 == near.size() ? " or " : ", ") + quote(near[k]);
    if (!near.empty()) text += "?";
    p.error(item, text);
}

// Cuts out the definition whose Def item is at d; returns the position
// after it. A def met before the enddef either starts a definition nested
// in this one (an enddef follows it later) or cuts this one short.
size_t cutDefinition(Program& p, size_t d) {
    // The definition is kept by its index, not by reference, because a nested call adds to
    // p.definitions and may move it. It is entered before its body is read, so an outer definition
    // gets a lower index than those nested in it.
    const size_t n = p.items.size();
    int32_t index = int32_t(p.definitions.size());
    p.definitions.push_back(Definition{p.items[d].word, int32_t(d), {}, true});
    p.words[size_t(p.items[d].word)].definitions.push_back(index);
    std::vector<int32_t> body;
    size_t q = d + 1;
    for (;;) {
        if (q == n) {
            p.error(int32_t(d), "the definition of '" + p.items[d].name + "' has no enddef");
            break;
        }
        const CheckItem& it = p.items[q];
        if (isEnddef(it)) {
            ++q;
            break;
        }
        if (it.kind == ItemKind::Def) {
            // Looks ahead to tell the two cases apart. "after" is the first enddef or def past the
            // inner name; when it is an enddef, the search goes on behind it. In "def a def b
            // enddef x enddef" a second enddef follows, so b is nested in a. In "def a def b
            // enddef def c enddef" the next one is a def, so a merely lacks its enddef.
            size_t after = q + 1;
            while (after < n && !isEnddef(p.items[after]) && p.items[after].kind != ItemKind::Def) ++after;
            size_t next = after < n && isEnddef(p.items[after]) ? after + 1 : after;
            while (next < n && !isEnddef(p.items[next]) && p.items[next].kind != ItemKind::Def) ++next;
            bool nested = next < n && isEnddef(p.items[next]);
            if (!nested) {
                p.error(int32_t(d), "the definition of '" + p.items[d].name + "' has no enddef before the def at " +
                                        p.where(int32_t(q), int32_t(d)));
                // q stays on the def that was met, so the caller goes on there and cuts it out as
                // a definition of its own.
                break;
            }
            p.error(int32_t(q), "the definition of '" + it.name + "' is inside the definition of '" +
                                    p.items[d].name + "' (" + p.where(int32_t(d), int32_t(q)) +
                                    "): definitions cannot nest");
            // The nested definition takes its items and its enddef with it; none of them join this
            // body, which continues after them.
            q = cutDefinition(p, q);
            continue;
        }
        body.push_back(int32_t(q));
        ++q;
    }
    // Lists are numbered from 1 for bodies, as list 0 is the program's own.
    for (int32_t k : body) p.items[size_t(k)].list = index + 1;
    p.definitions[size_t(index)].body = std::move(body);
    return q;
}

// Shares the items out into lists. The bodies are appended only when all definitions are cut, in
// their order, which keeps lists[k] the body of definitions[k - 1]. With definitions 0, 2 and 5 of
// one name, 0 and 2 are marked as not running.
void cutDefinitions(Program& p) {
    p.lists.assign(1, {});
    for (size_t k = 0; k < p.items.size();) {
        if (p.items[k].kind == ItemKind::Def) {
            k = cutDefinition(p, k);
        } else {
            p.lists[0].push_back(int32_t(k));
            ++k;
        }
    }
    for (const Definition& d : p.definitions) p.lists.push_back(d.body);
    for (const UserWordInfo& w : p.words)
        for (size_t k = 0; k + 1 < w.definitions.size(); ++k) p.definitions[size_t(w.definitions[k])].runs = false;
    p.listBroken.assign(p.lists.size(), false);
}

// Expects the rule of an opener: anything but If and While gives "for".
const char* openerWord(Rule r) { return r == Rule::If ? "if" : r == Rule::While ? "while" : "for"; }

std::string listName(const Program& p, int32_t list) {
    if (list == 0) return "the program outside definitions";
    return "the definition of '" + p.words[size_t(p.definitions[size_t(list - 1)].word)].name + "'";
}

// "if"/"else"/"endif" and "while"/"endwhile" pair up over the whole text,
// the way the front end links them. A closer without an opener stops the
// front end; a pair whose two ends lie in different lists crosses the
// boundary of a definition, which runs, but not as written.
void linkBlocks(Program& p) {
    // The open blocks are held over all items in the order of the text, whatever their list.
    // Openers still left at the end are not reported here; checkNesting finds them in their own
    // list.
    std::vector<int32_t> ifs, whiles;
    auto cross = [&](int32_t opener, int32_t closer) {
        CheckItem& o = p.items[size_t(opener)];
        CheckItem& c = p.items[size_t(closer)];
        if (o.list == c.list) {
            // A closer takes over the mark of its opener: when an "else" in another list has
            // already broken the "if", the "endif" is left out of checkNesting too.
            c.broken = c.broken || o.broken;
            return;
        }
        // Only the first crossing of an opener is reported; a later "else" or "endif" of the same
        // "if" is just marked.
        if (!o.broken)
            p.warning(closer, quote(c.name) + " belongs to the '" + o.name + "' at " + p.where(opener, closer) +
                                  ", which is in " + listName(p, o.list) +
                                  ": a block that crosses the boundary of a definition does not run as written");
        o.broken = c.broken = true;
        p.listBroken[size_t(o.list)] = p.listBroken[size_t(c.list)] = true;
    };
    for (size_t k = 0; k < p.items.size(); ++k) {
        CheckItem& it = p.items[k];
        Rule r = ruleOf(it);
        int32_t item = int32_t(k);
        if (r == Rule::If) ifs.push_back(item);
        else if (r == Rule::While) whiles.push_back(item);
        else if (r == Rule::Else || r == Rule::EndIf || r == Rule::EndWhile) {
            std::vector<int32_t>& open = r == Rule::EndWhile ? whiles : ifs;
            if (open.empty()) {
                p.error(item, quote(it.name) + " without an open '" + (r == Rule::EndWhile ? "while" : "if") + "'");
                p.frontEndFails = true;
                // The mark makes checkNesting pass over this item, so it is not reported twice.
                it.broken = true;
                p.listBroken[size_t(it.list)] = true;
                continue;
            }
            cross(open.back(), item);
            // An "else" leaves its "if" open, so that the "endif" still finds it.
            if (r != Rule::Else) open.pop_back();
        }
    }
}

// Within each list the blocks must nest: a closer closes the innermost
// open block, and every block closes before its list ends. Blocks of
// different kinds that cross still run, but not as their text reads.
void checkNesting(Program& p, int32_t list) {
    // open and elses grow and shrink together. The counts say whether a kind is open at any depth,
    // which the top of the stack alone cannot tell: that separates a closer with no opener from
    // one whose block crosses another.
    std::vector<int32_t> open;
    std::vector<int32_t> elses;  // the "else" of each open block, or -1
    int32_t openIfs = 0, openWhiles = 0, openFors = 0;
    auto openOf = [&](Rule r) -> int32_t& { return r == Rule::If ? openIfs : r == Rule::While ? openWhiles : openFors; };
    auto holds = [&](Rule r) { return openOf(r) > 0; };
    // Besides the finding, this takes the list out of the stack analysis, which needs blocks that
    // nest. A plain p.warning leaves the list in.
    auto broken = [&](int32_t item, Severity severity, std::string text) {
        p.add(p.items[size_t(item)].token, severity, std::move(text));
        p.listBroken[size_t(list)] = true;
    };
    for (int32_t k : p.lists[size_t(list)]) {
        CheckItem& it = p.items[size_t(k)];
        if (it.broken) continue;
        Rule r = ruleOf(it);
        switch (r) {
            case Rule::If:
            case Rule::While:
            case Rule::For:
                open.push_back(k);
                elses.push_back(-1);
                ++openOf(r);
                break;
            case Rule::Else:
            case Rule::EndIf:
            case Rule::EndWhile:
            case Rule::EndFor: {
                Rule wanted = r == Rule::EndWhile ? Rule::While : r == Rule::EndFor ? Rule::For : Rule::If;
                if (!holds(wanted)) {
                    // Only "endfor" gets here: the others paired up over the text. A
                    // word may end the loop of the list that calls it; the program's
                    // own list cannot.
                    broken(k, list == 0 ? Severity::Error : Severity::Warning,
                           "'endfor' without an open 'for' in " + listName(p, list));
                    break;
                }
                const CheckItem& top = p.items[size_t(open.back())];
                // The count has shown that an opener of the wanted kind exists, so the stack is
                // not empty. In "if while endif" the "endif" wants an "if" but finds the "while"
                // on top. The check of this list ends there, since the stack no longer matches the
                // text and would only bring follow-on findings.
                if (ruleOf(top) != wanted) {
                    broken(k, Severity::Warning,
                           quote(it.name) + " is inside the '" + top.name + "' at " + p.where(open.back(), k) +
                               ", which opened after its '" + openerWord(wanted) + "': the blocks cross");
                    return;
                }
                if (r == Rule::Else) {
                    // The finding goes to the earlier "else", and the new one takes its slot, so a
                    // third "else" would be reported at the second.
                    if (elses.back() >= 0)
                        p.warning(elses.back(), "the part after this 'else' can never run: the 'else' at " +
                                                    p.where(k, elses.back()) + " takes its place");
                    elses.back() = k;
                } else {
                    open.pop_back();
                    elses.pop_back();
                    --openOf(wanted);
                }
                break;
            }
            case Rule::ExitFor:
                // In a body this is accepted, as the loop may belong to the list that calls the
                // word.
                if (list == 0 && !holds(Rule::For)) broken(k, Severity::Error, "'exitfor' outside any 'for' loop");
                break;
            default:
                break;
        }
    }
    for (int32_t o : open) {
        const CheckItem& it = p.items[size_t(o)];
        Rule r = ruleOf(it);
        const char* closer = r == Rule::If ? "endif" : r == Rule::While ? "endwhile" : "endfor";
        // An unclosed "if" or "while" fails when it runs; a "for" runs its body once.
        broken(o, r == Rule::For ? Severity::Warning : Severity::Error,
               quote(it.name) + " without '" + closer + "' in " + listName(p, list));
    }
}

}  // namespace

// The file is named only when it differs from that of the item the finding is about. The test for
// a negative file must come before files is indexed.
std::string Program::where(int32_t item, int32_t from) const {
    const Token& t = tokenOf(item);
    if (t.file == tokenOf(from).file || t.file < 0) return "line " + std::to_string(t.line);
    return files[size_t(t.file)] + ":" + std::to_string(t.line);
}

// Places are indexed by position in the list, not by item. They are made at the first block word,
// so a list without blocks keeps them empty.
BlockTree blockTree(const Program& p, const std::vector<int32_t>& list) {
    BlockTree tree;
    tree.length = int32_t(list.size());
    for (size_t k = 0; k < list.size(); ++k) {
        Rule r = ruleOf(p.items[size_t(list[k])]);
        BlockWord w = r == Rule::If         ? BlockWord::If
                      : r == Rule::Else     ? BlockWord::Else
                      : r == Rule::EndIf    ? BlockWord::EndIf
                      : r == Rule::While    ? BlockWord::While
                      : r == Rule::EndWhile ? BlockWord::EndWhile
                      : r == Rule::For      ? BlockWord::For
                      : r == Rule::EndFor   ? BlockWord::EndFor
                                            : BlockWord::None;
        if (w == BlockWord::None) continue;
        if (tree.places.empty()) tree.places.resize(list.size());
        tree.places[k].word = w;
    }
    nestBlocks(tree);
    return tree;
}

void readProgram(const std::string& path, Program& p) {
    // Loading and placing tokens work through globals (the hook, sourceFiles, tokenOrigins), so
    // only one program can be read at a time, from a fresh state.
    resetState();
    std::vector<Unreadable> missing;
    unreadable = &missing;
    unreadableFile = noteUnreadable;
    std::string text = loadCode(path, true);
    unreadableFile = nullptr;
    unreadable = nullptr;
    // Copied in order, so that the file numbers of tokens and unreadable files also index p.files.
    for (const SourceFile& f : sourceFiles) p.files.push_back(f.path);
    for (const Unreadable& u : missing) {
        std::string why = u.error == 0 ? "is already being included: the includes form a cycle"
                                       : std::string("cannot be opened: ") + std::strerror(u.error);
        if (u.file < 0) {
            p.findings.push_back({-1, 0, 0, Severity::Error, why});
        } else {
            p.findings.push_back({u.file, u.line, 1, Severity::Error, "the included file '" + u.path + "' " + why});
        }
        // The program cannot run, but reading goes on with the text that was loaded, so its other
        // findings are still reported.
        p.frontEndFails = true;
    }
    readTokens(text, p);
    classify(p);
    // Filled in item order, which gives explainUnknown the ascending indexes it searches.
    NamedItems named;
    for (size_t k = 0; k < p.items.size(); ++k)
        if (p.items[k].kind == ItemKind::Def || p.items[k].kind == ItemKind::Variable)
            named[p.items[k].name].push_back(int32_t(k));
    std::unique_ptr<NameIndex> candidates;  // the names an unknown token may have meant, made when one is met
    for (size_t k = 0; k < p.items.size(); ++k) {
        if (p.items[k].kind != ItemKind::Unknown) continue;
        if (!candidates) {
            std::vector<std::string> names;
            for (size_t w = 0; w < PredefinedWordCount; ++w) names.emplace_back(PredefinedWords[w].word);
            for (const auto& w : p.words) names.push_back(w.name);
            for (const auto& v : p.variables) names.push_back(v.name);
            candidates = std::make_unique<NameIndex>(names);
        }
        explainUnknown(p, int32_t(k), named, *candidates);
    }
    // The order matters: linkBlocks needs the list of each item and the sized listBroken from
    // cutDefinitions, and checkNesting skips the items that linkBlocks has marked as broken.
    cutDefinitions(p);
    linkBlocks(p);
    for (size_t list = 0; list < p.lists.size(); ++list) checkNesting(p, int32_t(list));
}

}  // namespace zarvex::tools
