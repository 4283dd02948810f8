// The checker's stack analysis. Every list is walked with what is known of
// the stack's depth: a range of depths, counted from an empty stack (the
// program's own list, and after "clear"), from the depth at a word's entry
// (a body), or from a point after which nothing is known of it (an unknown
// word, "exec" of a word chosen at run time). Only depths counted from an
// empty stack can prove an underflow: a word that needs more values than
// the stack can hold there fails whenever the run gets there. A body
// counted from its entry gives the word's effect: how many values it needs
// on every path and on some path, and the range of depths it leaves.
//
// Words may call themselves and each other, so the effects are found by
// going over all bodies until nothing changes; a call of a word whose
// effect is not yet known leads nowhere (as if it did not return), so a
// recursive word first gets the effect of its paths without recursion.
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include "tools/check_model.hpp"

namespace zarvex::tools {

namespace {

constexpr int64_t INF = int64_t(1) << 40;  // no bound
constexpr int32_t ABSOLUTE = -2;           // depths counted from an empty stack
constexpr int32_t ENTRY = -1;              // depths counted from a body's entry

int64_t add(int64_t a, int64_t b) {
    if (a >= INF || b >= INF) return INF;
    if (a <= -INF || b <= -INF) return -INF;
    return std::clamp(a + b, -INF, INF);
}

// What is known of the top value.
struct Top {
    ValueKind kind = ValueKind::Any;
    std::optional<int64_t> integer;   // an integer of known value
    const Value* literal = nullptr;   // pushed by a literal
    int32_t word = -1;                // an identifier pushed by getid
    bool depthBelow = false;          // pushed by stklen: the depth below it
    bool operator==(const Top& o) const {
        return kind == o.kind && integer == o.integer && literal == o.literal && word == o.word &&
               depthBelow == o.depthBelow;
    }
};

ValueKind joinKinds(ValueKind a, ValueKind b) {
    if (a == b) return a;
    auto seq = [](ValueKind k) { return k == ValueKind::Str || k == ValueKind::List || k == ValueKind::Seq; };
    return seq(a) && seq(b) ? ValueKind::Seq : ValueKind::Any;
}

ValueKind kindOf(const Value& v) {
    return v.isNumber() ? ValueKind::Num : v.isStr() ? ValueKind::Str : ValueKind::List;
}

struct State {
    bool reached = false;
    int32_t base = ABSOLUTE;  // ABSOLUTE, ENTRY, or the point after which nothing is known
    int64_t lo = 0, hi = 0;   // range of depths, from the base
    int64_t needAll = 0;      // values a body's entry must hold on every path so far
    int64_t needMax = 0;      // and on some path
    Top top;
    std::string vague;        // why the depth is not exact, first cause
    bool exact() const { return lo == hi; }
};

// The effect of a user word: a State at its body's end.
using Effect = State;

bool sameEffect(const Effect& a, const Effect& b) {
    return a.reached == b.reached && a.base == b.base && a.lo == b.lo && a.hi == b.hi && a.needAll == b.needAll &&
           a.needMax == b.needMax && a.top.kind == b.top.kind;
}

std::string count(int64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string range(int64_t lo, int64_t hi) {
    if (lo >= INF || hi <= -INF) return "?";
    std::string l = lo <= -INF ? "0" : std::to_string(lo);
    if (lo == hi) return l;
    return l + ".." + (hi >= INF ? "" : std::to_string(hi));
}

class Flow {
public:
    Flow(Program& p, std::vector<Effect>& effects, std::vector<ValueKind>& variableKinds,
         std::vector<bool>& variableStored)
        : p(p), effects(effects), kinds(variableKinds), stored(variableStored) {}

    bool report = false;

    void run(const std::vector<Node>& nodes, State& s) { sequence(nodes, s); }

    // The effect of a call of word w: its running definition's.
    const Effect& effectOfWord(int32_t w) const {
        return effects[size_t(p.words[size_t(w)].definitions.back())];
    }

private:
    Program& p;
    std::vector<Effect>& effects;
    std::vector<ValueKind>& kinds;
    std::vector<bool>& stored;
    int32_t floating = 0;

    const CheckItem& item(int32_t k) const { return p.items[size_t(k)]; }
    std::string line(int32_t k) const { return p.where(k, k); }

    void vague(State& s, int32_t at, const std::string& why) const {
        if (s.vague.empty()) s.vague = why + " (" + line(at) + ")";
    }

    // Nothing is known of the depth from here on.
    void lose(State& s, int32_t at, const std::string& why) {
        vague(s, at, why);
        s.base = floating++;
        s.lo = s.hi = 0;
        s.top = Top{};
    }

    static std::string holds(const State& s) {
        if (s.hi <= 0) return "the stack is empty here";
        return std::string("the stack holds ") + (s.lo == s.hi ? "only " : "at most ") + std::to_string(s.hi) + " here";
    }

    // The word at `at` needs `all` values on every path and `most` on some.
    // Returns false (and the path ends) when that is certain to fail.
    bool need(State& s, int64_t all, int64_t most, int32_t at, const std::string& what) {
        if (!s.reached) return false;
        if (s.base == ABSOLUTE) {
            if (s.hi < all) {
                if (report) p.error(at, what + " needs " + count(all, "value", "values") + ", but " + holds(s));
                s.reached = false;  // the run fails here
                return false;
            }
            s.lo = std::max(s.lo, all);
        } else if (s.base == ENTRY) {
            s.needAll = std::max(s.needAll, add(all, -s.hi));
            s.needMax = std::max(s.needMax, add(most, -s.lo));
        }
        return true;
    }

    static void shift(State& s, int64_t by) {
        s.lo = add(s.lo, by);
        s.hi = add(s.hi, by);
    }

    State join(const State& a, const State& b) {
        if (!a.reached) return b;
        if (!b.reached) return a;
        State r = a;
        r.needAll = std::min(a.needAll, b.needAll);
        r.needMax = std::max(a.needMax, b.needMax);
        if (a.base != b.base) {
            // Counted from different points: nothing to compare.
            r.base = floating++;
            r.lo = r.hi = 0;
        } else {
            r.lo = std::min(a.lo, b.lo);
            r.hi = std::max(a.hi, b.hi);
        }
        if (!(a.top == b.top)) {
            r.top = Top{};
            r.top.kind = joinKinds(a.top.kind, b.top.kind);
        }
        if (r.vague.empty()) r.vague = b.vague;
        return r;
    }

    // The shift from `from` to `to` when both ends moved alike.
    static std::optional<int64_t> delta(const State& from, const State& to) {
        if (!from.reached || !to.reached || from.base != to.base) return std::nullopt;
        int64_t dl = add(to.lo, -from.lo), dh = add(to.hi, -from.hi);
        if (dl != dh || std::abs(dl) >= INF) return std::nullopt;
        return dl;
    }

    static std::optional<bool> truth(const Top& t) {
        if (t.integer) return *t.integer != 0;
        if (t.kind == ValueKind::Str || t.kind == ValueKind::List || t.kind == ValueKind::Seq) return true;
        if (t.literal) return !(t.literal->isInt() && t.literal->i == 0);
        return std::nullopt;
    }

    static Top literalTop(const Value& v) {
        Top t;
        t.kind = kindOf(v);
        t.literal = &v;
        if (v.isInt()) t.integer = v.i;
        return t;
    }

    void push(State& s, Top t) {
        if (!s.reached) return;
        shift(s, 1);
        s.top = t;
    }

    void call(State& s, int32_t word, int32_t at) {
        if (!s.reached) return;
        const Effect& e = effectOfWord(word);
        if (!e.reached) {
            s.reached = false;
            return;
        }
        std::string name = quote(p.words[size_t(word)].name);
        if (item(at).kind == ItemKind::User) name = quote(p.tokenOf(at).text);
        if (!need(s, e.needAll, e.needMax, at, name)) return;
        if (e.base == ABSOLUTE) {
            s.base = ABSOLUTE;
            s.lo = e.lo;
            s.hi = e.hi;
        } else if (e.base != ENTRY) {
            lose(s, at, "calls " + name + ", whose effect depends on data");
        } else {
            s.lo = add(s.lo, e.lo);
            s.hi = add(s.hi, e.hi);
            if (!e.exact()) vague(s, at, "calls " + name + ", whose effect depends on data");
        }
        s.top = e.top;
        s.top.integer.reset();
        s.top.literal = nullptr;
        s.top.word = -1;
        s.top.depthBelow = false;
    }

    // The number of passes of a counting loop over the literal top, -1 when
    // not known, 0 for a range that makes "for" fail.
    int64_t passes(const Top& t, int32_t at) {
        if (t.integer) return std::max<int64_t>(1, *t.integer);
        if (!t.literal || !t.literal->isSeq()) return -1;
        const Value& v = *t.literal;
        size_t n = v.seqLength();
        if (n != 2 && n != 3) {
            if (report) p.error(at, "'for' needs a count or a range of 2 or 3 numbers, but this range has " +
                                        count(int64_t(n), "element", "elements"));
            return 0;
        }
        int64_t r[3] = {0, 0, 1};
        for (size_t k = 0; k < n; ++k) {
            Value e = v.seqAt(k);
            if (!e.isInt()) return -1;
            r[k] = e.i;
        }
        if (r[2] > 0) return r[0] <= r[1] ? (r[1] - r[0]) / r[2] + 1 : 1;
        if (r[2] < 0) return r[0] >= r[1] ? (r[0] - r[1]) / -r[2] + 1 : 1;
        return 1;
    }

    bool mayLeaveLoop(const std::vector<Node>& nodes) const {
        for (const Node& n : nodes) {
            const CheckItem& it = item(n.item);
            if (it.kind == ItemKind::User) return true;
            if (it.kind == ItemKind::Word && (it.effect->rule == Rule::ExitFor || it.effect->rule == Rule::Exec))
                return true;
            if (mayLeaveLoop(n.first) || mayLeaveLoop(n.second)) return true;
        }
        return false;
    }

    size_t warnings() const {
        size_t n = 0;
        for (const Finding& f : p.findings) n += f.severity == Severity::Warning;
        return n;
    }

    void sequence(const std::vector<Node>& nodes, State& s) {
        for (size_t i = 0; i < nodes.size(); ++i) {
            const Node& n = nodes[i];
            switch (n.type) {
                case Node::Plain: plain(nodes, i, s); break;
                case Node::If: ifBlock(n, s); break;
                case Node::While: whileLoop(n, s); break;
                case Node::For: forLoop(n, s); break;
            }
        }
    }

    void plain(const std::vector<Node>& nodes, size_t& i, State& s) {
        int32_t at = nodes[i].item;
        const CheckItem& it = item(at);
        switch (it.kind) {
            case ItemKind::Literal: push(s, literalTop(it.literal)); return;
            case ItemKind::Variable: {
                Top t;
                t.kind = stored[size_t(it.variable)] ? kinds[size_t(it.variable)] : ValueKind::Num;
                push(s, t);
                return;
            }
            case ItemKind::User: call(s, it.word, at); return;
            case ItemKind::Unknown:
                if (s.reached) lose(s, at, "unknown word '" + p.tokenOf(at).text + "'");
                return;
            case ItemKind::Def: return;
            case ItemKind::Word: break;
        }
        const StackEffect& e = *it.effect;
        std::string name = quote(p.tokenOf(at).text);
        const Node* next = i + 1 < nodes.size() && nodes[i + 1].type == Node::Plain ? &nodes[i + 1] : nullptr;
        switch (e.rule) {
            case Rule::Clear:
                if (!s.reached) return;
                s.base = ABSOLUTE;
                s.lo = s.hi = 0;
                s.top = Top{};
                return;
            case Rule::StkLen: {
                if (!s.reached) return;
                Top t;
                t.kind = ValueKind::Num;
                if (s.base == ABSOLUTE && s.exact()) t.integer = s.lo;
                else t.depthBelow = true;
                push(s, t);
                return;
            }
            case Rule::ToList: {
                if (!need(s, 1, 1, at, name)) return;
                Top top = s.top;
                s.top = Top{};
                s.top.kind = ValueKind::List;
                if (top.depthBelow) {
                    s.base = ABSOLUTE;
                    s.lo = s.hi = 1;
                } else if (top.integer) {
                    int64_t k = std::max<int64_t>(0, *top.integer);
                    if (!need(s, 1 + k, 1 + k, at, name + " of " + std::to_string(k) + " values")) return;
                    shift(s, -k);
                } else if (top.kind == ValueKind::Str || top.kind == ValueKind::List || top.kind == ValueKind::Seq) {
                    s.top = top;  // no count: nothing happens
                } else {
                    vague(s, at, name + " takes its count from the data");
                    s.lo = s.base == ABSOLUTE ? 1 : -INF;
                    s.top.kind = ValueKind::Any;
                }
                return;
            }
            case Rule::Input: {
                if (!s.reached) return;
                ValueKind k = s.top.kind;
                bool empty = s.base == ABSOLUTE && s.hi == 0;
                if (k == ValueKind::Str) {
                    need(s, 1, 1, at, name);
                } else if (!(empty || k == ValueKind::Num || k == ValueKind::List)) {
                    vague(s, at, name + " takes a prompt only when a string is on top");
                    s.hi = add(s.hi, 1);
                } else {
                    shift(s, 1);
                }
                s.top = Top{};
                s.top.kind = ValueKind::Str;
                return;
            }
            case Rule::MaxMin: {
                ValueKind k = s.top.kind;
                if (k == ValueKind::Num) {
                    if (!need(s, 2, 2, at, name)) return;
                    shift(s, -1);
                } else if (k == ValueKind::Str || k == ValueKind::List || k == ValueKind::Seq) {
                    if (!need(s, 1, 1, at, name)) return;
                } else {
                    if (!need(s, 1, 2, at, name)) return;
                    vague(s, at, name + " takes one value or two, by the kind of the top");
                    s.lo = add(s.lo, -1);
                }
                s.top = Top{};
                return;
            }
            case Rule::Exec: {
                if (!need(s, 1, 1, at, name)) return;
                Top top = s.top;
                shift(s, -1);
                if (top.word >= 0) call(s, top.word, at);
                else lose(s, at, name + " runs a word chosen at run time");
                return;
            }
            case Rule::Quit:
                if (!need(s, 1, 1, at, name)) return;
                s.reached = false;
                if (report && i + 1 < nodes.size())
                    p.warning(nodes[i + 1].item, "this code can never run: 'quit' at " + line(at) + " ends the program");
                i = nodes.size();
                return;
            case Rule::Var: {
                if (!next || item(next->item).kind != ItemKind::Variable) {
                    if (report && s.reached)
                        p.error(at, next ? "'var' must be followed by the name of a variable, not " +
                                               quote(p.tokenOf(next->item).text)
                                         : "'var' at the end of the program names no variable");
                    s.reached = false;
                    return;
                }
                ++i;
                if (!need(s, 1, 1, at, name)) return;
                int32_t v = item(next->item).variable;
                kinds[size_t(v)] = stored[size_t(v)] ? joinKinds(kinds[size_t(v)], s.top.kind) : s.top.kind;
                stored[size_t(v)] = true;
                shift(s, -1);
                s.top = Top{};
                return;
            }
            case Rule::GetId: {
                if (!next || item(next->item).kind != ItemKind::User) {
                    if (report && s.reached) p.error(at, "'getid' must be followed by the name of a user word");
                    s.reached = false;
                    return;
                }
                ++i;
                Top t;
                t.kind = ValueKind::Num;
                t.word = item(next->item).word;
                push(s, t);
                return;
            }
            case Rule::ExitFor:
            case Rule::Fixed:
            default: {
                if (!need(s, e.in, e.in, at, name)) return;
                shift(s, e.out - e.in);
                if (e.keepsTop) {
                    // The top stays, but no longer counts the values below it.
                    if (e.out != e.in) s.top.depthBelow = false;
                    return;
                }
                s.top = Top{};
                s.top.kind = e.result;
                if (it.name == "true") s.top.integer = 1;
                if (it.name == "false") s.top.integer = 0;
                return;
            }
        }
    }

    void ifBlock(const Node& n, State& s) {
        if (!need(s, 1, 1, n.item, "'if'")) return;
        std::optional<bool> cond = truth(s.top);
        shift(s, -1);
        s.top = Top{};
        State yes = s, no = s;
        if (cond == false) yes.reached = false;
        if (cond == true) no.reached = false;
        sequence(n.first, yes);
        sequence(n.second, no);
        auto dy = delta(s, yes), dn = delta(s, no);
        if (dy && dn && *dy != *dn) {
            if (report) {
                int64_t d = *dy - *dn;
                std::string other = n.elseItem >= 0 ? "the else part" : "skipping it";
                p.warning(n.item, "the branches of this 'if' leave different numbers of values: the if part leaves " +
                                      count(std::abs(d), "value", "values") + (d > 0 ? " more" : " fewer") +
                                      " than " + other);
            }
        }
        State joined = join(yes, no);
        if (dy && dn && *dy != *dn) vague(joined, n.item, "the branches of the 'if' leave different depths");
        s = joined;
    }

    // The state on a later pass of a loop whose pass moved from `entry` to
    // `after`: every depth the passes can reach.
    State widen(const State& entry, const State& after) {
        State w = join(entry, after);
        if (w.base != entry.base) return w;
        if (after.lo < entry.lo) w.lo = entry.base == ABSOLUTE ? 0 : -INF;
        if (after.hi > entry.hi) w.hi = INF;
        return w;
    }

    void loopWarning(int32_t at, const char* kind, std::optional<int64_t> d, size_t warningsBefore) {
        // A pass whose change is not known is no finding of its own.
        if (!report || !d || warnings() != warningsBefore) return;
        std::string loop = std::string("each pass of this '") + kind + "' loop ";
        if (*d > 0) p.warning(at, loop + "leaves " + count(*d, "value", "values") + " more on the stack");
        else p.warning(at, loop + "takes " + count(-*d, "value", "values") + " more from the stack than it leaves");
    }

    // What one pass of a loop's body does, counted from the pass's own
    // start (with the counter of a "for" on top, of the given kind; the
    // condition of a "while" taken by its "endwhile"). The same in every
    // context, so it is worked out once a round.
    const State& passEffect(const Node& n, ValueKind top) {
        auto key = std::pair{&n, top};
        auto found = passes_.find(key);
        if (found != passes_.end()) return found->second;
        State body;
        body.reached = true;
        body.base = ENTRY;
        body.top.kind = top;
        bool was = report;
        report = false;
        sequence(n.first, body);
        if (n.type == Node::While && need(body, 1, 1, n.closeItem, "'endwhile'")) shift(body, -1);
        report = was;
        return passes_.emplace(key, body).first->second;
    }

    // The change of depth of every pass, when it is the same on every pass;
    // forCounter is 1 for a "for", whose next pass starts with its counter.
    static std::optional<int64_t> passDelta(const State& pass, int64_t forCounter) {
        if (!pass.reached || pass.base != ENTRY || !pass.exact() || std::abs(pass.lo) >= INF) return std::nullopt;
        return pass.lo + forCounter;
    }

    // The state after a loop whose passes change the depth: the body run
    // once more from every depth the passes can reach.
    State repeat(const Node& n, const State& entry, const State& next) {
        State again = widen(entry, next);
        bool was = report;
        report = false;
        sequence(n.first, again);
        if (n.type == Node::While && need(again, 1, 1, n.closeItem, "'endwhile'")) shift(again, -1);
        report = was;
        return join(widen(entry, next), again);
    }

    void whileLoop(const Node& n, State& s) {
        if (!need(s, 1, 1, n.item, "'while'")) return;
        std::optional<bool> cond = truth(s.top);
        shift(s, -1);
        s.top = Top{};
        if (cond == false) return;
        State entry = s;
        size_t before = warnings();
        State pass = entry;
        sequence(n.first, pass);
        if (!need(pass, 1, 1, n.closeItem, "'endwhile'")) {
            s = cond == true ? pass : entry;
            return;
        }
        shift(pass, -1);
        pass.top = Top{};
        std::optional<int64_t> d = passDelta(passEffect(n, ValueKind::Any), 0);
        State after = pass;
        if (d != 0) {
            loopWarning(n.item, "while", d, before);
            after = repeat(n, entry, pass);
            vague(after, n.item, d ? "the 'while' loop changes the depth on every pass"
                                   : "the depth after the 'while' loop depends on data");
        }
        s = cond == true ? after : join(entry, after);
        if (s.vague.empty()) s.vague = after.vague;
    }

    void forLoop(const Node& n, State& s) {
        if (!need(s, 1, 1, n.item, "'for'")) return;
        int64_t count = passes(s.top, n.item);
        if (count == 0) {
            s.reached = false;  // "for" fails on this range
            return;
        }
        if (mayLeaveLoop(n.first)) count = -1;
        // The counter replaces the count: a number, unless it is the first
        // element of a range that is no literal of numbers.
        bool numbers = s.top.kind == ValueKind::Num || (s.top.literal && s.top.literal->isStr()) ||
                       (s.top.literal && s.top.literal->isList() && s.top.literal->seqLength() > 0 &&
                        s.top.literal->seqAt(0).isNumber());
        s.top = Top{};
        s.top.kind = numbers ? ValueKind::Num : ValueKind::Any;
        State entry = s;
        size_t before = warnings();
        State pass = entry;
        sequence(n.first, pass);
        if (!pass.reached) {
            s = pass;
            return;
        }
        const State& own = passEffect(n, entry.top.kind);
        std::optional<int64_t> d = passDelta(own, 1);
        if (d == 0) {
            s = pass;
            return;
        }
        loopWarning(n.item, "for", d, before);
        // A pass that goes on pushes the next counter.
        State next = pass;
        shift(next, 1);
        if (d && count > 0) {
            // The passes are certain: the last one starts (count - 1) * d from the first.
            if (*d < 0 && count > 1) lastPass(n, own, entry, *d, count, s);
            if (!s.reached) return;
            State end = pass;
            shift(end, (count - 1) * *d);
            end.needAll = std::max(end.needAll, s.needAll);
            end.needMax = std::max(end.needMax, s.needMax);
            s = end;
            return;
        }
        s = repeat(n, entry, next);
        vague(s, n.item, "the 'for' loop changes the depth on every pass");
    }

    // A counting loop of known passes that takes more than it leaves: the
    // values its body needs (own), on its last pass.
    void lastPass(const Node& n, const State& own, const State& entry, int64_t d, int64_t count, State& s) {
        State last = entry;
        shift(last, (count - 1) * d);
        if (last.base == ABSOLUTE) {
            if (last.hi < own.needAll) {
                int64_t k = 1;
                while (add(entry.hi, (k - 1) * d) >= own.needAll) ++k;
                if (report)
                    p.error(n.item, "pass " + std::to_string(k) + " of this 'for' loop finds too few values: each pass takes " +
                                        std::to_string(-d) + " more than it leaves, and there are " + std::to_string(count) +
                                        " passes");
                s.reached = false;
            }
        } else if (last.base == ENTRY) {
            s.needAll = std::max(s.needAll, add(own.needAll, -last.hi));
            s.needMax = std::max(s.needMax, add(own.needMax, -last.lo));
        }
    }

public:
    // A new round: word effects and variable kinds may have changed.
    void newRound() { passes_.clear(); }

private:
    std::map<std::pair<const Node*, ValueKind>, State> passes_;
};

std::string describe(const Effect& e) {
    if (!e.reached) return "never returns to its caller";
    std::string in = e.needAll == e.needMax ? std::to_string(e.needAll)
                     : e.needMax >= INF    ? std::to_string(e.needAll) + ".."
                                           : std::to_string(e.needAll) + ".." + std::to_string(e.needMax);
    std::string out;
    if (e.base == ABSOLUTE) {
        in = "*";
        out = range(e.lo, e.hi);
    } else if (e.base != ENTRY || e.needMax >= INF) {
        out = "?";
    } else {
        out = range(add(e.needMax, e.lo), add(e.needMax, e.hi));
    }
    std::string text = "( " + in + " -- " + out + " )";
    bool exact = e.base == ENTRY && e.exact() && e.needAll == e.needMax && e.needMax < INF;
    if (e.base == ABSOLUTE) text += ", empties the stack";
    if (!exact && !e.vague.empty()) text += ", depends on data: " + e.vague;
    else if (!exact && e.base != ABSOLUTE) text += ", depends on data";
    return text;
}

// Widening of an effect that keeps changing from round to round.
Effect widenEffect(const Effect& old, Effect e) {
    if (!old.reached || !e.reached) return e;
    if (old.base != e.base) {
        e.base = 1 << 30;
        return e;
    }
    if (e.lo < old.lo) e.lo = -INF;
    if (e.hi > old.hi) e.hi = INF;
    if (e.needMax > old.needMax) e.needMax = INF;
    if (e.needAll < old.needAll) e.needAll = 0;
    return e;
}

// Values the program leaves on the stack when it ends, when their number
// is certain, were computed and never used (a "." or a missing print?);
// a program that shows its stack last means to leave them. Only a program
// without errors: where a part of it is wrong, the count is not certain.
void warnUnusedAtEnd(Program& p, const State& s) {
    const std::vector<int32_t>& main = p.lists[0];
    if (main.empty() || !s.reached || s.base != ABSOLUTE || !s.exact() || s.lo <= 0) return;
    for (const Finding& f : p.findings)
        if (f.severity == Severity::Error) return;
    int32_t last = main.back();
    const CheckItem& it = p.items[size_t(last)];
    if (it.kind == ItemKind::Word && it.name == "pstack") return;
    p.warning(last, "the program ends with " + count(s.lo, "value", "values") +
                        " left on the stack and never used: print writes a value, drop drops it");
}

}  // namespace

void analyseStack(Program& p, bool showEffects) {
    std::vector<std::vector<Node>> trees(p.lists.size());
    for (size_t k = 0; k < p.lists.size(); ++k)
        if (!p.listBroken[k]) trees[k] = blockTree(p, p.lists[k]);
    std::vector<Effect> effects(p.definitions.size());
    std::vector<ValueKind> kinds(p.variables.size(), ValueKind::Any);
    std::vector<bool> stored(p.variables.size(), false);
    Flow flow(p, effects, kinds, stored);

    auto entryState = [] {
        State s;
        s.reached = true;
        s.base = ENTRY;
        return s;
    };
    auto unknownEffect = [&] {
        State s = entryState();
        s.base = 1 << 30;
        s.vague = "a block in its body does not close";
        return s;
    };
    auto mainState = [] {
        State s;
        s.reached = true;
        return s;
    };
    // Rounds until no effect and no variable's kind changes.
    for (int round = 0; round < 40; ++round) {
        flow.newRound();
        bool changed = false;
        std::vector<ValueKind> kindsBefore = kinds;
        std::vector<bool> storedBefore = stored;
        for (size_t d = 0; d < p.definitions.size(); ++d) {
            Effect e = entryState();
            if (p.listBroken[d + 1]) e = unknownEffect();
            else flow.run(trees[d + 1], e);
            if (round >= 4) e = widenEffect(effects[d], e);
            if (!sameEffect(e, effects[d])) changed = true;
            effects[d] = e;
        }
        if (!p.listBroken[0]) {
            State s = mainState();
            flow.run(trees[0], s);
        }
        if (!changed && kinds == kindsBefore && stored == storedBefore) break;
    }
    flow.newRound();
    flow.report = true;
    if (!p.listBroken[0] && !p.frontEndFails) {
        State s = mainState();
        flow.run(trees[0], s);
        warnUnusedAtEnd(p, s);
    }
    for (size_t d = 0; d < p.definitions.size(); ++d) {
        if (p.listBroken[d + 1] || !p.definitions[d].runs) continue;
        State e = entryState();
        flow.run(trees[d + 1], e);
    }
    if (!showEffects) return;
    for (size_t d = 0; d < p.definitions.size(); ++d) {
        if (!p.definitions[d].runs) continue;
        const CheckItem& def = p.items[size_t(p.definitions[d].item)];
        p.add(def.token, Severity::Effect, quote(p.tokens[size_t(def.token)].text) + " " + describe(effects[d]));
    }
}

}  // namespace zarvex::tools
