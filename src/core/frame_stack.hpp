// A growable stack of plain frames (no constructors, no destructors) with
// its top as a pointer, so that the execution loop tests "room for one
// more" and "back at the caller's depth" with one comparison each.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

namespace zarvex {

template <class Frame>
class FrameStack {
    static_assert(std::is_trivially_copyable_v<Frame>, "frames are copied as bytes");

public:
    Frame* first = nullptr;
    Frame* top = nullptr;  // one past the last frame
    Frame* limit = nullptr;

    FrameStack() = default;
    FrameStack(const FrameStack&) = delete;
    FrameStack& operator=(const FrameStack&) = delete;
    ~FrameStack() { std::free(first); }

    size_t size() const { return size_t(top - first); }
    size_t capacity() const { return size_t(limit - first); }
    bool empty() const { return top == first; }
    bool full() const { return top == limit; }
    Frame& back() { return top[-1]; }
    Frame& operator[](size_t k) { return first[k]; }
    Frame* begin() { return first; }
    Frame* end() { return top; }
    const Frame* begin() const { return first; }
    const Frame* end() const { return top; }

    void push_back(const Frame& f) {
        if (top == limit) reserve(capacity() ? capacity() * 2 : 64);
        *top++ = f;
    }
    void pop_back() { --top; }
    void erase(size_t k) {
        std::memmove(static_cast<void*>(first + k), first + k + 1, (size() - k - 1) * sizeof(Frame));
        --top;
    }
    void clear() { top = first; }

    void reserve(size_t n) {
        if (n <= capacity()) return;
        if (n > SIZE_MAX / sizeof(Frame)) throw std::bad_alloc();
        size_t used = size();
        Frame* fresh = static_cast<Frame*>(std::realloc(static_cast<void*>(first), n * sizeof(Frame)));
        if (!fresh) throw std::bad_alloc();
        first = fresh;
        top = fresh + used;
        limit = fresh + n;
    }
};

}  // namespace zarvex
