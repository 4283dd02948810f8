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
//
// The walk does not nest on the C++ stack: blocks are walked by tasks on a
// stack of their own (tasks_), each block scheduling the walk of its parts
// and then what comes after them. Outside the reporting walk, a loop body
// is walked once a round for each kind of top it starts with, from a
// depth of its own, and that walk's effect is applied wherever the body
// runs (as a call applies a word's effect): so nested loops cost time
// linear in their number.
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <map>
#include <unordered_map>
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

    // Walks list k (with its block tree) from the state s.
    void run(int32_t k, const BlockTree& tree, State& s) {
        items_ = &p.lists[size_t(k)];
        tree_ = &tree;
        if (leavesOf_.size() < p.lists.size()) leavesOf_.resize(p.lists.size());
        std::vector<int32_t>& leaves = leavesOf_[size_t(k)];
        if (leaves.empty()) countLeaves(tree, leaves);
        leaves_ = &leaves;
        auto state = std::make_shared<State>(s);
        sequence(0, tree.size(), state);
        while (!tasks_.empty()) {
            Task t = std::move(tasks_.back());
            tasks_.pop_back();
            t();
        }
        s = *state;
    }

    // The effect of a call of word w: its running definition's.
    const Effect& effectOfWord(int32_t w) const {
        return effects[size_t(p.words[size_t(w)].definitions.back())];
    }

private:
    using Task = std::function<void()>;
    using StateRef = std::shared_ptr<State>;

    Program& p;
    std::vector<Effect>& effects;
    std::vector<ValueKind>& kinds;
    std::vector<bool>& stored;
    int32_t floating = 0;
    // The list being walked, its block tree and where loops may be left.
    const std::vector<int32_t>* items_ = nullptr;
    const BlockTree* tree_ = nullptr;
    const std::vector<int32_t>* leaves_ = nullptr;
    std::vector<std::vector<int32_t>> leavesOf_;  // by list, made at its first walk
    std::vector<Task> tasks_;
    size_t findingsSeen_ = 0, warnings_ = 0;

    void later(Task t) { tasks_.push_back(std::move(t)); }

    // leaves[i]: the items before position i that may leave a loop (calls,
    // exitfor, exec), parts that never run (between two "else" words) left
    // out.
    void countLeaves(const BlockTree& tree, std::vector<int32_t>& leaves) const {
        leaves.assign(size_t(tree.size()) + 1, 0);
        std::vector<int32_t> unreachable(tree.places.empty() ? 0 : size_t(tree.size()) + 1, 0);
        for (const BlockTree::Place& at : tree.places) {
            if (at.word != BlockWord::If || at.firstElse == at.lastElse) continue;
            ++unreachable[size_t(at.firstElse) + 1];
            --unreachable[size_t(at.lastElse)];
        }
        int32_t skipped = 0;
        for (int32_t i = 0; i < tree.size(); ++i) {
            if (!unreachable.empty()) skipped += unreachable[size_t(i)];
            const CheckItem& it = item(itemAt(i));
            bool leave = it.kind == ItemKind::User ||
                         (it.kind == ItemKind::Word && (it.effect->rule == Rule::ExitFor || it.effect->rule == Rule::Exec));
            leaves[size_t(i) + 1] = leaves[size_t(i)] + (leave && skipped == 0);
        }
    }
    int32_t itemAt(int32_t i) const { return (*items_)[size_t(i)]; }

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

    bool mayLeaveLoop(int32_t o) const {
        return (*leaves_)[size_t(tree_->partner(o))] - (*leaves_)[size_t(o) + 1] > 0;
    }

    size_t warnings() {
        for (; findingsSeen_ < p.findings.size(); ++findingsSeen_)
            warnings_ += p.findings[findingsSeen_].severity == Severity::Warning;
        return warnings_;
    }

    // Walks positions [from, to) of the list from *s.
    void sequence(int32_t from, int32_t to, StateRef s) {
        later([this, from, to, s] { step(from, to, s); });
    }

    void step(int32_t i, int32_t to, const StateRef& s) {
        while (i < to) {
            if (!tree_->opens(i)) {
                plain(i, to, *s);
                noteDepth(i, *s);
                ++i;
                continue;
            }
            int32_t after = tree_->partner(i) + 1;
            later([this, after, to, s] {
                noteDepth(after - 1, *s);
                step(after, to, s);
            });
            switch (tree_->word(i)) {
                case BlockWord::If: ifBlock(i, s); break;
                case BlockWord::While: whileLoop(i, s); break;
                default: forLoop(i, s); break;
            }
            return;
        }
    }

    // What the reporting walk knows of the depth after position i (an
    // item, or a block's closer), when the depths are asked for.
    void noteDepth(int32_t i, const State& s) {
        if (!report || !p.recordDepths || !s.reached || (s.base != ABSOLUTE && s.base != ENTRY)) return;
        size_t at = size_t(itemAt(i));
        if (p.depths.size() < p.items.size()) p.depths.resize(p.items.size());
        if (s.base == ABSOLUTE) {
            p.depths[at] = range(s.lo, s.hi);
            return;
        }
        auto rel = [](int64_t d) {
            return d <= -INF || d >= INF ? std::string("?")
                   : d == 0              ? std::string("entry")
                                         : "entry" + std::string(d > 0 ? "+" : "") + std::to_string(d);
        };
        p.depths[at] = s.exact() ? rel(s.lo) : rel(s.lo) + ".." + (s.hi >= INF ? "" : rel(s.hi));
    }

    // The depths noted in the body of the loop at o hold on its first pass
    // only: they are forgotten when the passes change the depth.
    void forgetDepths(int32_t o) {
        if (!report || !p.recordDepths) return;
        for (int32_t i = o + 1; i < tree_->partner(o); ++i)
            if (size_t(itemAt(i)) < p.depths.size()) p.depths[size_t(itemAt(i))].clear();
    }

    // The item at position i, not a block; the position of the last item it
    // takes goes into i.
    void plain(int32_t& i, int32_t to, State& s) {
        int32_t at = itemAt(i);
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
        const int32_t* next = i + 1 < to && !tree_->opens(i + 1) ? &(*items_)[size_t(i) + 1] : nullptr;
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
                if (report && s.reached && s.top.integer && (*s.top.integer < 0 || *s.top.integer > 255)) {
                    int64_t status = (*s.top.integer % 256 + 256) % 256;
                    p.warning(at, "'quit' with " + std::to_string(*s.top.integer) + " ends with status " +
                                      std::to_string(status) + ": the status is the value modulo 256 (0 to 255)");
                }
                s.reached = false;
                if (report && i + 1 < to)
                    p.warning(itemAt(i + 1), "this code can never run: 'quit' at " + line(at) + " ends the program");
                i = to;
                return;
            case Rule::Var: {
                if (!next || item(*next).kind != ItemKind::Variable) {
                    if (report && s.reached)
                        p.error(at, next ? "'var' must be followed by the name of a variable, not " +
                                               quote(p.tokenOf(*next).text)
                                         : "'var' at the end of the program names no variable");
                    s.reached = false;
                    return;
                }
                ++i;
                if (!need(s, 1, 1, at, name)) return;
                int32_t v = item(*next).variable;
                kinds[size_t(v)] = stored[size_t(v)] ? joinKinds(kinds[size_t(v)], s.top.kind) : s.top.kind;
                stored[size_t(v)] = true;
                shift(s, -1);
                s.top = Top{};
                return;
            }
            case Rule::GetId: {
                if (!next || item(*next).kind != ItemKind::User) {
                    if (report && s.reached) p.error(at, "'getid' must be followed by the name of a user word");
                    s.reached = false;
                    return;
                }
                ++i;
                Top t;
                t.kind = ValueKind::Num;
                t.word = item(*next).word;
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

    void ifBlock(int32_t o, const StateRef& s) {
        int32_t at = itemAt(o);
        if (!need(*s, 1, 1, at, "'if'")) return;
        std::optional<bool> cond = truth(s->top);
        shift(*s, -1);
        s->top = Top{};
        auto yes = std::make_shared<State>(*s), no = std::make_shared<State>(*s);
        if (cond == false) yes->reached = false;
        if (cond == true) no->reached = false;
        bool hasElse = tree_->lastElse(o) >= 0;
        later([this, s, yes, no, at, hasElse] {
            auto dy = delta(*s, *yes), dn = delta(*s, *no);
            if (dy && dn && *dy != *dn && report) {
                int64_t d = *dy - *dn;
                std::string other = hasElse ? "the else part" : "skipping it";
                p.warning(at, "the branches of this 'if' leave different numbers of values: the if part leaves " +
                                  count(std::abs(d), "value", "values") + (d > 0 ? " more" : " fewer") + " than " +
                                  other);
            }
            State joined = join(*yes, *no);
            if (dy && dn && *dy != *dn) vague(joined, at, "the branches of the 'if' leave different depths");
            *s = joined;
        });
        sequence(tree_->secondPartStart(o), tree_->partner(o), no);
        sequence(o + 1, tree_->firstPartEnd(o), yes);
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

    // What the body of the loop at o does when it starts from a depth of
    // its own with `top` on top (the same in every context, so worked out
    // once a round): needs counted from -INF (none yet), so that the
    // effect can be applied to any state (see applyBody). Then `then`.
    void bodyEffect(int32_t o, const Top& top, std::function<void(State)> then) {
        auto& known = bodies_[itemAt(o)];
        for (const auto& [t, e] : known)
            if (t == top) return then(e);
        auto body = std::make_shared<State>();
        body->reached = true;
        body->base = ENTRY;
        body->needAll = body->needMax = -INF;
        body->top = top;
        bool was = report;
        report = false;
        later([this, o, top, body, was, then = std::move(then)] {
            report = was;
            bodies_[itemAt(o)].emplace_back(top, *body);
            then(*body);
        });
        sequence(o + 1, tree_->firstPartEnd(o), body);
    }

    // A body effect with the needs of a walk that starts with none.
    static State counted(State e) {
        e.needAll = std::max<int64_t>(e.needAll, 0);
        e.needMax = std::max<int64_t>(e.needMax, 0);
        return e;
    }

    // What the walk of a body from s gives, from the body's effect e: the
    // depths move by e's, the needs by what e needs below s's depth.
    void applyBody(State& s, const State& e) {
        if (s.base == ENTRY) {
            if (e.needAll > -INF) s.needAll = std::max(s.needAll, add(e.needAll, -s.hi));
            if (e.needMax > -INF) s.needMax = std::max(s.needMax, add(e.needMax, -s.lo));
        }
        if (e.base == ENTRY) {
            s.lo = add(s.lo, e.lo);
            s.hi = add(s.hi, e.hi);
        } else {
            s.base = e.base == ABSOLUTE ? ABSOLUTE : floating++;
            s.lo = e.lo;
            s.hi = e.hi;
        }
        s.reached = e.reached;
        s.top = e.top;
        if (s.vague.empty()) s.vague = e.vague;
    }

    // Walks the body of the loop at o from *s: outside the reporting walk,
    // and where the depth is not counted from an empty stack (whose walk
    // finds failures), by applying the body's effect.
    void walkBody(int32_t o, const StateRef& s) {
        if (!report && s->reached && s->base != ABSOLUTE && s->lo < INF && s->hi > -INF) {
            bodyEffect(o, s->top, [this, o, s](const State& e) {
                // A need below an unbounded depth, from an unbounded one, is the walk's to say.
                if (e.needAll >= INF && s->hi >= INF) return sequence(o + 1, tree_->firstPartEnd(o), s);
                applyBody(*s, e);
            });
            return;
        }
        sequence(o + 1, tree_->firstPartEnd(o), s);
    }

    // What one pass of a loop's body does, counted from the pass's own
    // start (with the counter of a "for" on top, of the given kind; the
    // condition of a "while" taken by its "endwhile"), then `then`.
    void passEffect(int32_t o, ValueKind top, std::function<void(State)> then) {
        Top t;
        t.kind = top;
        bool isWhile = tree_->word(o) == BlockWord::While;
        int32_t close = itemAt(tree_->partner(o));
        bodyEffect(o, t, [this, isWhile, close, then = std::move(then)](State e) {
            State pass = counted(std::move(e));
            bool was = report;
            report = false;
            if (isWhile && need(pass, 1, 1, close, "'endwhile'")) shift(pass, -1);
            report = was;
            then(std::move(pass));
        });
    }

    // The change of depth of every pass, when it is the same on every pass;
    // forCounter is 1 for a "for", whose next pass starts with its counter.
    static std::optional<int64_t> passDelta(const State& pass, int64_t forCounter) {
        if (!pass.reached || pass.base != ENTRY || !pass.exact() || std::abs(pass.lo) >= INF) return std::nullopt;
        return pass.lo + forCounter;
    }

    // The state after a loop whose passes change the depth: the body run
    // once more from every depth the passes can reach. Then `then`.
    void repeat(int32_t o, const State& entry, const State& next, std::function<void(State)> then) {
        auto again = std::make_shared<State>(widen(entry, next));
        State widened = *again;
        bool isWhile = tree_->word(o) == BlockWord::While;
        int32_t close = itemAt(tree_->partner(o));
        bool was = report;
        report = false;
        later([this, again, widened, isWhile, close, was, then = std::move(then)] {
            if (isWhile && need(*again, 1, 1, close, "'endwhile'")) shift(*again, -1);
            report = was;
            then(join(widened, *again));
        });
        walkBody(o, again);
    }

    void whileLoop(int32_t o, const StateRef& s) {
        int32_t at = itemAt(o);
        if (!need(*s, 1, 1, at, "'while'")) return;
        std::optional<bool> cond = truth(s->top);
        shift(*s, -1);
        s->top = Top{};
        if (cond == false) return;
        auto entry = std::make_shared<const State>(*s);
        size_t before = warnings();
        auto pass = std::make_shared<State>(*entry);
        int32_t close = itemAt(tree_->partner(o));
        later([this, o, s, entry, pass, cond, before, at, close] {
            if (!need(*pass, 1, 1, close, "'endwhile'")) {
                *s = cond == true ? *pass : *entry;
                return;
            }
            shift(*pass, -1);
            pass->top = Top{};
            passEffect(o, ValueKind::Any, [this, o, s, entry, pass, cond, before, at](State own) {
                std::optional<int64_t> d = passDelta(own, 0);
                auto finish = [this, s, entry, cond](const State& after) {
                    *s = cond == true ? after : join(*entry, after);
                    if (s->vague.empty()) s->vague = after.vague;
                };
                if (d == 0) return finish(*pass);
                loopWarning(at, "while", d, before);
                forgetDepths(o);
                repeat(o, *entry, *pass, [this, d, at, finish](State after) {
                    vague(after, at, d ? "the 'while' loop changes the depth on every pass"
                                       : "the depth after the 'while' loop depends on data");
                    finish(after);
                });
            });
        });
        walkBody(o, pass);
    }

    void forLoop(int32_t o, const StateRef& s) {
        int32_t at = itemAt(o);
        if (!need(*s, 1, 1, at, "'for'")) return;
        int64_t count = passes(s->top, at);
        if (count == 0) {
            s->reached = false;  // "for" fails on this range
            return;
        }
        if (mayLeaveLoop(o)) count = -1;
        // The counter replaces the count: a number, unless it is the first
        // element of a range that is no literal of numbers.
        bool numbers = s->top.kind == ValueKind::Num || (s->top.literal && s->top.literal->isStr()) ||
                       (s->top.literal && s->top.literal->isList() && s->top.literal->seqLength() > 0 &&
                        s->top.literal->seqAt(0).isNumber());
        s->top = Top{};
        s->top.kind = numbers ? ValueKind::Num : ValueKind::Any;
        auto entry = std::make_shared<const State>(*s);
        size_t before = warnings();
        auto pass = std::make_shared<State>(*entry);
        later([this, o, s, entry, pass, count, before, at] {
            if (!pass->reached) {
                *s = *pass;
                return;
            }
            passEffect(o, entry->top.kind, [this, o, s, entry, pass, count, before, at](State own) {
                std::optional<int64_t> d = passDelta(own, 1);
                if (d == 0) {
                    *s = *pass;
                    return;
                }
                loopWarning(at, "for", d, before);
                forgetDepths(o);
                // A pass that goes on pushes the next counter.
                State next = *pass;
                shift(next, 1);
                if (d && count > 0) {
                    // The passes are certain: the last one starts (count - 1) * d from the first.
                    if (*d < 0 && count > 1) lastPass(at, own, *entry, *d, count, *s);
                    if (!s->reached) return;
                    State end = *pass;
                    shift(end, (count - 1) * *d);
                    end.needAll = std::max(end.needAll, s->needAll);
                    end.needMax = std::max(end.needMax, s->needMax);
                    *s = end;
                    return;
                }
                repeat(o, *entry, next, [this, s, at](State after) {
                    *s = std::move(after);
                    vague(*s, at, "the 'for' loop changes the depth on every pass");
                });
            });
        });
        walkBody(o, pass);
    }

    // A counting loop of known passes that takes more than it leaves: the
    // values its body needs (own), on its last pass.
    void lastPass(int32_t at, const State& own, const State& entry, int64_t d, int64_t count, State& s) {
        State last = entry;
        shift(last, (count - 1) * d);
        if (last.base == ABSOLUTE) {
            if (last.hi < own.needAll) {
                int64_t k = 1;
                while (add(entry.hi, (k - 1) * d) >= own.needAll) ++k;
                if (report)
                    p.error(at, "pass " + std::to_string(k) + " of this 'for' loop finds too few values: each pass takes " +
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
    void newRound() { bodies_.clear(); }

private:
    // The body effects of this round, by the item of the loop's opener.
    std::unordered_map<int32_t, std::vector<std::pair<Top, State>>> bodies_;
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
    std::vector<BlockTree> trees(p.lists.size());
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
            else flow.run(int32_t(d + 1), trees[d + 1], e);
            if (round >= 4) e = widenEffect(effects[d], e);
            if (!sameEffect(e, effects[d])) changed = true;
            effects[d] = e;
        }
        if (!p.listBroken[0]) {
            State s = mainState();
            flow.run(0, trees[0], s);
        }
        if (!changed && kinds == kindsBefore && stored == storedBefore) break;
    }
    flow.newRound();
    flow.report = true;
    if (!p.listBroken[0] && !p.frontEndFails) {
        State s = mainState();
        flow.run(0, trees[0], s);
        warnUnusedAtEnd(p, s);
    }
    for (size_t d = 0; d < p.definitions.size(); ++d) {
        if (p.listBroken[d + 1] || !p.definitions[d].runs) continue;
        State e = entryState();
        flow.run(int32_t(d + 1), trees[d + 1], e);
    }
    if (!showEffects) return;
    for (size_t d = 0; d < p.definitions.size(); ++d) {
        if (!p.definitions[d].runs) continue;
        const CheckItem& def = p.items[size_t(p.definitions[d].item)];
        p.add(def.token, Severity::Effect, quote(p.tokens[size_t(def.token)].text) + " " + describe(effects[d]));
    }
}

}  // namespace zarvex::tools
