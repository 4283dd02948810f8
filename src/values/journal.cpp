// The journal of in-place changes (see journal.hpp).
#include "values/journal.hpp"

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zarvex {

namespace {

enum class Change : uint8_t { Set, Append, Insert, Erase, Take };

struct Entry {
    Counted* object;
    Counted* element;  // Take: the element handed out (not held)
    size_t index;      // Append: the length before
    Value old;         // Set, Erase: the element as it was (a code for strings)
    Kind kind;
    Kind elementKind;  // Take
    Change change;
};

std::vector<Entry> entries;
// Entries from here on may be merged; one before it may be the last
// change some rebuild from a later position must not see.
size_t mergeFrom = 0;
struct Kept {
    Counted* object;
    Kind kind;
};
std::vector<Kept> kept;
// The lengths of the journaled objects when they got their first entry:
// what rebuilding them costs, give or take what was appended since.
size_t modifiedLength = 0;

void record(const Value& seq, Change change, size_t index, Value old = Value()) {
    Counted* c = seq.heap();
    if (!(c->refs & MODIFIED_BIT)) {
        c->refs |= MODIFIED_BIT;
        modifiedLength += seq.seqLength();
    }
    entries.push_back(Entry{c, nullptr, index, std::move(old), seq.kind, Kind::Int, change});
}

// A private copy of what an object holds now.
Value cloneOf(Kind kind, Counted* c) {
    if (kind == Kind::Str) return Value::str(static_cast<StrObj*>(c)->bytes);
    const ListObj* l = static_cast<const ListObj*>(c);
    if (l->isPacked) {
        Value v = Value::packedList(0, 0);
        v.l->packed = l->packed;
        return v;
    }
    return Value::list(l->items);
}

void undo(Value& clone, const Entry& e) {
    if (clone.isStr()) {
        std::string& b = clone.s->bytes;
        switch (e.change) {
            case Change::Set: b[e.index] = char(e.old.i); break;
            case Change::Append: b.resize(e.index); break;
            case Change::Insert: b.erase(e.index, 1); break;
            case Change::Erase: b.insert(b.begin() + std::ptrdiff_t(e.index), char(e.old.i)); break;
            case Change::Take: break;
        }
        return;
    }
    ListObj* l = clone.l;
    // A packed list holds integers only: putting anything else back unpacks it.
    bool needsItems = e.change == Change::Take || ((e.change == Change::Set || e.change == Change::Erase) && !e.old.isInt());
    if (l->isPacked && needsItems) l->unpack();
    if (l->isPacked) {
        std::vector<int32_t>& p = l->packed;
        switch (e.change) {
            case Change::Set: p[e.index] = e.old.i; break;
            case Change::Append: p.resize(e.index); break;
            case Change::Insert: p.erase(p.begin() + std::ptrdiff_t(e.index)); break;
            case Change::Erase: p.insert(p.begin() + std::ptrdiff_t(e.index), e.old.i); break;
            case Change::Take: break;
        }
        return;
    }
    std::vector<Value>& v = l->items;
    switch (e.change) {
        case Change::Set: v[e.index] = e.old; break;
        case Change::Append: v.resize(e.index); break;
        case Change::Insert: v.erase(v.begin() + std::ptrdiff_t(e.index)); break;
        case Change::Erase: v.insert(v.begin() + std::ptrdiff_t(e.index), e.old); break;
        case Change::Take: v[e.index] = holderOf(e.elementKind, e.element); break;
    }
}

}  // namespace

Value holderOf(Kind kind, Counted* c) {
    Value v;
    v.kind = kind;
    if (kind == Kind::Str) v.s = static_cast<StrObj*>(c);
    else v.l = static_cast<ListObj*>(c);
    ++c->refs;
    return v;
}

void keepInJournal(const Value& seq) {
    Counted* c = seq.heap();
    if (c->refs & JOURNAL_BIT) return;
    kept.push_back(Kept{c, seq.kind});
    c->refs |= JOURNAL_BIT;
}

void journalSet(const Value& seq, size_t k) { record(seq, Change::Set, k, seq.seqAt(k)); }

void journalAppend(const Value& seq) {
    // A run of appends to one object needs only the first length.
    if (entries.size() > mergeFrom) {
        const Entry& last = entries.back();
        if (last.object == seq.heap() && last.change == Change::Append) return;
    }
    record(seq, Change::Append, seq.seqLength());
}

void journalInsert(const Value& seq, size_t k) { record(seq, Change::Insert, k); }

void journalErase(const Value& seq, size_t k) { record(seq, Change::Erase, k, seq.seqAt(k)); }

void journalTake(const Value& list, size_t k) {
    const Value& element = list.l->items[k];
    record(list, Change::Take, k);
    entries.back().element = element.heap();  // not held: the journal keeps it alive
    entries.back().elementKind = element.kind;
}

size_t journalPosition() {
    mergeFrom = entries.size();
    return entries.size();
}

Value journaledState(const Value& seq, size_t from) {
    if (!seq.isSeq() || from >= entries.size()) return seq;
    // Every object changed since, as it was then: copies of what they hold
    // now, with the entries undone newest first.
    std::unordered_map<Counted*, Value> clones;
    for (size_t k = entries.size(); k-- > from;) {
        const Entry& e = entries[k];
        auto found = clones.find(e.object);
        if (found == clones.end()) found = clones.emplace(e.object, cloneOf(e.kind, e.object)).first;
        undo(found->second, e);
    }
    // Their elements were the objects as they were then, too.
    for (auto& [object, clone] : clones) {
        if (!clone.isList() || clone.l->isPacked) continue;
        for (Value& v : clone.l->items) {
            if (!v.isSeq()) continue;
            auto other = clones.find(v.heap());
            if (other != clones.end()) v = other->second;
        }
    }
    auto own = clones.find(seq.heap());
    return own == clones.end() ? seq : own->second;
}

bool journalOversized() { return entries.size() > 4096 + 2 * modifiedLength; }

void clearJournal() {
    entries.clear();
    mergeFrom = 0;
    modifiedLength = 0;
    // kept may grow while objects are freed below: a freed list releases
    // its elements, and none of those joins the journal, but walk by index.
    for (size_t k = 0; k < kept.size(); ++k) {
        Counted* c = kept[k].object;
        c->refs &= COUNT_MASK;
        if (c->refs == 0) Value::destroyHeap(kept[k].kind, c);
    }
    kept.clear();
}

}  // namespace zarvex
