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

#include "values/value.hpp"

namespace zarvex {

// A journaled object that has entries of its own also carries this bit.
constexpr size_t MODIFIED_BIT = size_t(1) << 61;
constexpr size_t COUNT_MASK = MODIFIED_BIT - 1;

// How many values hold a string or list, whatever bits its count carries.
inline size_t holders(const Value& seq) { return seq.heap()->refs & COUNT_MASK; }
// A string or list that exactly one value holds.
inline bool soleSequence(const Value& v) { return v.isSeq() && holders(v) == 1; }

// A new holder of a string or list given by its kind and object.
Value holderOf(Kind kind, Counted* c);

// Puts a string or list in the journal (nothing if it is there already).
void keepInJournal(const Value& seq);

// Before a change of a journaled string or list that one value holds:
// element k (0-based) is about to be replaced, the sequence is about to
// grow at its end, one element is about to go in before element k,
// element k is about to be removed, or element k (of a list) is about to
// be handed out, its slot left empty until it is set again.
void journalSet(const Value& seq, size_t k);
void journalAppend(const Value& seq);
void journalInsert(const Value& seq, size_t k);
void journalErase(const Value& seq, size_t k);
void journalTake(const Value& list, size_t k);

size_t journalPosition();
// The value seq had when the journal stood at position from.
Value journaledState(const Value& seq, size_t from);
// Whether rebuilding from the journal now costs much less than the
// entries it holds (then it is time to rebuild once and start afresh).
bool journalOversized();
// Forgets every entry and takes every object out of the journal; those
// no value holds any more are freed.
void clearJournal();

}  // namespace zarvex
