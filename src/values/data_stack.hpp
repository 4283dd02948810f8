// The storage of the data stack: a growable array of Values with the
// vector-like calls the words use. Its top pointer is a plain member so
// that the execution loop can keep it in a register while it runs inline
// words, and hand it back before it calls a handler.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "values/value.hpp"

namespace zarvex {

// The kind byte of the guard values below the stack.
constexpr Kind GUARD_KIND = Kind(0x80);

class DataStack {
public:
    static constexpr size_t GUARD_SLOTS = 4;

    Value* base = nullptr;
    Value* top = nullptr;  // one past the last value
    Value* limit = nullptr;

    DataStack() { grow(); }
    DataStack(const DataStack&) = delete;
    DataStack& operator=(const DataStack&) = delete;
    ~DataStack() {
        clear();
        std::free(base - GUARD_SLOTS);
    }

    size_t size() const { return size_t(top - base); }
    bool empty() const { return top == base; }
    Value& operator[](size_t k) { return base[k]; }
    const Value& operator[](size_t k) const { return base[k]; }
    Value& back() { return top[-1]; }
    Value* begin() { return base; }
    Value* end() { return top; }
    const Value* begin() const { return base; }
    const Value* end() const { return top; }

    void push_back(const Value& v) {
        if (top == limit) {
            Value copy = v;  // v may live in the old storage
            grow();
            new (top++) Value(std::move(copy));
            return;
        }
        new (top++) Value(v);
    }
    void push_back(Value&& v) {
        if (top == limit) grow();
        new (top++) Value(std::move(v));
    }
    void pop_back() { (--top)->~Value(); }
    void clear() {
        while (top != base) pop_back();
    }
    void resize(size_t n) {
        while (size() > n) pop_back();
        while (size() < n) push_back(Value());
    }

    // Makes room for at least one more value; Values are relocatable (a
    // tag and a payload), so growing moves their bytes.
    void grow() {
        size_t n = size();
        size_t capacity = size_t(limit - base);
        size_t wanted = capacity ? capacity * 2 : 1024;
        if (wanted > SIZE_MAX / sizeof(Value) - GUARD_SLOTS) throw std::bad_alloc();
        Value* fresh = static_cast<Value*>(std::malloc((wanted + GUARD_SLOTS) * sizeof(Value)));
        if (!fresh) throw std::bad_alloc();
        for (size_t k = 0; k < GUARD_SLOTS; ++k) {
            new (fresh + k) Value();
            fresh[k].kind = GUARD_KIND;
        }
        fresh += GUARD_SLOTS;
        if (n) std::memcpy(static_cast<void*>(fresh), static_cast<void*>(base), n * sizeof(Value));
        if (base) std::free(base - GUARD_SLOTS);
        base = fresh;
        top = base + n;
        limit = base + wanted;
    }
};

}  // namespace zarvex
