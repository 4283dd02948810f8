// Liveness of variables for the in-place analysis: summaries of what
// stretches of items read before they store, and the backward scan that
// decides which reads may move their value.
//
// Summaries (summarize): going backwards over a list, the stretch after
// each item is described by the variables it may read before storing them
// and those it stores on every path (at most SET_LIMIT of each, beyond
// that "any"). A block is summed up when its opener is reached: an "if" is
// either of its parts (the reads of both, the stores of both), a "while"
// body may not run (its stores do not count), a "for" body runs at least
// once; every loop body's own summary is kept for the scan below.
//
// The scan (deadReads) keeps, for every variable, whether some path from
// the current place looks at it before storing into it (live). Going
// backwards, a read makes its variable live (and was dead itself when the
// variable was not live after it), a store makes it dead, a call applies
// its word's summary and a barrier makes everything live. So that a
// barrier costs nothing per variable, "everything live" moves a barrier
// stamp: an entry last set before the barrier counts as live.
//
// Blocks need the state at two places to be joined, and this is what the
// undo log is for. Every change of the state is logged with the value and
// stamp it replaced (a barrier logs the barrier before it). Reaching a
// block's closer, the scan notes the log's length; the entries after it
// are then exactly the variables the block changed, with their values at
// the closer. The joins, at the opener:
//   - an "if" without "else", and a "while" (its condition may skip the
//     body): a variable is live before the block when live before the body
//     or live after the block (its logged value);
//   - an "if" with "else": the part after the last "else" is scanned first;
//     at the "else" its live.log are recorded and rolled back from the log,
//     so that the part before it starts from the state at "endif" too; at
//     the "if", a variable is live when live before either part;
//   - a "for" body runs at least once: no join.
// The end of a loop body goes on at the body's start too: what the body
// reads first is made live there. Once joined, a block's log entries are
// compacted to one per variable (the oldest, holding its value before the
// block), so nested blocks cost no more than their size; a block that
// changed more than SET_LIMIT variables marks its log "lost", and a join
// with a lost part makes everything live.
//
// The state is this file's own (sized by readyAnalysisState to the
// variables there are, and started afresh there for every list).
#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/state.hpp"
#include "executor/update_analysis.hpp"

namespace zarvex::updates {

// ---- summaries: what a stretch of items reads before it stores ----

namespace {

// Marks for set operations, indexed by slot: a fresh stamp marks a set
// without clearing the marks of the one before.
struct Marks {
    std::vector<uint32_t> seen;
    uint32_t stamp = 0;

    uint32_t fresh() {
        if (++stamp == 0) {
            std::fill(seen.begin(), seen.end(), 0);
            stamp = 1;
        }
        return stamp;
    }
};
Marks marks;

bool contains(const std::vector<int32_t>& v, int32_t x) {
    for (int32_t y : v)
        if (y == x) return true;
    return false;
}

}  // namespace

void makeAny(Summary& s) {
    s.any = true;
    s.reads.clear();
    s.stores.clear();
}

// A read of x before the stretch s.
void readBefore(Summary& s, int32_t x) {
    if (s.any || contains(s.reads, x)) return;
    s.reads.push_back(x);
    if (s.reads.size() > SET_LIMIT) makeAny(s);
}

namespace {

// A store into x before the stretch s.
void storeBefore(Summary& s, int32_t x) {
    if (s.any) return;
    for (size_t k = 0; k < s.reads.size(); ++k) {
        if (s.reads[k] == x) {
            s.reads[k] = s.reads.back();
            s.reads.pop_back();
            break;
        }
    }
    if (!contains(s.stores, x) && s.stores.size() < SET_LIMIT) s.stores.push_back(x);
}

// The stretch r before the stretch s: r's reads, s's reads that r does not
// store first, and the stores of both.
void prepend(Summary& s, const Summary& r) {
    if (s.any || r.any) {
        makeAny(s);
        return;
    }
    uint32_t stored = marks.fresh();
    for (int32_t x : r.stores) marks.seen[size_t(x)] = stored;
    std::vector<int32_t> reads;
    for (int32_t x : s.reads)
        if (marks.seen[size_t(x)] != stored) reads.push_back(x);
    uint32_t have = marks.fresh();
    for (int32_t x : reads) marks.seen[size_t(x)] = have;
    for (int32_t x : r.reads)
        if (marks.seen[size_t(x)] != have) reads.push_back(x);
    if (reads.size() > SET_LIMIT) {
        makeAny(s);
        return;
    }
    s.reads = std::move(reads);
    uint32_t kept = marks.fresh();
    for (int32_t x : s.stores) marks.seen[size_t(x)] = kept;
    for (int32_t x : r.stores)
        if (marks.seen[size_t(x)] != kept && s.stores.size() < SET_LIMIT) s.stores.push_back(x);
}

// One of a and b runs: the reads of either, the stores of both.
Summary either(const Summary& a, const Summary& b) {
    Summary r;
    if (a.any || b.any) {
        r.any = true;
        return r;
    }
    r.reads = a.reads;
    uint32_t have = marks.fresh();
    for (int32_t x : r.reads) marks.seen[size_t(x)] = have;
    for (int32_t x : b.reads)
        if (marks.seen[size_t(x)] != have) r.reads.push_back(x);
    if (r.reads.size() > SET_LIMIT) makeAny(r);
    if (r.any) return r;
    uint32_t inB = marks.fresh();
    for (int32_t x : b.stores) marks.seen[size_t(x)] = inB;
    for (int32_t x : a.stores)
        if (marks.seen[size_t(x)] == inB) r.stores.push_back(x);
    return r;
}

}  // namespace

Summary everything() {
    Summary s;
    s.any = true;
    return s;
}

// What a call of the user word of item it does to the variables.
Summary callSummary(const Item& it) {
    int32_t index = userWordIndex(it.number);
    if (it.number < 1 || size_t(index) >= userWords.size()) return everything();
    const UserWord& w = userWords[size_t(index)];
    if (!w.hasBody || w.facts.of != w.body || w.facts.readsAny) return everything();
    Summary s;
    s.reads = w.facts.reads;
    s.stores = w.facts.stores;
    return s;
}

ListSummaries summarize(const std::vector<Item>& list, const Shape& sh) {
    struct Frame {
        uint8_t kind;
        int32_t opener;
        Summary cur;
        Summary elsePart;
        bool haveElse = false;
    };
    ListSummaries out;
    std::vector<Frame> frames(1);
    for (int32_t i = int32_t(list.size()) - 1; i >= 0; --i) {
        const Item& it = list[size_t(i)];
        Summary& cur = frames.back().cur;
        switch (sh.role[size_t(i)]) {
            case READ: readBefore(cur, it.number); break;
            case TARGET: storeBefore(cur, it.number); break;
            case CALL: prepend(cur, callSummary(it)); break;
            case BARRIER: makeAny(cur); break;
            case ENDIF:
            case ENDWHILE:
            case ENDFOR: frames.push_back(Frame{sh.role[size_t(sh.partner(size_t(i)))], sh.partner(size_t(i)), {}, {}}); break;
            case ELSE: {
                // The last "else" of the innermost "if": the part after it is done.
                Frame& f = frames.back();
                f.elsePart = std::move(f.cur);
                f.cur = Summary();
                f.haveElse = true;
                i = sh.firstElse(size_t(f.opener));  // what lies between the elses never runs
                break;
            }
            case IF:
            case WHILE:
            case FOR: {
                Frame f = std::move(frames.back());
                frames.pop_back();
                Summary region;
                if (f.kind == IF) {
                    region = either(f.cur, f.elsePart);  // no "else": the part may not run at all
                } else {
                    region.any = f.cur.any;
                    region.reads = f.cur.reads;
                    if (f.kind == FOR) region.stores = f.cur.stores;  // the body runs at least once
                    out.loops[i] = std::move(f.cur);
                }
                prepend(frames.back().cur, region);
                break;
            }
            default: break;
        }
    }
    out.whole = std::move(frames.back().cur);
    return out;
}

// ---- liveness, backwards, with the decisions for the reads ----

namespace {

constexpr int32_t LOG_BARRIER = -1;
constexpr int32_t LOG_LOST = -2;  // a block's live.log were too many to keep

// An entry of the undo log: the slot and what it held before the change
// (LOG_BARRIER: the barrier stamp before the barrier).
struct LogEntry {
    int32_t slot;
    uint8_t value;
    uint32_t stamp;
};

// live value[x]: some path from here looks at x before storing into it.
// Entries stamped before the barrier count as live. Every change is
// logged so that a block can be merged with, or rolled back to, the state
// after it.
struct LiveState {
    std::vector<uint8_t> value;
    std::vector<uint32_t> stamp;
    uint32_t barrier = 1;
    uint32_t clock = 1;
    std::vector<LogEntry> log;
};
LiveState live;

bool isLive(int32_t x) { return live.stamp[size_t(x)] < live.barrier || live.value[size_t(x)]; }

void setLive(int32_t x, bool v) {
    live.log.push_back(LogEntry{x, live.value[size_t(x)], live.stamp[size_t(x)]});
    live.value[size_t(x)] = v;
    live.stamp[size_t(x)] = ++live.clock;
}

void everythingLive() {
    live.log.push_back(LogEntry{LOG_BARRIER, 0, live.barrier});
    live.barrier = ++live.clock;
}

void makeLive(int32_t x) {
    if (!isLive(x)) setLive(x, true);
}

void makeDead(int32_t x) {
    if (isLive(x)) setLive(x, false);
}

void applyCall(const Summary& s) {
    if (s.any) {
        everythingLive();
        return;
    }
    for (int32_t x : s.stores) makeDead(x);
    for (int32_t x : s.reads) makeLive(x);
}

// The variables changed since log position start, each with its value
// then (judged against the barrier then); false when that is lost.
bool changedSince(size_t start, uint32_t barrierThen, std::vector<std::pair<int32_t, bool>>& out) {
    uint32_t stamp = marks.fresh();
    for (size_t k = start; k < live.log.size(); ++k) {
        const LogEntry& e = live.log[k];
        if (e.slot == LOG_LOST) return false;
        if (e.slot < 0 || marks.seen[size_t(e.slot)] == stamp) continue;
        marks.seen[size_t(e.slot)] = stamp;
        out.push_back({e.slot, e.stamp < barrierThen || e.value});
    }
    return true;
}

// Rewrites the log since start as one entry per variable (and the first
// barrier), or as "lost" when that is too long. The state stays.
void compact(size_t start) {
    std::vector<LogEntry> firsts;
    bool barrier = false;
    LogEntry firstBarrier{};
    uint32_t stamp = marks.fresh();
    for (size_t k = start; k < live.log.size(); ++k) {
        const LogEntry& e = live.log[k];
        if (e.slot == LOG_LOST) {
            firsts.clear();
            barrier = false;
            live.log.resize(start);
            live.log.push_back(LogEntry{LOG_LOST, 0, 0});
            return;
        }
        if (e.slot == LOG_BARRIER) {
            if (!barrier) firstBarrier = e;
            barrier = true;
        } else if (marks.seen[size_t(e.slot)] != stamp) {
            marks.seen[size_t(e.slot)] = stamp;
            firsts.push_back(e);
        }
    }
    live.log.resize(start);
    if (firsts.size() > SET_LIMIT) {
        live.log.push_back(LogEntry{LOG_LOST, 0, 0});
        return;
    }
    if (barrier) live.log.push_back(firstBarrier);
    live.log.insert(live.log.end(), firsts.begin(), firsts.end());
}

void rollBack(size_t start) {
    while (live.log.size() > start) {
        const LogEntry& e = live.log.back();
        if (e.slot == LOG_BARRIER) {
            live.barrier = e.stamp;
        } else {
            live.value[size_t(e.slot)] = e.value;
            live.stamp[size_t(e.slot)] = e.stamp;
        }
        live.log.pop_back();
    }
}

// The state before a block that may be skipped: live before it on either path.
void joinWithSkipped(size_t start, uint32_t barrierThen) {
    std::vector<std::pair<int32_t, bool>> then;
    if (!changedSince(start, barrierThen, then)) {
        everythingLive();
        return;
    }
    for (auto [x, wasLive] : then)
        if (wasLive) makeLive(x);
}

}  // namespace

void readyAnalysisState() {
    size_t slots = varTable.size() + 2;
    // Each on its own: memory running out between the two leaves them unequal.
    if (live.value.size() < slots) live.value.resize(slots, 0);
    if (live.stamp.size() < slots) live.stamp.resize(slots, 0);
    if (marks.seen.size() < slots) marks.seen.resize(slots, 0);
    if (live.clock > (1u << 31)) {
        std::fill(live.stamp.begin(), live.stamp.end(), 0);
        live.barrier = live.clock = 1;
    }
    live.log.clear();
    everythingLive();  // after the end of a list, anything may look
}

// Marks each read of the list that the next access of its variable, on
// every path, is a store into it.
std::vector<bool> deadReads(const std::vector<Item>& list, const Shape& sh, const ListSummaries& sums) {
    struct Frame {
        uint8_t kind;
        int32_t opener;
        size_t start;          // log position when the block began
        uint32_t barrierThen;  // and the barrier then
        // The part after the last "else", once done: its state where the
        // variables changed, whether it met a barrier, whether that is lost.
        std::vector<std::pair<int32_t, bool>> elseState;
        bool elseBarrier = false;
        bool elseLost = false;
        bool haveElse = false;
    };
    std::vector<bool> dead(list.size(), false);
    readyAnalysisState();
    std::vector<Frame> frames;
    for (int32_t i = int32_t(list.size()) - 1; i >= 0; --i) {
        const Item& it = list[size_t(i)];
        switch (sh.role[size_t(i)]) {
            case READ:
                dead[size_t(i)] = !isLive(it.number);
                makeLive(it.number);
                break;
            case TARGET: makeDead(it.number); break;
            case CALL: applyCall(callSummary(it)); break;
            case BARRIER: everythingLive(); break;
            case ENDIF:
            case ENDWHILE:
            case ENDFOR: {
                int32_t o = sh.partner(size_t(i));
                frames.push_back(Frame{sh.role[size_t(o)], o, live.log.size(), live.barrier, {}});
                if (sh.role[size_t(o)] != IF) {
                    // The end of a loop body goes on after the loop or at the
                    // body's start: what the body reads first is live here.
                    auto found = sums.loops.find(o);
                    if (found == sums.loops.end() || found->second.any) {
                        everythingLive();
                    } else {
                        for (int32_t x : found->second.reads) makeLive(x);
                    }
                }
                break;
            }
            case ELSE: {
                Frame& f = frames.back();
                f.haveElse = true;
                f.elseBarrier = live.barrier != f.barrierThen;
                std::vector<std::pair<int32_t, bool>> changed;
                if (!changedSince(f.start, f.barrierThen, changed)) {
                    f.elseLost = true;
                    everythingLive();
                } else {
                    for (const auto& c : changed) f.elseState.push_back({c.first, isLive(c.first)});
                    rollBack(f.start);  // the part before the "else" starts from the state after "endif"
                }
                i = sh.firstElse(size_t(f.opener));
                break;
            }
            case IF: {
                Frame f = std::move(frames.back());
                frames.pop_back();
                if (!f.haveElse) {
                    joinWithSkipped(f.start, f.barrierThen);
                } else {
                    std::vector<std::pair<int32_t, bool>> thenChanged;
                    if (f.elseLost || !changedSince(f.start, f.barrierThen, thenChanged)) {
                        everythingLive();
                    } else {
                        // Live before "if" when live before either part.
                        std::unordered_map<int32_t, bool> elseLive(f.elseState.begin(), f.elseState.end());
                        std::vector<std::pair<int32_t, bool>> result;
                        for (auto [x, before] : thenChanged) {
                            auto e = elseLive.find(x);
                            bool viaElse = e != elseLive.end() ? e->second : (f.elseBarrier || before);
                            result.push_back({x, isLive(x) || viaElse});
                            if (e != elseLive.end()) elseLive.erase(e);
                        }
                        for (auto [x, v] : elseLive) result.push_back({x, isLive(x) || v});
                        if (f.elseBarrier) everythingLive();
                        for (auto [x, v] : result)
                            if (isLive(x) != v) setLive(x, v);
                    }
                }
                compact(f.start);
                break;
            }
            case WHILE: {
                Frame f = std::move(frames.back());
                frames.pop_back();
                joinWithSkipped(f.start, f.barrierThen);  // a false condition skips the body
                compact(f.start);
                break;
            }
            case FOR: {
                Frame f = std::move(frames.back());
                frames.pop_back();
                compact(f.start);
                break;
            }
            default: break;
        }
    }
    return dead;
}

}  // namespace zarvex::updates
