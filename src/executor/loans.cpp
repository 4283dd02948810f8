// Updates in place, at run time.
//
// A read of a variable that the analysis (update_analysis.cpp) found to be
// followed by a store into the same variable before anything can look at
// it moves a list or string that only the variable holds to the stack: a
// loan. The object goes into the journal (values/journal.hpp), and the
// changes that "set", "put", "del" and "chain" make to a journaled object
// that the stack alone holds are recorded there and then made in place.
// A "get" that the analysis paired with the "set" that refills its slot
// hands a list element that only the list holds out to the stack (an open
// hole), so the element is changed in place too.
//
// The store ends the loan: it overwrites the mark the read left in the
// variable's slot. Ended loans are noticed when the next one begins or a
// hole closes, and once no loan and no hole is open the journal is
// cleared. A failure in between puts everything back first: each hole gets
// its element as it was when handed out, each variable its value as it was
// when read, so the report, the crash log and an interactive session that
// goes on see exactly what copying would have left.
#include <algorithm>
#include <utility>
#include <vector>

#include "core/state.hpp"
#include "executor/executor.hpp"
#include "executor/update_guards.hpp"
#include "values/journal.hpp"
#include "words/sequence_ops.hpp"

namespace zarvex {

namespace {

// Whether a loan's old value comes from the journal.
bool journalFor(const VariableLoan& l) { return !l.plain && l.saved < 0; }

// Forgets the loans whose variable has been stored into since, and the
// journal once nothing needs it.
void forgetEnded() {
    bool needed = false;
    for (const OpenHole& h : openHoles) needed = needed || !h.plain;
    size_t n = loans.size(), k = 0;
    for (; k < n && loanOpen(loans[k]); ++k) needed = needed || journalFor(loans[k]);
    if (k < n) {
        size_t open = k;
        for (++k; k < n; ++k) {
            if (!loanOpen(loans[k])) continue;
            needed = needed || journalFor(loans[k]);
            loans[open++] = std::move(loans[k]);
        }
        loans.resize(open);
    }
    if (loans.empty() && openHoles.empty()) settledValues.clear();
    if (!needed && journalWorthClearing()) clearJournal();
}

// A loan that lasts through many changes (a loop between the read and the
// store) would let the journal grow without end: once it holds far more
// than rebuilding costs, the old values are rebuilt once and kept as they
// are, and the objects leave the journal.
void settleIfOversized() {
    if (!journalOversized()) return;
    forgetEnded();
    for (VariableLoan& l : loans) {
        if (!journalFor(l)) continue;
        l.saved = int32_t(settledValues.size());
        settledValues.push_back(journaledState(holderOf(l.kind, l.object), l.from));
    }
    for (OpenHole& h : openHoles) {
        if (h.plain || h.saved >= 0) continue;
        h.saved = int32_t(settledValues.size());
        settledValues.push_back(journaledState(holderOf(h.kind, h.element), h.from));
    }
    clearJournal();
}

// The 0-based element position p names in a sequence of length n for
// "get" and "set" (0 the last), or -1.
int64_t elementIndex(int32_t p, size_t n) { return elementPosition(p == 0 ? int64_t(n) : p, n); }

ListObj& unpacked(Value& list) {
    if (list.l->isPacked) list.l->unpack();
    return *list.l;
}

// A journaled sequence that only the stack holds.
bool journaledSole(const Value& v) { return v.journaled() && holders(v) == 1; }

// Element k of a list, past the room at the front of its vector.
Value& itemAt(ListObj& l, size_t k) { return l.items[l.front + k]; }

// x put in before element k of a list, in place. At the front it takes a
// slot of the room there, made as large as the list whenever none is left,
// so that putting elements in at the front costs no move of the others.
void insertInto(Value& list, size_t k, const Value& x) {
    ListObj& l = *list.l;
    if (!l.isPacked && x.isInt() && l.length() == 0) {
        // Integers put into an empty list are held packed, as chained ones are.
        l.items.clear();
        l.front = 0;
        l.isPacked = true;
    }
    bool packed = l.isPacked && x.isInt();
    if (l.isPacked && !packed) l.unpack();
    if (k == l.length()) {
        if (packed) l.packed.push_back(x.i);
        else l.items.push_back(x);
        return;
    }
    if (k == 0) {
        if (l.front == 0) {
            size_t room = std::max<size_t>(l.length(), 8);
            if (packed) l.packed.insert(l.packed.begin(), room, 0);
            else l.items.insert(l.items.begin(), room, Value());
            l.front = room;
        }
        --l.front;
        if (packed) l.packed[l.front] = x.i;
        else l.items[l.front] = x;
        return;
    }
    if (packed) l.packed.insert(l.packed.begin() + std::ptrdiff_t(l.front + k), x.i);
    else insertValue(l.items, l.front + k, x);
}

// Element k of a list taken out, in place; the first one leaves its slot
// to the room at the front.
void eraseFrom(Value& list, size_t k) {
    ListObj& l = *list.l;
    if (l.length() == 1) {
        l.packed.clear();
        l.items.clear();
        l.front = 0;
    } else if (k == 0) {
        if (!l.isPacked) l.items[l.front] = Value();
        ++l.front;
        // A queue (in at the end, out at the front) must not leave its
        // vector growing: once the room is the larger part, it goes.
        if (l.front > 64 && l.front > l.length()) l.closeFront();
    } else if (l.isPacked) {
        l.packed.erase(l.packed.begin() + std::ptrdiff_t(l.front + k));
    } else {
        eraseValues(l.items, l.front + k, l.front + k + 1);
    }
}

// The element of an open hole as it was when handed out.
Value elementAsTaken(const OpenHole& h) {
    if (h.plain) return holderOf(h.kind, h.element);
    if (h.saved >= 0) return settledValues[size_t(h.saved)];
    return journaledState(holderOf(h.kind, h.element), h.from);
}

}  // namespace

namespace {

[[gnu::noinline]] void lendInGeneral(int32_t slot, bool plain) {
    Value& v = varTable[size_t(slot) - 1];
    if (loans.size() == 1 && openHoles.empty() && !loanOpen(loans[0])) {
        // The usual case: the one loan before has ended (an update in a loop).
        if (loans[0].saved >= 0) settledValues.clear();
        if (journalWorthClearing() || (plain && v.journaled())) clearJournal();
        loans.clear();
    } else if (!loans.empty()) {
        forgetEnded();
    }
    if (plain && !v.journaled()) {
        loans.push_back(VariableLoan{slot, v.kind, true, -1, v.heap(), 0});
        return;
    }
    keepInJournal(v);
    loans.push_back(VariableLoan{slot, v.kind, false, -1, v.heap(), journalPosition()});
}

}  // namespace

void lendVariable(int32_t slot, bool plain) {
    // An update without journal in a loop: the one before has ended (a
    // plain loan has no saved value and no journal position).
    if (plain && lendQuickly(slot, varTable[size_t(slot) - 1])) return;
    lendInGeneral(slot, plain);
}

namespace {

[[gnu::noinline]] bool setJournaledInGeneral(Value& s, int32_t p, const Value& x) {
    if (!journaledSole(s)) return false;
    int64_t k = elementIndex(p, s.seqLength());
    if (k < 0) return false;
    if (s.isList()) {
        journalSet(s, size_t(k));
        if (s.l->isPacked && x.isInt()) s.l->packed[s.l->front + size_t(k)] = x.i;
        else itemAt(unpacked(s), size_t(k)) = x;
    } else {
        if (!x.isByte()) return false;
        journalSet(s, size_t(k));
        s.s->bytes[size_t(k)] = char(x.i);
    }
    settleIfOversized();
    return true;
}

}  // namespace

bool setJournaled(Value& s, int32_t p, const Value& x) {
    using namespace journal_detail;
    // The common case on a short path: a number over a number (a counter,
    // a field of a record) at a position from 1 on, the journal below its
    // limit. The entry holds the old number as it is.
    if (!s.isList() || !x.isNumber()) return setJournaledInGeneral(s, p, x);
    ListObj* l = s.l;
    size_t k = size_t(int64_t(p) - 1);
    if (l->refs != (JOURNAL_BIT | 1) || k >= l->length() || entries.size() >= entryLimit)
        return setJournaledInGeneral(s, p, x);
    if (l->isPacked) {
        if (!x.isInt()) return setJournaledInGeneral(s, p, x);
        int32_t& slot = l->packed[l->front + k];
        entries.push_back(Entry{l, uint32_t(slot), k, Kind::List, Kind::Int, Kind::Int, Change::Set});
        slot = x.i;
        return true;
    }
    Value& e = l->items[l->front + k];
    if (!e.isNumber()) return setJournaledInGeneral(s, p, x);
    entries.push_back(Entry{l, e.bits, k, Kind::List, e.kind, Kind::Int, Change::Set});
    e.kind = x.kind;
    e.bits = x.bits;
    return true;
}

bool putInPlace(Value* sp) {
    Value& s = sp[-3];
    const Value& x = sp[-2];
    if (!sp[-1].isInt() || !soleSequence(s)) return false;
    int64_t n = int64_t(s.seqLength()), p = sp[-1].i;
    if (p < -n || p > n + 1) return false;
    size_t k = size_t(p >= 1 ? p - 1 : n + p);
    if (s.isStr() && !x.isByte()) return false;  // the string becomes a list: the handler's part
    bool journaled = s.journaled();
    if (journaled) journalInsert(s, k);
    if (s.isList()) insertInto(s, k, x);
    else s.s->bytes.insert(s.s->bytes.begin() + std::ptrdiff_t(k), char(x.i));
    if (journaled) settleIfOversized();
    return true;
}

bool delInPlace(Value* sp) {
    Value& s = sp[-2];
    if (!sp[-1].isInt() || !soleSequence(s)) return false;
    if (sp[-1].i == 0 && s.isList() && s.l->isPacked && !s.journaled() && s.l->length() > 1) {
        s.l->packed.pop_back();  // the last element: the common case of a stack or a peg
        return true;
    }
    int64_t n = int64_t(s.seqLength()), p = sp[-1].i;
    if (p == 0) {
        if (n == 0) return true;  // an empty sequence stays empty
        p = n;
    }
    if (p < -n || p > n) return false;
    size_t k = size_t(p >= 1 ? p - 1 : n + p);
    bool journaled = s.journaled();
    if (journaled) journalErase(s, k);
    if (s.isStr()) s.s->bytes.erase(k, 1);
    else eraseFrom(s, k);
    if (journaled) settleIfOversized();
    return true;
}

bool chainJournaled(Value* sp) {
    Value& a = sp[-2];
    Value& b = sp[-1];
    if (journaledSole(a)) {
        if (b.isSeq() && a.seqLength() == 0) return false;  // the result is b
        if (b.isSeq() && b.seqLength() == 0) return true;   // a stays as it is
        if (a.isStr()) {
            if (b.isByte()) {
                journalAppend(a);
                a.s->bytes.push_back(char(b.i));
            } else if (b.isStr()) {
                journalAppend(a);
                a.s->bytes += b.strBytes();
            } else {
                return false;
            }
        } else if (b.isNumber()) {
            journalAppend(a);
            if (a.l->isPacked && b.isInt()) a.l->packed.push_back(b.i);
            else unpacked(a).items.push_back(b);
        } else if (b.isList() && a.l->isPacked && b.l->isPacked) {
            journalAppend(a);
            a.l->packed.insert(a.l->packed.end(), b.packedInts().begin(), b.packedInts().end());
        } else {
            journalAppend(a);
            std::vector<Value>& items = unpacked(a).items;
            if (b.isList()) {
                items.insert(items.end(), b.listItems().begin(), b.listItems().end());
            } else {
                for (unsigned char c : b.strBytes()) items.push_back(Value::integer(c));
            }
        }
        settleIfOversized();
        return true;
    }
    // A number in front of a journaled sequence.
    if (!a.isNumber() || !journaledSole(b)) return false;
    if (b.isStr()) {
        if (!a.isByte()) return false;
        journalInsert(b, 0);
        b.s->bytes.insert(b.s->bytes.begin(), char(a.i));
    } else {
        journalInsert(b, 0);
        insertInto(b, 0, a);
    }
    a = std::move(b);
    settleIfOversized();
    return true;
}

namespace {

// The take of element k of the list s at sp[-2]: a plain one when the
// hole list is full, else one that keeps the element in the journal (and
// the list's hole, when the list is there too).
[[gnu::noinline]] bool takeInGeneral(Value* sp, size_t k, bool plain) {
    Value& s = sp[-2];
    Value& e = itemAt(*s.l, k);
    if (plain && !s.journaled() && !e.journaled()) {
        openHoles.push_back(OpenHole{s.l, k, e.kind, true, -1, e.heap(), 0});
        sp[-1] = std::move(e);
        return true;
    }
    if (s.journaled()) journalTake(s, k);
    keepInJournal(e);
    openHoles.push_back(OpenHole{s.l, k, e.kind, false, -1, e.heap(), journalPosition()});
    sp[-1] = std::move(e);
    return true;
}

// After a refill: once no hole is open, what is over is forgotten, except
// while the update of a variable goes on; but a hole that kept its element
// in the journal for a loan that needs none lets the journal go (nothing
// else would clear it before the next such loan).
inline void holeClosed(bool plain) {
    if (!openHoles.empty()) return;
    if (!updateStillOpen()) forgetEnded();
    else if (!plain && loans[0].plain && journalWorthClearing()) clearJournal();
}

[[gnu::noinline]] bool refillInGeneral(Value* sp) {
    Value& s = sp[-3];
    size_t h = openHoles.size();
    while (h > 0 && openHoles[h - 1].list != s.l) --h;
    if (h == 0) return false;
    OpenHole& hole = openHoles[h - 1];
    int64_t k = elementIndex(sp[-1].i, s.l->length());
    if (k != int64_t(hole.index)) {
        // Another position: the element goes back as it was, and the set
        // runs as any other.
        Value was = elementAsTaken(hole);
        itemAt(*s.l, hole.index) = std::move(was);
        openHoles.erase(h - 1);
        forgetEnded();
        return false;
    }
    // The entry of the take puts the element back into this slot whatever
    // the slot holds then: the refill needs none of its own.
    itemAt(*s.l, hole.index) = std::move(sp[-2]);
    bool plain = hole.plain;
    openHoles.erase(h - 1);
    holeClosed(plain);
    return true;
}

}  // namespace

bool takeElement(Value* sp, bool plain) {
    Value& s = sp[-2];
    if (!sp[-1].isInt() || !s.isList()) return false;
    ListObj* l = s.l;
    if (l->isPacked || (l->refs & COUNT_MASK) != 1) return false;
    size_t n = l->items.size() - l->front;
    size_t k = size_t(int64_t(sp[-1].i) - 1);  // positions 1 .. n, the usual ones
    if (k >= n) {
        int64_t other = elementIndex(sp[-1].i, n);
        if (other < 0) return false;
        k = size_t(other);
    }
    Value& e = itemAt(*l, k);
    if (!e.isSeq() || (e.heap()->refs & COUNT_MASK) != 1) return false;
    if (!plain || ((e.heap()->refs | l->refs) & JOURNAL_BIT)) return takeInGeneral(sp, k, plain);
    // An element that changes only right before its refill, out of a list
    // outside the journal: the hole is all there is to note.
    uint32_t ek;
    uint64_t eb;
    if (takeQuickly(l, k, ek, eb)) {
        sp[-1].kind = Kind(ek);  // the index: an integer, nothing to release
        sp[-1].bits = eb;
        return true;
    }
    return takeInGeneral(sp, k, plain);
}

bool refillElement(Value* sp) {
    Value& s = sp[-3];
    if (!s.isList() || !sp[-1].isInt() || openHoles.empty()) return false;
    // The usual case: the last hole opened is this list's, refilled at its
    // own position (by a position from 1 on).
    const OpenHole& hole = openHoles.back();
    if (!refillsLastHole(hole, s.l, sp[-1].i)) return refillInGeneral(sp);
    Value& slot = itemAt(*s.l, hole.index);
    if (slot.isSeq()) return refillInGeneral(sp);  // (it holds a number since the take)
    bool plain = hole.plain;
    fillHole(slot, sp[-2]);
    holeClosed(plain);
    return true;
}

void returnLoanedVariable() {
    if (!loans.empty()) forgetEnded();
    if (loans.empty() && openHoles.empty()) {
        clearJournal();
        return;
    }
    // Everything as it was, worked out before anything is put back.
    std::vector<Value> elements, values;
    for (OpenHole& h : openHoles) elements.push_back(elementAsTaken(h));
    for (VariableLoan& l : loans) {
        if (l.plain) values.push_back(holderOf(l.kind, l.object));
        else if (l.saved >= 0) values.push_back(settledValues[size_t(l.saved)]);
        else values.push_back(journaledState(holderOf(l.kind, l.object), l.from));
    }
    for (size_t k = openHoles.size(); k-- > 0;) itemAt(*openHoles[k].list, openHoles[k].index) = std::move(elements[k]);
    for (size_t k = 0; k < loans.size(); ++k) varTable[size_t(loans[k].slot) - 1] = std::move(values[k]);
    openHoles.clear();
    loans.clear();
    settledValues.clear();
    clearJournal();
}

}  // namespace zarvex
