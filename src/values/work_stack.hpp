// A stack of plain work items for walking nested lists without recursion:
// the first few levels live inside the object (no allocation for the
// usual shallow values), deeper ones on the heap, so that lists nested to
// any depth are compared, printed and freed in bounded C++ stack.
#pragma once

#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>

namespace zarvex {

template <class T, size_t LOCAL = 16>
class WorkStack {
    static_assert(std::is_trivially_copyable_v<T>, "work items are copied as bytes");

public:
    WorkStack() = default;
    WorkStack(const WorkStack&) = delete;
    WorkStack& operator=(const WorkStack&) = delete;
    ~WorkStack() {
        if (data != local) ::operator delete(data);
    }

    bool empty() const { return count == 0; }
    size_t size() const { return count; }
    T& back() { return data[count - 1]; }
    void pop() { --count; }
    void push(const T& item) {
        if (count == capacity) grow();
        data[count++] = item;
    }

private:
    void grow() {
        if (capacity > SIZE_MAX / 2 / sizeof(T)) throw std::bad_alloc();
        T* fresh = static_cast<T*>(::operator new(capacity * 2 * sizeof(T)));
        std::memcpy(static_cast<void*>(fresh), static_cast<const void*>(data), count * sizeof(T));
        if (data != local) ::operator delete(data);
        data = fresh;
        capacity *= 2;
    }

    T local[LOCAL];
    T* data = local;
    size_t count = 0;
    size_t capacity = LOCAL;
};

}  // namespace zarvex
