// The list fields the native code reads, and its calls into the loans.
#include "native/lists.hpp"

#include <vector>

#include "core/state.hpp"
#include "native/native.hpp"
#include "values/journal.hpp"
#include "values/value.hpp"

namespace zarvex::native {

void (*lendVariableHook)(int32_t slot, bool plain) = nullptr;

namespace {

int32_t offsetIn(const void* object, const void* field) {
    return int32_t(static_cast<const char*>(field) - static_cast<const char*>(object));
}

// Whether a vector's first three words are its first element, its end and
// the end of its storage.
template <class T>
bool threePointers(std::vector<T>& v) {
    T* const* words = reinterpret_cast<T* const*>(&v);
    return words[0] == v.data() && words[1] == v.data() + v.size() && words[2] == v.data() + v.capacity();
}

ListLayout probe() {
    ListLayout l;
    ListObj list;
    list.items.resize(3);
    list.packed.reserve(5);
    list.packed.resize(2);
    const Counted* base = &list;
    if (static_cast<const void*>(base) != static_cast<const void*>(&list) || offsetIn(&list, &list.refs) != 0)
        return l;
    if (!threePointers(list.items) || !threePointers(list.packed)) return l;
    l.itemsBegin = offsetIn(&list, &list.items);
    l.itemsEnd = l.itemsBegin + int32_t(sizeof(void*));
    l.packedBegin = offsetIn(&list, &list.packed);
    l.packedEnd = l.packedBegin + int32_t(sizeof(void*));
    l.isPacked = offsetIn(&list, &list.isPacked);
    l.front = offsetIn(&list, &list.front);
    l.usable = sizeof(list.isPacked) == 1 && sizeof(list.front) == 8;
    return l;
}

}  // namespace

const ListLayout& listLayout() {
    static const ListLayout layout = probe();
    return layout;
}

void lendAtExit(int32_t slot, int32_t plain) noexcept {
    Value& v = varTable[size_t(slot) - 1];
    Counted* c = v.heap();
    // Every holder beyond the variable is a copy the code put on the stack.
    size_t copies = c->refs - 1;
    c->refs = 1;
    lendVariableHook(slot, plain != 0);
    v.kind = LENT;
    v.bits = 0;
    c->refs += copies - 1;
}

bool forgetJournal() noexcept {
    if (!openHoles.empty()) return false;
    for (const VariableLoan& l : loans)
        if (varTable[size_t(l.slot) - 1].kind == LENT) return false;
    loans.clear();
    settledValues.clear();
    clearJournal();
    return true;
}

}  // namespace zarvex::native
