// The journal of in-place changes.
//
// An update of a variable («tab r get v c set r set var tab») moves the
// variable's list to the stack instead of copying it, so that its count
// stays 1 and every change happens in place. Until the store puts the
// list back, the variable's old value must still be at hand: a failure in
// between shows the variables as they were. So the moved list, and every
// element handed out of it, is kept in the journal: it carries
// JOURNAL_BIT in its count, which keeps it alive when its last holder lets
// go and makes every in-place change copy instead, except the changes
// that record here first how to undo them (one entry each: setting,
// appending, inserting, erasing or handing out an element). From the
// objects as they are and the entries since a position, journaledState()
// rebuilds a value as it was then. clearJournal() forgets all of it once
// no store is pending.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "values/value.hpp"

namespace zarvex {

// How many values hold a string or list, whatever bits its count carries.
constexpr size_t COUNT_MASK = JOURNAL_BIT - 1;
inline size_t holders(const Value& seq) { return seq.heap()->refs & COUNT_MASK; }
// A string or list that exactly one value holds.
inline bool soleSequence(const Value& v) { return v.isSeq() && holders(v) == 1; }

// A new holder of a string or list given by its kind and object.
Value holderOf(Kind kind, Counted* c);

namespace journal_detail {

enum class Change : uint8_t { Set, Append, Insert, Erase, Take };

// A plain record (no constructors), so that writing one costs a few
// stores. For Set and Erase, oldKind and oldBits are the element as it was
// (a code for strings), a holder the entry owns; for Take, oldBits is the
// element's object, which the entry does not hold.
struct Entry {
    Counted* object;
    uint64_t oldBits;
    size_t index;  // Append: the length before
    Kind kind;
    Kind oldKind;
    Kind elementKind;  // Take
    Change change;
};

// An entry for a change that replaces or removes element k.
inline Entry entryWithOld(const Value& seq, size_t k, Change change) {
    Value old = seq.seqAt(k);
    Entry e{seq.heap(), old.bits, k, seq.kind, old.kind, Kind::Int, change};
    old.kind = Kind::Int;  // the entry holds it now
    return e;
}

extern std::vector<Entry> entries;
// Appends from here on may be merged into the entry before them; an entry
// before it may be the last change a rebuild from a later position must see.
extern size_t mergeFrom;
// Beyond this many entries rebuilding costs less than the journal holds.
extern size_t entryLimit;
struct Kept {
    Counted* object;
    Kind kind;
};
extern std::vector<Kept> kept;

}  // namespace journal_detail

// Puts a string or list in the journal (nothing if it is there already).
inline void keepInJournal(const Value& seq) {
    using namespace journal_detail;
    Counted* c = seq.heap();
    if (c->refs & JOURNAL_BIT) return;
    c->refs |= JOURNAL_BIT;
    kept.push_back(Kept{c, seq.kind});
    entryLimit += 2 * seq.seqLength();
}

// Before a change of a journaled string or list that one value holds:
// element k (0-based) is about to be replaced, the sequence is about to
// grow at its end, one element is about to go in before element k,
// element k is about to be removed, or element k (of a list) is about to
// be handed out, its slot left empty until it is set again.
inline void journalSet(const Value& seq, size_t k) {
    using namespace journal_detail;
    entries.push_back(entryWithOld(seq, k, Change::Set));
}
inline void journalAppend(const Value& seq) {
    using namespace journal_detail;
    // A run of appends to one object needs only the first length.
    if (entries.size() > mergeFrom && entries.back().object == seq.heap() && entries.back().change == Change::Append)
        return;
    entries.push_back(Entry{seq.heap(), 0, seq.seqLength(), seq.kind, Kind::Int, Kind::Int, Change::Append});
}
inline void journalInsert(const Value& seq, size_t k) {
    using namespace journal_detail;
    entries.push_back(Entry{seq.heap(), 0, k, seq.kind, Kind::Int, Kind::Int, Change::Insert});
}
inline void journalErase(const Value& seq, size_t k) {
    using namespace journal_detail;
    entries.push_back(entryWithOld(seq, k, Change::Erase));
}
inline void journalTake(const Value& list, size_t k) {
    using namespace journal_detail;
    const Value& element = list.l->items[list.l->front + k];
    entries.push_back(Entry{list.heap(), reinterpret_cast<uint64_t>(element.heap()), k, Kind::List, Kind::Int,
                            element.kind, Change::Take});
}

inline size_t journalPosition() {
    using namespace journal_detail;
    mergeFrom = entries.size();
    return entries.size();
}
// Whether rebuilding from the journal now costs much less than the
// entries it holds (then it is time to rebuild once and start afresh).
inline bool journalOversized() { return journal_detail::entries.size() > journal_detail::entryLimit; }

// Whether clearing the journal, once nothing needs it, is worth its cost
// now; until then its objects stay in it, which only costs an entry per
// change and a copy for the changes that write no entry.
inline bool journalWorthClearing() { return journal_detail::entries.size() >= 64 || journal_detail::kept.size() >= 16; }

// The value seq had when the journal stood at position from.
Value journaledState(const Value& seq, size_t from);
// Forgets every entry and takes every object out of the journal; those
// no value holds any more are freed.
void clearJournal();

}  // namespace zarvex
