// Construction, copy-on-write and destruction of heap values.
#include "values/value.hpp"

#include <memory>

namespace zarvex {

namespace {

// Free lists of blocks of one size each, carved out of 64 KiB chunks. The
// interpreter is single-threaded; blocks are reused, never given back.
struct FreeBlock {
    FreeBlock* next;
};

constexpr size_t BLOCK_SIZES = 2;
constexpr size_t CHUNK_BYTES = 64 * 1024;
FreeBlock* freeBlocks[BLOCK_SIZES] = {nullptr, nullptr};
size_t blockSizes[BLOCK_SIZES] = {sizeof(StrObj), sizeof(ListObj)};

size_t poolOf(size_t size) {
    for (size_t k = 0; k < BLOCK_SIZES; ++k)
        if (blockSizes[k] == size) return k;
    return BLOCK_SIZES;
}

void refill(size_t pool) {
    size_t size = blockSizes[pool];
    char* chunk = static_cast<char*>(::operator new(CHUNK_BYTES));
    for (size_t offset = 0; offset + size <= CHUNK_BYTES; offset += size) {
        FreeBlock* b = reinterpret_cast<FreeBlock*>(chunk + offset);
        b->next = freeBlocks[pool];
        freeBlocks[pool] = b;
    }
}

// Packed lists freed with a short vector wait here, vector and all, for
// the next packed list made: a loop that makes and drops short lists of
// integers (a slice, a reversed prefix) then allocates nothing.
constexpr size_t SPARE_LISTS = 8;
constexpr size_t SPARE_CAPACITY = 64;
ListObj* spareLists[SPARE_LISTS];
size_t spareCount = 0;

// For a packed list only.
bool keptAsSpare(ListObj* obj) {
    if (spareCount == SPARE_LISTS || obj->packed.capacity() > SPARE_CAPACITY || obj->items.capacity() != 0)
        return false;
    obj->packed.clear();
    obj->front = 0;
    spareLists[spareCount++] = obj;
    return true;
}

// An empty packed list held once.
ListObj* newPackedObj() {
    if (spareCount == 0) {
        ListObj* obj = new ListObj;
        obj->isPacked = true;
        return obj;
    }
    ListObj* obj = spareLists[--spareCount];
    obj->refs = 1;
    return obj;
}

// Lists of a few values freed wait here with their storage, for the next
// short list made of values (a pair, a node of a tree): a program that
// makes and drops them in great numbers then seldom allocates. The bound
// keeps what waits small (about 2 MiB).
constexpr size_t SPARE_ITEM_LISTS = 16384;
constexpr size_t SPARE_ITEM_CAPACITY = 4;
ListObj* spareItemLists[SPARE_ITEM_LISTS];
size_t spareItemCount = 0;

// For a list of values whose elements that are lists are let go already.
bool keptAsSpareItems(ListObj* obj) {
    size_t capacity = obj->items.capacity();
    if (spareItemCount == SPARE_ITEM_LISTS || capacity == 0 || capacity > SPARE_ITEM_CAPACITY ||
        obj->packed.capacity() != 0)
        return false;
    obj->items.clear();
    obj->front = 0;
    spareItemLists[spareItemCount++] = obj;
    return true;
}

}  // namespace

void* takeBlock(size_t size) {
    size_t pool = poolOf(size);
    if (pool == BLOCK_SIZES) return ::operator new(size);
    if (!freeBlocks[pool]) refill(pool);
    FreeBlock* b = freeBlocks[pool];
    freeBlocks[pool] = b->next;
    return b;
}

void giveBlock(void* block, size_t size) noexcept {
    size_t pool = poolOf(size);
    if (pool == BLOCK_SIZES) {
        ::operator delete(block);
        return;
    }
    FreeBlock* b = static_cast<FreeBlock*>(block);
    b->next = freeBlocks[pool];
    freeBlocks[pool] = b;
}

// The kind is set only once the object exists: memory that runs out
// leaves an integer behind, which the unwinding destroys harmlessly.
Value Value::str(std::string bytes) {
    Value r;
    r.s = new StrObj{{1}, std::move(bytes)};
    r.kind = Kind::Str;
    return r;
}

Value Value::list(std::vector<Value> items) {
    Value r;
    r.l = new ListObj;
    r.kind = Kind::List;
    r.l->items = std::move(items);
    return r;
}

Value Value::movedList(Value* first, Value* last) {
    size_t n = size_t(last - first);
    if (n == 0 || n > SPARE_ITEM_CAPACITY || spareItemCount == 0)
        return list(std::vector<Value>(std::make_move_iterator(first), std::make_move_iterator(last)));
    ListObj* obj = spareItemLists[spareItemCount - 1];
    obj->items.reserve(n);  // may throw: the list is still a spare then
    --spareItemCount;
    obj->refs = 1;
    for (Value* v = first; v != last; ++v) obj->items.push_back(std::move(*v));
    Value r;
    r.l = obj;
    r.kind = Kind::List;
    return r;
}

namespace {

template <class... A>
Value packedFrom(size_t room, A... assigned) {
    ListObj* obj = newPackedObj();
    try {
        if (obj->packed.capacity() < room) obj->packed.reserve(room);
        obj->packed.assign(assigned...);
    } catch (...) {
        delete obj;
        throw;
    }
    Value r;
    r.l = obj;
    r.kind = Kind::List;
    return r;
}

}  // namespace

Value Value::packedList(size_t n, int32_t v) { return packedFrom(0, n, v); }

Value Value::packedList(const int32_t* first, const int32_t* last, size_t room) {
    return packedFrom(room, first, last);
}

void ListObj::closeFront() const {
    if (isPacked) packed.erase(packed.begin(), packed.begin() + std::ptrdiff_t(front));
    else items.erase(items.begin(), items.begin() + std::ptrdiff_t(front));
    front = 0;
}

void ListObj::unpack() const {
    if (front) closeFront();
    items.reserve(packed.size());
    for (int32_t v : packed) items.push_back(Value::integer(v));
    std::vector<int32_t>().swap(packed);
    isPacked = false;
}

Value Value::emptyLike(const Value& seq) {
    return seq.isStr() ? str(std::string()) : list();
}

std::string& Value::unshareStr() {
    StrObj* copy = new StrObj{{1}, s->bytes};
    --s->refs;
    s = copy;
    return s->bytes;
}

std::vector<Value>& Value::unshareList() {
    std::unique_ptr<ListObj> copy(new ListObj);  // freed should the copy run out of memory
    copy->items = l->items;
    --l->refs;
    l = copy.release();
    return l->items;
}

std::vector<int32_t>& Value::unsharePacked() {
    ListObj* copy = newPackedObj();
    try {
        copy->packed = l->packed;
    } catch (...) {
        delete copy;
        throw;
    }
    --l->refs;
    l = copy;
    return l->packed;
}

void Value::destroyHeap(Kind kind, Counted* c) {
    if (kind == Kind::Str) delete static_cast<StrObj*>(c);
    else freeList(static_cast<ListObj*>(c));
}

// Freeing a list frees the lists only it holds. Deeply nested lists would
// recurse once per level, so the lists whose count drops to 0 wait on a
// chain of their own instead, linked through that count (no longer
// needed): freeing allocates nothing, as it may run when memory is gone,
// and a list held twice by one parent is counted down here, not by a
// nested free.
void Value::freeList(ListObj* first) noexcept {
    static_assert(sizeof(size_t) >= sizeof(uintptr_t), "the count field holds a pointer");
    first->refs = 0;  // the end of the chain
    ListObj* pending = first;
    while (pending) {
        ListObj* obj = pending;
        pending = reinterpret_cast<ListObj*>(uintptr_t(obj->refs));
        Value* v = obj->items.data();
        Value* end = v + obj->items.size();
        if (v == end) {  // nothing inside to free: a packed list may be kept
            if (!(obj->isPacked && keptAsSpare(obj))) delete obj;
            continue;
        }
        do {
            if (v->kind != Kind::List) continue;
            ListObj* child = v->l;
            v->kind = Kind::Int;  // detached: destroying obj leaves child alone
            v->bits = 0;
            if (--child->refs == 0) {
                child->refs = size_t(reinterpret_cast<uintptr_t>(pending));
                pending = child;
            }
        } while (++v != end);
        if (!keptAsSpareItems(obj)) delete obj;
    }
}

}  // namespace zarvex
