// The Zarvex value.
//
// A program handles four kinds of values: integers, floats, strings and
// lists. A Value is 16 bytes: a one-byte kind tag and an 8-byte payload,
// on 32-bit targets too (a pointer there fills the payload's low half and
// the payload is still copied whole; see the assertions after Value).
//
//  * Integers are 31-bit signed numbers (-1073741824 .. 1073741823) held
//    inline. Every numeric result that is integral and inside that range is
//    stored as an integer ("normalization", see normalize()); so a float is
//    always fractional, out of range, infinite or a NaN, and there is no
//    float zero.
//  * Floats are IEEE-754 doubles held inline, with their exact bits (a NaN
//    keeps its sign bit, which shows as "nan" or "-nan").
//  * Strings are byte strings (0..255, NUL included) and lists are vectors
//    of Values. Both live on the heap behind a non-atomic reference count
//    and are shared freely: copying a Value (dup, over, a variable read, a
//    push) copies a pointer. Values are immutable as the program sees them,
//    so a word that changes a sequence first asks for a private copy with
//    mutStr()/mutList(); when nothing else holds the object (count 1) that
//    is the object itself and the change happens in place.
//  * A list made only of integers may be held packed, as 4-byte integers
//    instead of 16-byte Values ("repeat" of an integer, "chain" of
//    integers onto an empty list). The execution loop's fast paths for
//    "get", "set", "chain" and "sum" work on the packed form; every other
//    access through listItems() or mutList() unpacks the list first, for
//    good, so the rest of the interpreter only ever sees Values.
//
// Strings and lists together are the sequences. A string read element by
// element gives integers (its byte codes); equality and ordering treat a
// string as the list of its codes.
#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>
#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#endif

#if defined(__i386__) && !defined(__SSE2_MATH__)
#error "32-bit x86 needs -msse2 -mfpmath=sse: numbers round to double at every step"
#endif

namespace zarvex {

enum class Kind : uint8_t { Int, Float, Str, List };

constexpr int32_t MIN_INT = -1073741824;
constexpr int32_t MAX_INT = 1073741823;

struct Value;

// Strings and lists are made and freed in great numbers ("split" of a long
// text), so their headers come from free lists of their own rather than
// from the general allocator (see value.cpp).
void* takeBlock(size_t size);
void giveBlock(void* block, size_t size) noexcept;

// The reference count that strings and lists share, first in both, so that
// copying or dropping a value tests its kind once.
struct Counted {
    size_t refs = 1;
};

// A string or list whose earlier state may still be needed (a variable's
// value moved to the stack for an update, see values/journal.hpp) carries
// this bit in its count. Its count then reads neither 1 nor 0: every
// in-place change treats it as shared and copies, unless it records the
// change in the journal first, and a release to no holder parks it
// instead of freeing it.
// It is the count's second-highest bit: no count reaches it, since every
// holder is a Value of 16 bytes in memory.
constexpr size_t JOURNAL_BIT = size_t(1) << (sizeof(size_t) * 8 - 2);

struct StrObj : Counted {
    std::string bytes;
    static void* operator new(size_t size) { return takeBlock(size); }
    static void operator delete(void* p, size_t size) noexcept { giveBlock(p, size); }
};

struct ListObj : Counted {
    // The elements: items, or packed while every element is an integer and
    // nothing has asked for the items. Unpacking changes no element, so it
    // may happen on a shared, const list.
    mutable std::vector<Value> items;
    mutable std::vector<int32_t> packed;
    mutable bool isPacked = false;
    // Room at the front: the first `front` slots of the vector in use hold
    // no element (integers 0), so that an element put in or taken away at
    // the front moves none of the others. Only the element access below
    // (length, seqAt, seqElement) and the in-place updates know it; every
    // other access closes the room first, moving the elements down once.
    mutable size_t front = 0;

    void unpack() const;
    void closeFront() const;
    size_t length() const;  // defined below, once Value is complete
    static void* operator new(size_t size) { return takeBlock(size); }
    static void operator delete(void* p, size_t size) noexcept { giveBlock(p, size); }
};

struct alignas(8) Value {
    Kind kind;
    union {
        int32_t i;
        double d;
        StrObj* s;
        ListObj* l;
        uint64_t bits;  // the whole payload, for copies
    };

    // Payloads are always written and copied as 8 bytes: a 4-byte write of
    // an integer followed by an 8-byte read of the same Value would stall
    // the processor's store forwarding.
    Value() : kind(Kind::Int), bits(0) {}
    static Value integer(int32_t v) { Value r; r.bits = uint32_t(v); return r; }
    void setInt(int32_t v) { kind = Kind::Int; bits = uint32_t(v); }
    static Value rawFloat(double v) { Value r; r.kind = Kind::Float; r.d = v; return r; }
    // A number from a double, normalized: integral values in range become integers.
    static Value number(double v);
    // A number from an exact 64-bit integer result, normalized.
    static Value number64(int64_t v);
    static Value str(std::string bytes);
    static Value str(const char* p, size_t n) { return str(std::string(p, n)); }
    static Value list(std::vector<Value> items = {});
    // A list of the values first .. last, moved out of them (a short one
    // takes a freed list's storage).
    static Value movedList(Value* first, Value* last);
    static Value emptyLike(const Value& seq);   // '' for a string, [] otherwise

    Value(const Value& o) : kind(o.kind), bits(o.bits) { retain(); }
    Value(Value&& o) noexcept : kind(o.kind), bits(o.bits) { o.kind = Kind::Int; o.bits = 0; }
    Value& operator=(const Value& o) {
        if (this != &o) { o.retain(); release(); kind = o.kind; bits = o.bits; }
        return *this;
    }
    Value& operator=(Value&& o) noexcept {
        if (this != &o) { release(); kind = o.kind; bits = o.bits; o.kind = Kind::Int; o.bits = 0; }
        return *this;
    }
    ~Value() { release(); }

    bool isInt() const { return kind == Kind::Int; }
    bool isFloat() const { return kind == Kind::Float; }
    bool isNumber() const { return kind <= Kind::Float; }
    bool isStr() const { return kind == Kind::Str; }
    bool isList() const { return kind == Kind::List; }
    bool isSeq() const { return kind == Kind::Str || kind == Kind::List; }
    // The number as a double (integers convert exactly). Only for numbers.
    double asDouble() const { return kind == Kind::Int ? double(i) : d; }
    // An integer 0..255: a character code that a string can hold.
    bool isByte() const { return kind == Kind::Int && i >= 0 && i <= 255; }

    const std::string& strBytes() const { return s->bytes; }
    const std::vector<Value>& listItems() const {
        if (l->front) l->closeFront();
        if (l->isPacked) l->unpack();
        return l->items;
    }
    // Private, writable contents: copies the object first when it is shared.
    std::string& mutStr() { return s->refs == 1 ? s->bytes : unshareStr(); }
    std::vector<Value>& mutList() {
        if (l->front) l->closeFront();
        if (l->isPacked) l->unpack();
        return l->refs == 1 ? l->items : unshareList();
    }
    // The packed form: a list of n copies of v, and writable access to the
    // integers of an unshared packed list.
    static Value packedList(size_t n, int32_t v);
    // The integers first to last, with room for at least `room` of them.
    static Value packedList(const int32_t* first, const int32_t* last, size_t room = 0);
    bool isPackedList() const { return kind == Kind::List && l->isPacked; }
    // The integers of a packed list, to read.
    const std::vector<int32_t>& packedInts() const {
        if (l->front) l->closeFront();
        return l->packed;
    }
    std::vector<int32_t>& mutPacked() {
        if (l->front) l->closeFront();
        return l->refs == 1 ? l->packed : unsharePacked();
    }
    bool shared() const { return isSeq() && (kind == Kind::Str ? s->refs : l->refs) > 1; }
    // The count of a string or list, for the journal.
    Counted* heap() const { return counted(); }
    bool journaled() const { return isSeq() && (counted()->refs & JOURNAL_BIT); }
    // Frees a string or list that nothing holds any more.
    static void destroyHeap(Kind kind, Counted* c);

    // Sequence access that treats a string as its list of codes.
    size_t seqLength() const { return kind == Kind::Str ? s->bytes.size() : l->length(); }
    Value seqAt(size_t index0) const {
        if (kind == Kind::Str) return integer((unsigned char)s->bytes[index0]);
        return l->isPacked ? integer(l->packed[l->front + index0]) : l->items[l->front + index0];
    }

private:
    // The count of a string or a list: the same field either way, so the
    // choice between the two pointers compiles away.
    Counted* counted() const { return kind == Kind::Str ? static_cast<Counted*>(s) : static_cast<Counted*>(l); }
    void retain() const {
        if (isSeq()) ++counted()->refs;
    }
    void release() {
        if (isSeq() && --counted()->refs == 0) {
            if (kind == Kind::Str) delete s;
            else freeList(l);
        }
    }
    static void freeList(ListObj* l) noexcept;
    std::string& unshareStr();
    std::vector<Value>& unshareList();
    std::vector<int32_t>& unsharePacked();
};

// What the layout and the execution loop (which moves payloads as uint64_t
// and turns them back into pointers) take for granted.
static_assert(sizeof(Value) == 16, "a Value is a tag and an 8-byte payload");
static_assert(sizeof(double) == 8 && sizeof(void*) <= sizeof(uint64_t), "every payload fits in 8 bytes");
static_assert(std::endian::native == std::endian::little,
              "a pointer or an int32_t written into the payload is its low half");
static_assert(sizeof(size_t) >= sizeof(void*), "a count can hold a pointer (freeing nested lists)");

inline size_t ListObj::length() const { return (isPacked ? packed.size() : items.size()) - front; }

// Normalization of a numeric result (see above).
inline bool fitsInt(double v) {
#if defined(__SSE2__) && defined(__x86_64__)
    // The truncation gives INT64_MIN for a NaN and for what lies beyond
    // int64, both out of range: one conversion, one range test, one compare.
    int64_t t = _mm_cvttsd_si64(_mm_set_sd(v));
    return uint64_t(t - MIN_INT) <= uint64_t(MAX_INT - MIN_INT) && double(t) == v;
#else
    return v >= MIN_INT && v <= MAX_INT && v == double(int32_t(v));
#endif
}

inline Value Value::number(double v) {
    if (v >= MIN_INT && v <= MAX_INT) {
        int32_t t = int32_t(v);
        if (double(t) == v) return integer(t);
    }
    return rawFloat(v);
}

inline Value Value::number64(int64_t v) {
    if (v >= MIN_INT && v <= MAX_INT) return integer(int32_t(v));
    return rawFloat(double(v));
}

// Element k of a sequence without copying a list's element: a reference
// into the list, or a string's code or a packed integer put in scratch.
inline const Value& seqElement(const Value& seq, size_t k, Value& scratch) {
    if (seq.kind == Kind::List && !seq.l->isPacked) return seq.l->items[seq.l->front + k];
    scratch.setInt(seq.kind == Kind::Str ? int32_t((unsigned char)seq.s->bytes[k]) : seq.l->packed[seq.l->front + k]);
    return scratch;
}

// The three relations every word shares. Nested lists are walked with a
// work stack of their own, so values nested to any depth compare in
// bounded C++ stack.
bool valuesEqual(const Value& a, const Value& b);
// Ordering: -1 less, 0 equal, 1 greater. A NaN makes any number comparison "less".
int compareValues(const Value& a, const Value& b);
// The condition test of "if", "while", "endwhile": false only for the integer 0.
inline bool isTrue(const Value& v) { return !(v.kind == Kind::Int && v.i == 0); }

}  // namespace zarvex
