// The fast paths of updates in place, in one place: the loop runs them
// inline (process.cpp), and loans.cpp tries them first before its general
// cases, so each guard stands once. Each does its whole work or nothing.
#pragma once

#include <cstdint>

#include "core/state.hpp"
#include "values/value.hpp"

namespace zarvex {

// A loan not ended yet: the variable's slot still holds the mark its read
// left there (a store ends the loan by overwriting it).
inline bool loanOpen(const VariableLoan& l) { return varTable[size_t(l.slot) - 1].kind == LENT; }

// Whether an update of a variable is still under way: the one loan there
// is has not been stored back yet. Holes closing then leave the journal
// and the loan alone; a new loan then cannot reuse the old one's record.
inline bool updateStillOpen() { return loans.size() == 1 && loanOpen(loans[0]); }

// The usual loan of an update without journal: the one before, also
// without journal, has ended, no hole is open, and the value (a string or
// list only the variable holds) is outside the journal; the loan's record
// is reused. False for anything else (lendVariable's general case).
[[gnu::always_inline]] inline bool lendQuickly(int32_t slot, const Value& v) {
    if (v.heap()->refs != 1 || loans.size() != 1 || !openHoles.empty()) return false;
    VariableLoan& l = loans[0];
    if (!l.plain || loanOpen(l)) return false;
    l.slot = slot;
    l.kind = v.kind;
    l.object = v.heap();
    return true;
}

// The usual take of an update without journal: element k (0-based) of
// list l, which only the stack holds, itself a string or list only the
// list holds, neither in the journal, is handed out (its kind and payload
// given back, its slot left holding 0) and leaves an open hole. False for
// anything else, which takeElement sorts out.
[[gnu::always_inline]] inline bool takeQuickly(ListObj* l, size_t k, uint32_t& ek, uint64_t& eb) {
    if (l->isPacked || l->refs != 1 || k >= l->items.size() - l->front) return false;
    Value& e = l->items[l->front + k];
    // Strings and lists are the kinds with the bit 2 (process.cpp checks it).
    if ((uint8_t(e.kind) & 2) == 0 || e.heap()->refs != 1 || openHoles.full()) return false;
    *openHoles.top++ = OpenHole{l, k, e.kind, true, -1, e.heap(), 0};
    ek = uint8_t(e.kind);
    eb = e.bits;
    e.kind = Kind::Int;
    e.bits = 0;
    return true;
}

// Whether the last hole opened (there is one) is one of the list l at
// position p (from 1 on), still inside the list.
[[gnu::always_inline]] inline bool refillsLastHole(const OpenHole& hole, const ListObj* l, int32_t p) {
    return hole.list == l && size_t(uint32_t(p) - 1) == hole.index && hole.index < l->items.size() - l->front;
}

// x goes into the hole's slot (which holds 0 since the take), and the hole
// closes.
[[gnu::always_inline]] inline void fillHole(Value& slot, Value& x) {
    slot.kind = x.kind;
    slot.bits = x.bits;
    x.kind = Kind::Int;
    openHoles.pop_back();
}

// The usual refill: the last hole opened is a plain one of the list s on
// the stack, at position p, and something stays open after it (another
// hole, or the update of the variable), so nothing is to be forgotten: x,
// the value above s, goes into the hole. False for anything else
// (refillElement).
[[gnu::always_inline]] inline bool refillQuickly(const Value& s, Value& x, int32_t p) {
    if (s.kind != Kind::List || openHoles.empty()) return false;
    const OpenHole& hole = openHoles.back();
    ListObj* l = s.l;
    if (!hole.plain || !refillsLastHole(hole, l, p)) return false;
    bool more = openHoles.size() > 1 || updateStillOpen();
    Value& slot = l->items[l->front + hole.index];
    if (!more || slot.isSeq()) return false;
    fillHole(slot, x);
    return true;
}

}  // namespace zarvex
