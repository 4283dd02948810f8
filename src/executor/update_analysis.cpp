// Where updates can happen in place: the analysis of the item lists.
//
// Three things are decided here, once per list, before it runs (the parts
// are in item_shapes.cpp, liveness.cpp and stack_following.cpp); loans.cpp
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
//    is, and pairs the two. An element that goes straight into arithmetic
//    or a comparison is not worth handing out: its "get" stays a copy.
//
// 3. Updates that need no journal: those that change the value read only
//    right before its store, or an element handed out only right before the
//    same index is computed again for the "set" that refills it; a "get"
//    whose element does not follow that shape counts as a read of the list
//    before the change. A failure can then only come before the change,
//    and finds everything as it was.
//
// All of it is linear in the size of the lists: a summary lists at most
// SET_LIMIT variables (beyond that it says "any"), and a "get" or a read
// looks at most TAKE_REACH items ahead.
//
// ZARVEX_NO_INPLACE=1 in the environment turns all of it off: every read
// copies and every "get" copies, which the tests compare against.
#include <cstdlib>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/state.hpp"
#include "executor/executor.hpp"
#include "executor/update_analysis.hpp"
#include "executor/word_table.hpp"
#include "words/lists_strings.hpp"

namespace zarvex {

using namespace updates;

namespace {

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

// A read whose value the next item takes as a number, or compares: moving
// it gains nothing (no change follows), and the plain read fuses with that
// word.
bool consumedAtOnce(const std::vector<Item>& list, size_t k) {
    if (k + 1 < list.size() && list[k + 1].kind == NUMBER && list[k + 1].payload.isInt()) ++k;  // «i 1 +»
    if (k + 1 >= list.size() || list[k + 1].kind != WORD) return false;
    const WordRow* w = wordOfHandlerRow(list[k + 1].handler);
    return w && (w->operands == WordOperands::NUMBERS || w->op == OP_MOD);
}

// «x x» at k - 1 and k, the second read moving: the loop lends x's value
// at the first read, held twice (process.cpp). When that first value is
// changed only right before «var x», a failure before the change finds
// the list as it was, and the loan needs no journal.
bool secondOfTwoReads(const std::vector<Item>& list, const Shape& sh, size_t k) {
    const Item& first = list[k - 1];
    return sh.role[k - 1] == READ && first.kind == VARIABLE && first.number == list[k].number;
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
        if (sh.role[k] != READ || !dead[k] || consumedAtOnce(list, k)) continue;
        // «x x»: the second read may end where the first lends (process.cpp).
        if (!(k > 0 && secondOfTwoReads(list, sh, k)) && droppedUnchanged(list, sh, k)) continue;
        list[k].op = updateInVariable(list, k) ? OP_VAR_UPDATE : OP_TAKEVAR;
    }
    for (size_t g = 0; g < list.size(); ++g) {
        if (sh.role[g] != PLAIN || !isWord(list[g], lget) || elementConsumedAtOnce(list, sh, g)) continue;
        int32_t s = refillOf(list, sh, g);
        if (s < 0 || list[size_t(s)].op == OP_REFILL_SET) continue;
        list[g].op = OP_TAKE_GET;
        list[size_t(s)].op = OP_REFILL_SET;
        // «k swap set» fused would run past the refill.
        if (s >= 2 && list[size_t(s) - 2].op == OP_LIT_SWAP_SET) list[size_t(s) - 2].op = OP_PUSH;
    }
    for (size_t k = 0; k < list.size(); ++k) {
        if (list[k].op != OP_TAKEVAR && list[k].op != OP_VAR_UPDATE) continue;
        if (k > 0 && secondOfTwoReads(list, sh, k) && plainUpdate(list, sh, k - 1) == k - 1)
            list[k - 1].unjournaled = true;  // «x x»: the loan begins at the first read
        size_t take = plainUpdate(list, sh, k);
        if (take == SIZE_MAX) continue;
        list[k].unjournaled = true;
        list[take].unjournaled = true;
    }
}

// ---- words, callees first ----

void analyzeWords(std::vector<int32_t> pending, ListTrees& trees) {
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
        for (int32_t w : component) shapes.push_back(shapeOf(*userWords[size_t(w)].body, trees.of(*userWords[size_t(w)].body)));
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

void analyzeUpdates(std::vector<Item>& list, size_t firstBody, ListTrees& trees) {
    readyAnalysisState();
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
    analyzeWords(std::move(pending), trees);
    Shape sh = shapeOf(list, trees.of(list));
    ListSummaries sums = sh.regular ? summarize(list, sh) : ListSummaries{};
    mark(list, sh, sums);
}

}  // namespace zarvex
