// Construction, copy-on-write and destruction of heap values.
#include "values/value.hpp"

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

Value Value::str(std::string bytes) {
    Value r;
    r.kind = Kind::Str;
    r.s = new StrObj{{1}, std::move(bytes)};
    return r;
}

Value Value::list(std::vector<Value> items) {
    Value r;
    r.kind = Kind::List;
    r.l = new ListObj;
    r.l->items = std::move(items);
    return r;
}

Value Value::packedList(size_t n, int32_t v) {
    Value r;
    r.kind = Kind::List;
    r.l = new ListObj;
    r.l->packed.assign(n, v);
    r.l->isPacked = true;
    return r;
}

void ListObj::unpack() const {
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
    ListObj* copy = new ListObj;
    copy->items = l->items;
    --l->refs;
    l = copy;
    return l->items;
}

std::vector<int32_t>& Value::unsharePacked() {
    ListObj* copy = new ListObj;
    copy->packed = l->packed;
    copy->isPacked = true;
    --l->refs;
    l = copy;
    return l->packed;
}

void Value::destroyHeap(Kind kind, Counted* c) {
    if (kind == Kind::Str) delete static_cast<StrObj*>(c);
    else freeList(static_cast<ListObj*>(c));
}

// Freeing a list frees the lists only it holds. Deeply nested lists would
// recurse once per level, so the nested ones are collected and freed from a
// work list instead.
void Value::freeList(ListObj* first) {
    std::vector<ListObj*> pending{first};
    while (!pending.empty()) {
        ListObj* obj = pending.back();
        pending.pop_back();
        for (Value& v : obj->items) {
            if (v.kind == Kind::List && v.l->refs == 1) {
                pending.push_back(v.l);
                v.kind = Kind::Int;  // detach: the work list owns it now
                v.bits = 0;
            }
        }
        delete obj;
    }
}

}  // namespace zarvex
