// Where updates can happen in place: the analysis of the item lists.
//
// Two things are decided here, once per list, before it runs; loans.cpp
// does them at run time.
//
// 1. Reads that may move their variable's value to the stack. A read of x
//    qualifies when, on every path the program can take from it, the next
//    thing that looks at x is a store into x ("var x"): then nothing can
//    see that the variable's list has moved. This is liveness, computed
//    backwards over the list. Predefined words never look at variables; a
//    call of a user word looks at the variables its body (and everything it
//    calls) may read before storing them, and stores those it stores on
//    every path; "exec", "getid", "quit", an item that ends the program and
//    a call of a word without analysable body look at everything, and so
//    does the end of a list (a word returns to callers that may read
//    anything; after the program comes the next interactive entry).
//    Blocks: the paths of "if"/"else"/"endif" meet at the "if"; a "while"
//    body runs any number of times, a "for" body at least once, so the
//    variables the body reads before storing them are live at its end.
//    A list whose blocks do not nest (a block crossing a definition, a
//    stray "else", an "endfor" without its "for") gets no moves at all,
//    and its word counts as looking at everything.
//
// 2. "get"s that may hand their element out of the list. The element's
//    slot is left empty, so the list must not be looked at until a "set"
//    refills it: the analysis follows the list's place on the stack from
//    the "get" through straight-line items (stack shuffles, words and calls
//    of known stack effect that stay above it) to a "set" whose sequence it
//    is, and pairs the two.
//
// Both are linear in the size of the lists: a summary lists at most
// SET_LIMIT variables (beyond that it says "any"), and a "get" looks at
// most TAKE_REACH items ahead.
//
// ZARVEX_NO_INPLACE=1 in the environment turns both off: every read copies
// and every "get" copies, which the tests compare against.
#include <cstdlib>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/state.hpp"
#include "executor/executor.hpp"
#include "words/arithmetic.hpp"
#include "words/compare_bits.hpp"
#include "words/console_files.hpp"
#include "words/conversions.hpp"
#include "words/lists_strings.hpp"
#include "words/stack_words.hpp"
#include "words/system_time.hpp"

namespace zarvex {

namespace {

constexpr size_t SET_LIMIT = 64;
constexpr size_t TAKE_REACH = 256;

// ---- what an item does ----

enum Role : uint8_t {
    PLAIN,    // a literal or a predefined word that touches no variable
    READ,     // a variable read
    STORE,    // "var" with its name after it
    TARGET,   // that name
    SKIPPED,  // the name after "getid", never run
    CALL,     // a user word
    BARRIER,  // looks at every variable, or ends the program
    IF, ELSE, ENDIF, WHILE, ENDWHILE, FOR, ENDFOR,
};

// How a predefined word moves the stack, for following a list's place.
enum class Shuffle : uint8_t { Fixed, Swap, Rot, Over, Dup, Nip, Drop, Set, Unknown };

struct WordInfo {
    Role role = PLAIN;
    Shuffle shuffle = Shuffle::Unknown;
    int8_t pops = 0;
    int8_t pushes = 0;
};

const WordInfo& infoOf(WordHandler h) {
    static const std::unordered_map<WordHandler, WordInfo> table = [] {
        std::unordered_map<WordHandler, WordInfo> t;
        auto fixed = [&](std::initializer_list<WordHandler> hs, int pops, int pushes) {
            for (WordHandler w : hs) t[w] = WordInfo{PLAIN, Shuffle::Fixed, int8_t(pops), int8_t(pushes)};
        };
        fixed({suma, sub, mul, div, modulus, mypower, less, greater, isEqual, notEqual, lessOrEqual,
               greaterOrEqual, isAnd, isOr, isXor, bitand_, bitor_, bitxor, inttobits, repe, chain, ldel,
               fopen},
              2, 1);
        fixed({negate, absolute, mysum, mysqrt, mysin, myarcsin, mycos, myarccos, mytan, myarctan, mylog,
               mysign, myint, tonum, tochar, tostr, isNot, bitnot, bitstoint, lflush, rever, flat, mysplit,
               mytrim, mysort, myupper, mylower, fgets, sysCommand},
              1, 1);
        fixed({myrnd, mypi, stklen, consTrue, consFalse, consINF, consNAN, version, thePlatform, mytime,
               mydate, millisec, argument},
              0, 1);
        fixed({len, headItem, tailItem, isANumber, isAString}, 1, 2);
        fixed({lget, myfind}, 2, 2);
        fixed({lput, mysubst}, 3, 1);
        fixed({slice}, 3, 2);
        fixed({printItemStack, mysleep, fclose}, 1, 0);
        fixed({fputs}, 2, 0);
        fixed({newLine, clearscreen, void_}, 0, 0);
        t[lset] = WordInfo{PLAIN, Shuffle::Set, 3, 1};
        t[swap] = WordInfo{PLAIN, Shuffle::Swap, 2, 2};
        t[rotate] = WordInfo{PLAIN, Shuffle::Rot, 3, 3};
        t[over] = WordInfo{PLAIN, Shuffle::Over, 2, 3};
        t[duplicate] = WordInfo{PLAIN, Shuffle::Dup, 1, 2};
        t[nip] = WordInfo{PLAIN, Shuffle::Nip, 2, 1};
        t[drop] = WordInfo{PLAIN, Shuffle::Drop, 1, 0};
        // Words whose stack effect depends on what they find: max, min,
        // tolist, input, clear, pstack (the defaults: plain, unknown).
        t[setvar] = WordInfo{STORE};
        t[getid] = WordInfo{BARRIER};
        t[myexec] = WordInfo{BARRIER};
        t[ended] = WordInfo{BARRIER};
        t[myif] = WordInfo{IF};
        t[myelse] = WordInfo{ELSE};
        t[myendif] = WordInfo{ENDIF};
        t[mywhile] = WordInfo{WHILE};
        t[myendwhile] = WordInfo{ENDWHILE};
        t[myfor] = WordInfo{FOR};
        t[myendfor] = WordInfo{ENDFOR};
        return t;
    }();
    static const WordInfo other;
    auto found = table.find(h);
    return found == table.end() ? other : found->second;
}

// ---- the block structure of a list ----

struct Shape {
    bool regular = true;
    std::vector<uint8_t> role;
    std::vector<int32_t> partner;    // opener <-> closer
    std::vector<int32_t> firstElse;  // of an "if": its first and last "else" (-1: none)
    std::vector<int32_t> lastElse;
};

// The links the front end gave an opener agree with the blocks as nested.
bool linksAgree(const std::vector<Item>& list, const Shape& sh, int32_t o, int32_t close) {
    const Item& op = list[size_t(o)];
    if (sh.role[size_t(o)] == FOR) return true;
    if (!op.linked || op.endOffset != close - o) return false;
    if (sh.role[size_t(o)] == IF) return op.elseOffset == (sh.lastElse[size_t(o)] < 0 ? 0 : sh.lastElse[size_t(o)] - o);
    return true;
}

Role closerOf(uint8_t opener) { return opener == IF ? ENDIF : opener == WHILE ? ENDWHILE : ENDFOR; }

Shape shapeOf(const std::vector<Item>& list) {
    const int32_t n = int32_t(list.size());
    Shape sh;
    sh.role.assign(size_t(n), PLAIN);
    sh.partner.assign(size_t(n), -1);
    sh.firstElse.assign(size_t(n), -1);
    sh.lastElse.assign(size_t(n), -1);
    std::vector<int32_t> open;
    auto irregular = [&] {
        sh.regular = false;
        return sh;
    };
    for (int32_t i = 0; i < n; ++i) {
        const Item& it = list[size_t(i)];
        if (it.kind == VARIABLE) {
            sh.role[size_t(i)] = READ;
            continue;
        }
        if (it.kind == MYWORD) {
            sh.role[size_t(i)] = CALL;
            continue;
        }
        if (it.kind != WORD) {
            if (it.kind != NUMBER && it.kind != STRING) sh.role[size_t(i)] = BARRIER;
            continue;
        }
        Role r = infoOf(it.handler).role;
        if (r == STORE) {
            if (i + 1 < n && list[size_t(i) + 1].kind == VARIABLE) {
                sh.role[size_t(i)] = STORE;
                sh.role[size_t(++i)] = TARGET;
            } else {
                sh.role[size_t(i)] = BARRIER;  // fails
            }
            continue;
        }
        sh.role[size_t(i)] = r;
        if (it.handler == getid) {
            if (i + 1 < n) sh.role[size_t(++i)] = SKIPPED;
        } else if (r == IF || r == WHILE || r == FOR) {
            open.push_back(i);
        } else if (r == ELSE) {
            if (open.empty() || sh.role[size_t(open.back())] != IF) return irregular();
            int32_t o = open.back();
            if (sh.firstElse[size_t(o)] < 0) sh.firstElse[size_t(o)] = i;
            sh.lastElse[size_t(o)] = i;
            sh.partner[size_t(i)] = o;
        } else if (r == ENDIF || r == ENDWHILE || r == ENDFOR) {
            if (open.empty() || closerOf(sh.role[size_t(open.back())]) != r) return irregular();
            int32_t o = open.back();
            open.pop_back();
            if (!linksAgree(list, sh, o, i)) return irregular();
            sh.partner[size_t(o)] = i;
            sh.partner[size_t(i)] = o;
        }
    }
    if (!open.empty()) return irregular();
    return sh;
}

// ---- summaries: what a stretch of items reads before it stores ----

struct Summary {
    bool any = false;             // may read any variable
    std::vector<int32_t> reads;   // may read before storing (when not any)
    std::vector<int32_t> stores;  // stores on every path (at most SET_LIMIT of them)
};

// Marks for set operations, indexed by slot.
std::vector<uint32_t> seen;
uint32_t seenStamp = 0;

uint32_t freshStamp() {
    if (++seenStamp == 0) {
        std::fill(seen.begin(), seen.end(), 0);
        seenStamp = 1;
    }
    return seenStamp;
}

bool contains(const std::vector<int32_t>& v, int32_t x) {
    for (int32_t y : v)
        if (y == x) return true;
    return false;
}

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
    uint32_t stored = freshStamp();
    for (int32_t x : r.stores) seen[size_t(x)] = stored;
    std::vector<int32_t> reads;
    for (int32_t x : s.reads)
        if (seen[size_t(x)] != stored) reads.push_back(x);
    uint32_t have = freshStamp();
    for (int32_t x : reads) seen[size_t(x)] = have;
    for (int32_t x : r.reads)
        if (seen[size_t(x)] != have) reads.push_back(x);
    if (reads.size() > SET_LIMIT) {
        makeAny(s);
        return;
    }
    s.reads = std::move(reads);
    uint32_t kept = freshStamp();
    for (int32_t x : s.stores) seen[size_t(x)] = kept;
    for (int32_t x : r.stores)
        if (seen[size_t(x)] != kept && s.stores.size() < SET_LIMIT) s.stores.push_back(x);
}

// One of a and b runs: the reads of either, the stores of both.
Summary either(const Summary& a, const Summary& b) {
    Summary r;
    if (a.any || b.any) {
        r.any = true;
        return r;
    }
    r.reads = a.reads;
    uint32_t have = freshStamp();
    for (int32_t x : r.reads) seen[size_t(x)] = have;
    for (int32_t x : b.reads)
        if (seen[size_t(x)] != have) r.reads.push_back(x);
    if (r.reads.size() > SET_LIMIT) makeAny(r);
    if (r.any) return r;
    uint32_t inB = freshStamp();
    for (int32_t x : b.stores) seen[size_t(x)] = inB;
    for (int32_t x : a.stores)
        if (seen[size_t(x)] == inB) r.stores.push_back(x);
    return r;
}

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

// The summary of a whole list, and of every loop body in it (by opener),
// from the end backwards.
struct ListSummaries {
    Summary whole;
    std::unordered_map<int32_t, Summary> loops;
};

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
            case ENDFOR: frames.push_back(Frame{sh.role[size_t(sh.partner[size_t(i)])], sh.partner[size_t(i)], {}, {}}); break;
            case ELSE: {
                // The last "else" of the innermost "if": the part after it is done.
                Frame& f = frames.back();
                f.elsePart = std::move(f.cur);
                f.cur = Summary();
                f.haveElse = true;
                i = sh.firstElse[size_t(f.opener)];  // what lies between the elses never runs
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

// live[x]: some path from here looks at x before storing into it. Entries
// older than the last barrier count as live. Changes are logged so that a
// block can be merged with, or rolled back to, the state after it.
std::vector<uint8_t> liveValue;
std::vector<uint32_t> liveStamp;
uint32_t barrierStamp = 1;
uint32_t clockStamp = 1;

constexpr int32_t LOG_BARRIER = -1;
constexpr int32_t LOG_LOST = -2;  // a block's changes were too many to keep

struct LogEntry {
    int32_t slot;
    uint8_t value;
    uint32_t stamp;
};
std::vector<LogEntry> changes;

bool isLive(int32_t x) { return liveStamp[size_t(x)] < barrierStamp || liveValue[size_t(x)]; }

void setLive(int32_t x, bool v) {
    changes.push_back(LogEntry{x, liveValue[size_t(x)], liveStamp[size_t(x)]});
    liveValue[size_t(x)] = v;
    liveStamp[size_t(x)] = ++clockStamp;
}

void everythingLive() {
    changes.push_back(LogEntry{LOG_BARRIER, 0, barrierStamp});
    barrierStamp = ++clockStamp;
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
    uint32_t stamp = freshStamp();
    for (size_t k = start; k < changes.size(); ++k) {
        const LogEntry& e = changes[k];
        if (e.slot == LOG_LOST) return false;
        if (e.slot < 0 || seen[size_t(e.slot)] == stamp) continue;
        seen[size_t(e.slot)] = stamp;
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
    uint32_t stamp = freshStamp();
    for (size_t k = start; k < changes.size(); ++k) {
        const LogEntry& e = changes[k];
        if (e.slot == LOG_LOST) {
            firsts.clear();
            barrier = false;
            changes.resize(start);
            changes.push_back(LogEntry{LOG_LOST, 0, 0});
            return;
        }
        if (e.slot == LOG_BARRIER) {
            if (!barrier) firstBarrier = e;
            barrier = true;
        } else if (seen[size_t(e.slot)] != stamp) {
            seen[size_t(e.slot)] = stamp;
            firsts.push_back(e);
        }
    }
    changes.resize(start);
    if (firsts.size() > SET_LIMIT) {
        changes.push_back(LogEntry{LOG_LOST, 0, 0});
        return;
    }
    if (barrier) changes.push_back(firstBarrier);
    changes.insert(changes.end(), firsts.begin(), firsts.end());
}

void rollBack(size_t start) {
    while (changes.size() > start) {
        const LogEntry& e = changes.back();
        if (e.slot == LOG_BARRIER) {
            barrierStamp = e.stamp;
        } else {
            liveValue[size_t(e.slot)] = e.value;
            liveStamp[size_t(e.slot)] = e.stamp;
        }
        changes.pop_back();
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

void readyState() {
    size_t slots = varTable.size() + 2;
    // Each on its own: memory running out between the two leaves them unequal.
    if (liveValue.size() < slots) liveValue.resize(slots, 0);
    if (liveStamp.size() < slots) liveStamp.resize(slots, 0);
    if (seen.size() < slots) seen.resize(slots, 0);
    if (clockStamp > (1u << 31)) {
        std::fill(liveStamp.begin(), liveStamp.end(), 0);
        barrierStamp = clockStamp = 1;
    }
    changes.clear();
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
    readyState();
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
                int32_t o = sh.partner[size_t(i)];
                frames.push_back(Frame{sh.role[size_t(o)], o, changes.size(), barrierStamp, {}});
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
                f.elseBarrier = barrierStamp != f.barrierThen;
                std::vector<std::pair<int32_t, bool>> changed;
                if (!changedSince(f.start, f.barrierThen, changed)) {
                    f.elseLost = true;
                    everythingLive();
                } else {
                    for (const auto& c : changed) f.elseState.push_back({c.first, isLive(c.first)});
                    rollBack(f.start);  // the part before the "else" starts from the state after "endif"
                }
                i = sh.firstElse[size_t(f.opener)];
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

// ---- a list's place on the stack, from "get" to "set" ----

struct StackFacts {
    bool known = false;
    int32_t reach = 0;
    int32_t net = 0;
};

StackFacts callStackFacts(const Item& it) {
    int32_t index = userWordIndex(it.number);
    if (it.number < 1 || size_t(index) >= userWords.size()) return {};
    const UserWord& w = userWords[size_t(index)];
    if (!w.hasBody || w.facts.of != w.body || !w.facts.stackKnown) return {};
    return StackFacts{true, w.facts.reach, w.facts.net};
}

// How deep a straight-line body reaches into the stack and what it leaves.
StackFacts bodyStackFacts(const std::vector<Item>& list, const Shape& sh) {
    if (!sh.regular) return {};
    int32_t depth = 0, low = 0;
    auto reach = [&](int32_t n) { low = std::min(low, depth - n); };
    for (size_t i = 0; i < list.size(); ++i) {
        const Item& it = list[i];
        switch (sh.role[i]) {
            case READ: ++depth; break;
            case STORE:
                reach(1);
                --depth;
                ++i;
                break;
            case CALL: {
                StackFacts f = callStackFacts(it);
                if (!f.known) return {};
                reach(f.reach);
                depth += f.net;
                break;
            }
            case PLAIN: {
                if (it.kind != WORD) {
                    ++depth;
                    break;
                }
                const WordInfo& w = infoOf(it.handler);
                if (w.shuffle == Shuffle::Unknown) return {};
                reach(w.pops);
                depth += w.pushes - w.pops;
                break;
            }
            default: return {};
        }
    }
    return StackFacts{true, -low, depth};
}

// ---- following values on the stack through straight-line items ----

// What an item does to the values followed (their places: depths below the
// top, 0 the top; -1 for none): it moves them and leaves them be, it takes
// one of them as an operand (`touched` tells which, `operand` its place
// among the operands, 0 the top one), or it is beyond following (control
// flow, a word or call whose stack effect is not fixed).
enum class Step : uint8_t { Moves, Touches, Stops };

struct Follow {
    int32_t place[2] = {-1, -1};
    int touched = -1;
    int32_t operand = 0;

    Step over(const Item& it, uint8_t role);
    // After a word that reads the followed value `touched` as its first
    // (deepest) operand and leaves it where it was ("get", "len", ...).
    void keep(const Item& it);

private:
    // A followed value at exactly place p (copied or dropped by the word).
    bool at(int32_t p) {
        for (int k = 0; k < 2; ++k) {
            if (place[k] == p) {
                touched = k;
                operand = p;
                return true;
            }
        }
        return false;
    }
    bool takes(int32_t n) {
        for (int k = 0; k < 2; ++k) {
            if (place[k] >= 0 && place[k] < n) {
                touched = k;
                operand = place[k];
                return true;
            }
        }
        return false;
    }
    void shift(int32_t by) {
        for (int32_t& p : place)
            if (p >= 0) p += by;
    }
};

Step Follow::over(const Item& it, uint8_t role) {
    switch (role) {
        case READ: shift(1); return Step::Moves;
        case STORE:
            if (takes(1)) return Step::Touches;
            shift(-1);
            return Step::Moves;
        case CALL: {
            StackFacts f = callStackFacts(it);
            if (!f.known) return Step::Stops;
            if (takes(f.reach)) return Step::Touches;
            shift(f.net);
            return Step::Moves;
        }
        case PLAIN: break;
        default: return Step::Stops;
    }
    if (it.kind != WORD) {
        shift(1);
        return Step::Moves;
    }
    const WordInfo& w = infoOf(it.handler);
    switch (w.shuffle) {
        case Shuffle::Swap:
            for (int32_t& p : place)
                if (p == 0 || p == 1) p = 1 - p;
            return Step::Moves;
        case Shuffle::Rot:
            for (int32_t& p : place)
                if (p >= 0 && p <= 2) p = p == 2 ? 0 : p + 1;
            return Step::Moves;
        case Shuffle::Over:  // the second value copied
            if (at(1)) return Step::Touches;
            for (int32_t& p : place)
                if (p >= 0) p = p == 0 ? 1 : p + 1;
            return Step::Moves;
        case Shuffle::Dup:
            if (at(0)) return Step::Touches;
            shift(1);
            return Step::Moves;
        case Shuffle::Nip:  // the second value dropped
            if (at(1)) return Step::Touches;
            for (int32_t& p : place)
                if (p >= 2) --p;
            return Step::Moves;
        case Shuffle::Fixed:
        case Shuffle::Set:
        case Shuffle::Drop:
            if (takes(w.pops)) return Step::Touches;
            shift(w.pushes - w.pops);
            return Step::Moves;
        default: return Step::Stops;
    }
}

void Follow::keep(const Item& it) {
    const WordInfo& w = infoOf(it.handler);
    for (int k = 0; k < 2; ++k) {
        if (place[k] < 0) continue;
        place[k] = k == touched ? w.pushes - 1 : place[k] + w.pushes - w.pops;
    }
}

bool isWord(const Item& it, WordHandler h) { return it.kind == WORD && it.handler == h; }

// Words that read a sequence given as their first operand and leave it in
// its place.
bool readsFirst(const Item& it, int32_t operand) {
    if (it.kind != WORD) return false;
    WordHandler h = it.handler;
    bool keeps = h == lget || h == len || h == headItem || h == tailItem || h == myfind || h == slice ||
                 h == isANumber || h == isAString;
    return keeps && operand == infoOf(h).pops - 1;
}

// Words that change a sequence given as their first operand, in place when
// nothing else holds it, and leave the result in its place.
bool changesFirst(const Item& it, int32_t operand) {
    if (it.kind != WORD) return false;
    WordHandler h = it.handler;
    return ((h == lset || h == lput) && operand == 2) || ((h == ldel || h == chain) && operand == 1);
}

// The "set" that refills the slot a "get" at g empties, or -1: the list
// stays untouched below the element until that "set".
int32_t refillOf(const std::vector<Item>& list, const Shape& sh, size_t g) {
    Follow f;
    f.place[0] = 1;  // the element is on top, the list below it
    size_t end = std::min(list.size(), g + 1 + TAKE_REACH);
    for (size_t i = g + 1; i < end; ++i) {
        Step step = f.over(list[i], sh.role[i]);
        if (step == Step::Stops) return -1;
        if (step == Step::Touches) return isWord(list[i], lset) && f.operand == 2 ? int32_t(i) : -1;
        if (sh.role[i] == STORE) ++i;
    }
    return -1;
}

// Where the items that compute the index of the "get" at g begin, looking
// no further back than from: a run of literals, reads of variables and
// "+", "-", "*" that leaves exactly that one value; SIZE_MAX when the
// index comes otherwise. Run again, such a run gives the same value.
size_t indexStart(const std::vector<Item>& list, const Shape& sh, size_t from, size_t g) {
    int32_t wanted = 1;
    for (size_t k = g; k-- > from;) {
        const Item& it = list[k];
        if (sh.role[k] == READ || it.kind == NUMBER) {
            --wanted;
        } else if (isWord(it, suma) || isWord(it, sub) || isWord(it, mul)) {
            ++wanted;
        } else {
            return SIZE_MAX;
        }
        if (wanted == 0) return k;
    }
    return SIZE_MAX;
}

bool sameItem(const Item& a, const Item& b) {
    if (a.kind != b.kind) return false;
    if (a.kind == VARIABLE) return a.number == b.number;
    if (a.kind == WORD) return a.handler == b.handler;
    return a.kind == NUMBER && a.payload.isInt() && b.payload.isInt() && a.payload.i == b.payload.i;
}

// Whether the update that starts with the dead read at r needs no journal
// (its take then needs none either): before its first change anything may
// happen, a failure finds the values as they were; after it nothing can
// fail until the store. Two shapes: the value read changed right before
// «var x»; and an element handed out of it, changed once, then the same
// index computed again, the "set" that refills and «var x». Returns the
// take, r itself for the first shape, or SIZE_MAX.
size_t plainUpdate(const std::vector<Item>& list, const Shape& sh, size_t r) {
    const int32_t x = list[r].number;
    const size_t end = std::min(list.size(), r + 1 + TAKE_REACH);
    auto storeOfX = [&](size_t k) { return k + 1 < list.size() && sh.role[k] == STORE && list[k + 1].number == x; };
    Follow f;
    f.place[0] = 0;
    size_t g = SIZE_MAX;
    for (size_t i = r + 1; i < end && g == SIZE_MAX; ++i) {
        Step step = f.over(list[i], sh.role[i]);
        if (step == Step::Stops) return SIZE_MAX;
        if (step == Step::Moves) {
            if (sh.role[i] == STORE) {
                if (list[i + 1].number == x) return SIZE_MAX;
                ++i;
            }
            continue;
        }
        const Item& it = list[i];
        if (changesFirst(it, f.operand)) return storeOfX(i + 1) ? r : SIZE_MAX;
        if (it.op == OP_TAKE_GET && f.operand == 1) g = i;
        else if (readsFirst(it, f.operand)) f.keep(it);
        else return SIZE_MAX;
    }
    if (g == SIZE_MAX) return SIZE_MAX;
    size_t start = indexStart(list, sh, r + 1, g);
    if (start == SIZE_MAX) return SIZE_MAX;
    Follow e;
    e.place[0] = 0;  // the element
    e.place[1] = 1;  // the list
    for (size_t i = g + 1; i < end; ++i) {
        Step step = e.over(list[i], sh.role[i]);
        if (step == Step::Stops || sh.role[i] == CALL) return SIZE_MAX;
        if (step == Step::Moves) {
            if (sh.role[i] == STORE) {
                // Neither x nor a variable the index reads may change.
                for (size_t k = start; k <= g; ++k)
                    if (sh.role[k] == READ && list[k].number == list[i + 1].number) return SIZE_MAX;
                if (list[i + 1].number == x) return SIZE_MAX;
                ++i;
            }
            continue;
        }
        const Item& it = list[i];
        if (e.touched != 0) return SIZE_MAX;  // the list: not before its refill
        if (readsFirst(it, e.operand)) {
            e.keep(it);
            continue;
        }
        if (!changesFirst(it, e.operand)) return SIZE_MAX;
        // The change: the element on top, the list below it; then the same
        // index, the refill and the store.
        const WordInfo& w = infoOf(it.handler);
        if (e.place[1] + w.pushes - w.pops != 1) return SIZE_MAX;
        size_t n = g - start, k = i + 1;
        if (k + n + 2 >= list.size()) return SIZE_MAX;
        for (size_t m = 0; m < n; ++m)
            if (!sameItem(list[start + m], list[k + m])) return SIZE_MAX;
        k += n;
        return list[k].op == OP_REFILL_SET && storeOfX(k + 1) ? g : SIZE_MAX;
    }
    return SIZE_MAX;
}

// ---- marking ----

// «v a b set var v», a and b each a literal or a read of another variable.
bool updateInVariable(const std::vector<Item>& list, size_t k) {
    if (k + 5 >= list.size()) return false;
    const Item& v = list[k];
    auto operand = [&](const Item& it) {
        return it.kind == NUMBER || it.kind == STRING || (it.kind == VARIABLE && it.number != v.number);
    };
    return operand(list[k + 1]) && operand(list[k + 2]) && isWord(list[k + 3], lset) &&
           isWord(list[k + 4], setvar) && list[k + 5].kind == VARIABLE && list[k + 5].number == v.number;
}

// Back to what the tokenizer gave, before (re)analysis.
void unmark(std::vector<Item>& list) {
    for (Item& it : list) {
        it.unjournaled = false;
        if (it.op == OP_TAKEVAR || it.op == OP_VAR_UPDATE) it.op = OP_PUSHVAR;
        else if (it.op == OP_TAKE_GET) it.op = OP_GET;
        else if (it.op == OP_REFILL_SET) it.op = OP_SET;
    }
}

bool analysisOff() {
    static const bool off = [] {
        const char* v = std::getenv("ZARVEX_NO_INPLACE");
        return v != nullptr && *v != '\0' && *v != '0';
    }();
    return off;
}

void mark(std::vector<Item>& list, const Shape& sh, const ListSummaries& sums) {
    unmark(list);
    if (!sh.regular || analysisOff()) return;
    std::vector<bool> dead = deadReads(list, sh, sums);
    for (size_t k = 0; k < list.size(); ++k) {
        if (sh.role[k] != READ || !dead[k]) continue;
        list[k].op = updateInVariable(list, k) ? OP_VAR_UPDATE : OP_TAKEVAR;
    }
    for (size_t g = 0; g < list.size(); ++g) {
        if (sh.role[g] != PLAIN || !isWord(list[g], lget)) continue;
        int32_t s = refillOf(list, sh, g);
        if (s < 0 || list[size_t(s)].op == OP_REFILL_SET) continue;
        list[g].op = OP_TAKE_GET;
        list[size_t(s)].op = OP_REFILL_SET;
        // «k swap set» fused would run past the refill.
        if (s >= 2 && list[size_t(s) - 2].op == OP_LIT_SWAP_SET) list[size_t(s) - 2].op = OP_PUSH;
    }
    for (size_t k = 0; k < list.size(); ++k) {
        if (list[k].op != OP_TAKEVAR && list[k].op != OP_VAR_UPDATE) continue;
        size_t take = plainUpdate(list, sh, k);
        if (take == SIZE_MAX) continue;
        list[k].unjournaled = true;
        list[take].unjournaled = true;
    }
}

// ---- words, callees first ----

void analyzeWords(std::vector<int32_t> pending) {
    // Tarjan's strongly connected components, without recursion: a
    // component is complete only after every word it calls outside itself.
    std::unordered_map<int32_t, size_t> order, low;
    std::vector<int32_t> path;
    std::unordered_map<int32_t, bool> onPath;
    std::unordered_map<int32_t, bool> isPending;
    for (int32_t w : pending) isPending[w] = true;
    size_t counter = 0;
    auto callees = [&](int32_t w) {
        std::vector<int32_t> out;
        for (const Item& it : *userWords[size_t(w)].body) {
            if (it.kind != MYWORD) continue;
            int32_t c = userWordIndex(it.number);
            if (it.number >= 1 && size_t(c) < userWords.size() && isPending.count(c)) out.push_back(c);
        }
        return out;
    };
    auto finish = [&](const std::vector<int32_t>& component) {
        bool recursive = component.size() > 1;
        if (!recursive) {
            for (int32_t c : callees(component[0]))
                if (c == component[0]) recursive = true;
        }
        std::vector<Shape> shapes;
        for (int32_t w : component) shapes.push_back(shapeOf(*userWords[size_t(w)].body));
        if (!recursive) {
            UserWord& w = userWords[size_t(component[0])];
            const Shape& sh = shapes[0];
            ListSummaries sums = sh.regular ? summarize(*w.body, sh) : ListSummaries{everything(), {}};
            StackFacts st = bodyStackFacts(*w.body, sh);
            w.facts = WordFacts{w.body, sums.whole.any, sums.whole.reads, sums.whole.stores, st.known, st.reach, st.net};
            mark(*const_cast<std::vector<Item>*>(w.body), sh, sums);
            return;
        }
        // Recursive words: a call may read whatever any of them, or what
        // they call, reads.
        Summary all;
        for (size_t k = 0; k < component.size() && !all.any; ++k) {
            const std::vector<Item>& body = *userWords[size_t(component[k])].body;
            if (!shapes[k].regular) makeAny(all);
            for (size_t i = 0; i < body.size() && !all.any; ++i) {
                uint8_t r = shapes[k].role[i];
                if (r == READ) readBefore(all, body[i].number);
                else if (r == BARRIER) makeAny(all);
                else if (r == CALL) {
                    int32_t c = userWordIndex(body[i].number);
                    bool inside = false;
                    for (int32_t m : component) inside = inside || m == c;
                    if (inside) continue;
                    Summary s = callSummary(body[i]);
                    if (s.any) makeAny(all);
                    for (int32_t x : s.reads) readBefore(all, x);
                }
            }
        }
        for (int32_t m : component) {
            UserWord& w = userWords[size_t(m)];
            w.facts = WordFacts{w.body, all.any, all.reads, {}, false, 0, 0};
        }
        for (size_t k = 0; k < component.size(); ++k) {
            UserWord& w = userWords[size_t(component[k])];
            ListSummaries sums = shapes[k].regular ? summarize(*w.body, shapes[k]) : ListSummaries{};
            mark(*const_cast<std::vector<Item>*>(w.body), shapes[k], sums);
        }
    };
    struct Visit {
        int32_t word;
        std::vector<int32_t> next;
        size_t at;
    };
    for (int32_t root : pending) {
        if (order.count(root)) continue;
        std::vector<Visit> stackOfVisits;
        auto enter = [&](int32_t w) {
            order[w] = low[w] = counter++;
            path.push_back(w);
            onPath[w] = true;
            stackOfVisits.push_back(Visit{w, callees(w), 0});
        };
        enter(root);
        while (!stackOfVisits.empty()) {
            Visit& v = stackOfVisits.back();
            if (v.at < v.next.size()) {
                int32_t c = v.next[v.at++];
                if (!order.count(c)) {
                    enter(c);
                } else if (onPath[c]) {
                    low[v.word] = std::min(low[v.word], order[c]);
                }
                continue;
            }
            int32_t w = v.word;
            stackOfVisits.pop_back();
            if (!stackOfVisits.empty()) {
                int32_t parent = stackOfVisits.back().word;
                low[parent] = std::min(low[parent], low[w]);
            }
            if (low[w] == order[w]) {
                std::vector<int32_t> component;
                int32_t m;
                do {
                    m = path.back();
                    path.pop_back();
                    onPath[m] = false;
                    component.push_back(m);
                } while (m != w);
                finish(component);
            }
        }
    }
}

}  // namespace

void analyzeUpdates(std::vector<Item>& list, size_t firstBody) {
    readyState();
    std::vector<int32_t> pending;
    bool redefined = false;
    for (size_t b = firstBody; b < bodyStore.size() && b < bodyWords.size(); ++b) {
        int32_t w = bodyWords[b];
        const UserWord& u = userWords[size_t(w)];
        if (u.body != bodyStore[b].get()) continue;  // defined again later in the same text
        pending.push_back(w);
        if (u.facts.of != nullptr) redefined = true;
    }
    if (redefined) {
        // A word analysed before has a new body: what was found out about
        // its callers may no longer hold. Everything is analysed afresh.
        pending.clear();
        for (size_t w = 0; w < userWords.size(); ++w) {
            UserWord& u = userWords[w];
            u.facts = WordFacts{};
            if (u.hasBody) pending.push_back(int32_t(w));
        }
    }
    analyzeWords(std::move(pending));
    Shape sh = shapeOf(list);
    ListSummaries sums = sh.regular ? summarize(list, sh) : ListSummaries{};
    mark(list, sh, sums);
}

}  // namespace zarvex
