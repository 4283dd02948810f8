// The journal of in-place changes (see journal.hpp).
#include "values/journal.hpp"

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zarvex {

namespace journal_detail {

std::vector<Entry> entries;
size_t mergeFrom = 0;
constexpr size_t BASE_LIMIT = 4096;
size_t entryLimit = BASE_LIMIT;
std::vector<Kept> kept;

}  // namespace journal_detail

using namespace journal_detail;

namespace {

// A private copy of what an object holds now.
Value cloneOf(Kind kind, Counted* c) {
    if (kind == Kind::Str) return Value::str(static_cast<StrObj*>(c)->bytes);
    const ListObj* l = static_cast<const ListObj*>(c);
    if (l->isPacked) {
        Value v = Value::packedList(0, 0);
        v.l->packed.assign(l->packed.begin() + std::ptrdiff_t(l->front), l->packed.end());
        return v;
    }
    return Value::list(std::vector<Value>(l->items.begin() + std::ptrdiff_t(l->front), l->items.end()));
}

// A new holder of the element an entry holds.
Value oldOf(const Entry& e) {
    Value v;
    v.kind = e.oldKind;
    v.bits = e.oldBits;
    Value copy = v;
    v.kind = Kind::Int;  // the entry keeps its own
    return copy;
}

void undo(Value& clone, const Entry& e) {
    const int32_t code = int32_t(uint32_t(e.oldBits));  // the old element when it is an integer
    if (clone.isStr()) {
        std::string& b = clone.s->bytes;
        switch (e.change) {
            case Change::Set: b[e.index] = char(code); break;
            case Change::Append: b.resize(e.index); break;
            case Change::Insert: b.erase(e.index, 1); break;
            case Change::Erase: b.insert(b.begin() + std::ptrdiff_t(e.index), char(code)); break;
            case Change::Take: break;
        }
        return;
    }
    ListObj* l = clone.l;
    // A packed list holds integers only: putting anything else back unpacks it.
    bool needsItems = e.change == Change::Take || ((e.change == Change::Set || e.change == Change::Erase) && e.oldKind != Kind::Int);
    if (l->isPacked && needsItems) l->unpack();
    if (l->isPacked) {
        std::vector<int32_t>& p = l->packed;
        switch (e.change) {
            case Change::Set: p[e.index] = code; break;
            case Change::Append: p.resize(e.index); break;
            case Change::Insert: p.erase(p.begin() + std::ptrdiff_t(e.index)); break;
            case Change::Erase: p.insert(p.begin() + std::ptrdiff_t(e.index), code); break;
            case Change::Take: break;
        }
        return;
    }
    std::vector<Value>& v = l->items;
    switch (e.change) {
        case Change::Set: v[e.index] = oldOf(e); break;
        case Change::Append: v.resize(e.index); break;
        case Change::Insert: v.erase(v.begin() + std::ptrdiff_t(e.index)); break;
        case Change::Erase: v.insert(v.begin() + std::ptrdiff_t(e.index), oldOf(e)); break;
        case Change::Take: v[e.index] = holderOf(e.elementKind, reinterpret_cast<Counted*>(e.oldBits)); break;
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

void clearJournal() {
    for (const Entry& e : entries) {
        if (e.oldKind == Kind::Str || e.oldKind == Kind::List) {
            Value held;  // the entry's holder, released here
            held.kind = e.oldKind;
            held.bits = e.oldBits;
        }
    }
    entries.clear();
    mergeFrom = 0;
    entryLimit = BASE_LIMIT;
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
