// Following values on the stack through straight-line items, for the
// in-place analysis: a list's place from "get" to the "set" that refills
// its slot, and the updates that need no journal.
#include <algorithm>
#include <vector>

#include "core/state.hpp"
#include "executor/executor.hpp"
#include "executor/update_analysis.hpp"
#include "executor/word_table.hpp"
#include "words/arithmetic.hpp"
#include "words/lists_strings.hpp"

namespace zarvex::updates {

// ---- a list's place on the stack, from "get" to "set" ----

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

// Words that read a sequence given as their first operand and leave it in
// its place.
bool readsFirst(const Item& it, int32_t operand) {
    const WordRow* w = it.kind == WORD ? wordOfHandlerRow(it.handler) : nullptr;
    return w && w->operands == WordOperands::KEEPS_FIRST && operand == w->in - 1;
}

// Words that change a sequence given as their first operand, in place when
// nothing else holds it, and leave the result in its place.
bool changesFirst(const Item& it, int32_t operand) {
    const WordRow* w = it.kind == WORD ? wordOfHandlerRow(it.handler) : nullptr;
    return w && w->operands == WordOperands::CHANGES_FIRST && operand == w->in - 1;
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

// The element path of plainUpdate: the element handed out at g (the
// list's "get" at g, its index computed by the items from r + 1 on),
// changed once, then the same index computed again, the "set" that
// refills and «var x». Returns g, or SIZE_MAX.
size_t elementUpdate(const std::vector<Item>& list, const Shape& sh, size_t r, size_t g, size_t end) {
    const int32_t x = list[r].number;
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
        bool stored = sh.role[k + 1] == STORE && list[k + 2].number == x;
        return list[k].op == OP_REFILL_SET && stored ? g : SIZE_MAX;
    }
    return SIZE_MAX;
}

// Whether the update that starts with the dead read at r needs no journal
// (its take then needs none either): before its first change anything may
// happen, a failure finds the values as they were; after it nothing can
// fail until the store. Two shapes: the value read changed right before
// «var x»; and an element handed out of it, changed once, then the same
// index computed again, the "set" that refills and «var x». Returns the
// take, r itself for the first shape, or SIZE_MAX. A "get" whose element
// does not follow the second shape is a read of the list like any other,
// and the first shape is looked for beyond it: its "set" is then the
// change (the refill, or a set at another position once the element is
// back), and a failure before it finds the element back in its slot.
size_t plainUpdate(const std::vector<Item>& list, const Shape& sh, size_t r) {
    const int32_t x = list[r].number;
    const size_t end = std::min(list.size(), r + 1 + TAKE_REACH);
    auto storeOfX = [&](size_t k) { return k + 1 < list.size() && sh.role[k] == STORE && list[k + 1].number == x; };
    Follow f;
    f.place[0] = 0;
    for (size_t i = r + 1; i < end; ++i) {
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
        if (it.op == OP_TAKE_GET && f.operand == 1 && elementUpdate(list, sh, r, i, end) == i) return i;
        if (!readsFirst(it, f.operand)) return SIZE_MAX;
        f.keep(it);
    }
    return SIZE_MAX;
}

// Whether the value read at r is only read (by words that keep it, "get",
// "slice", "len" ...) and then dropped ("drop", "nip") before anything
// changes it: moving it to the stack gains nothing then, and its loan
// would cost the journal.
bool droppedUnchanged(const std::vector<Item>& list, const Shape& sh, size_t r) {
    Follow f;
    f.place[0] = 0;
    size_t end = std::min(list.size(), r + 1 + TAKE_REACH);
    for (size_t i = r + 1; i < end; ++i) {
        Step step = f.over(list[i], sh.role[i]);
        if (step == Step::Stops) return false;
        if (step == Step::Moves) {
            if (sh.role[i] == STORE) ++i;
            continue;
        }
        const Item& it = list[i];
        if (it.kind != WORD || sh.role[i] != PLAIN) return false;
        if (readsFirst(it, f.operand)) {
            f.keep(it);
            continue;
        }
        Shuffle drops = infoOf(it.handler).shuffle;
        return (drops == Shuffle::Nip && f.operand == 1) || (drops == Shuffle::Drop && f.operand == 0);
    }
    return false;
}

// Whether the element the "get" at g hands out goes, on its own, straight
// into arithmetic or a comparison: nothing changes it in place then, and
// handing it out of the list gains nothing.
bool elementConsumedAtOnce(const std::vector<Item>& list, const Shape& sh, size_t g) {
    Follow e;
    e.place[0] = 0;
    size_t end = std::min(list.size(), g + 1 + TAKE_REACH);
    for (size_t i = g + 1; i < end; ++i) {
        Step step = e.over(list[i], sh.role[i]);
        if (step == Step::Stops) return false;
        if (step == Step::Touches) {
            const WordRow* w = list[i].kind == WORD ? wordOfHandlerRow(list[i].handler) : nullptr;
            return w && w->operands == WordOperands::NUMBERS;
        }
        if (sh.role[i] == STORE) ++i;
    }
    return false;
}

}  // namespace zarvex::updates
