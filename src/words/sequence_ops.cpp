// Indexing, slicing, joining, repeating and measuring strings and lists.
#include "words/sequence_ops.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/failure.hpp"

namespace zarvex {

namespace {

// Appends what v contributes to a joined list: a sequence its elements (a
// string its codes), a number itself.
void appendPart(std::vector<Value>& out, const Value& v) {
    if (v.isNumber()) {
        out.push_back(v);
    } else if (v.isStr()) {
        for (unsigned char c : v.strBytes()) out.push_back(Value::integer(c));
    } else {
        const std::vector<Value>& items = v.listItems();
        out.insert(out.end(), items.begin(), items.end());
    }
}

// Appends what a string or a code contributes to a joined string.
void appendBytes(std::string& out, const Value& v) {
    if (v.isStr()) out += v.strBytes();
    else out += char(v.i);
}

bool stringPart(const Value& v) { return v.isStr() || v.isByte(); }

// Values are relocatable: moving one is copying its 16 bytes, after which
// the old place is overwritten with the integer 0 without releasing
// anything.
void forget(Value& v) {
    v.kind = Kind::Int;
    v.bits = 0;
}

}  // namespace

int64_t floorIndex(double position) {
    if (position != position) return 0;
    double f = std::floor(position);
    if (f >= 9223372036854775807.0) return INT64_MAX;
    if (f <= -9223372036854775808.0) return INT64_MIN;
    return int64_t(f);
}

int64_t floorIndex(const Value& number) {
    if (number.isInt()) return number.i;
    if (!number.isFloat()) failTypeCheck("index", number);
    return floorIndex(number.d);
}

int64_t sequenceLength(const Value& seq) {
    if (seq.isNumber()) failAtomLength();
    return int64_t(seq.seqLength());
}

Value toCodeList(Value seq) {
    if (seq.isList()) return seq;
    std::vector<Value> codes;
    appendPart(codes, seq);
    return Value::list(std::move(codes));
}

// ---- one element ----

Value readElement(const Value& seq, int64_t index) {
    if (seq.isNumber()) failSubscriptAtom();
    int64_t k = elementPosition(index, seq.seqLength());
    if (k < 0) failReading(index, int64_t(seq.seqLength()));
    return seq.seqAt(size_t(k));
}

Value readElement(const Value& seq, const Value& index) {
    if (seq.isNumber()) failSubscriptAtom();
    return readElement(seq, floorIndex(index));
}

Value writeElement(Value&& seq, int64_t index, Value v) {
    if (seq.isNumber()) failSubscriptAtom();
    int64_t k = elementPosition(index, seq.seqLength());
    if (k < 0) failAssigning(index, int64_t(seq.seqLength()));
    // Nothing can fail from here on: take the sequence over.
    Value result = std::move(seq);
    if (result.isStr() && v.isByte()) {
        result.mutStr()[size_t(k)] = char(v.i);
        return result;
    }
    result = toCodeList(std::move(result));
    result.mutList()[size_t(k)] = std::move(v);
    return result;
}

Value writeElement(const Value& seq, int64_t index, Value v) {
    return writeElement(Value(seq), index, std::move(v));
}

// ---- slices ----

SliceBounds resolveSlice(size_t length, int64_t first, int64_t last) {
    const int64_t n = int64_t(length);
    if (first > n + 1)
        raiseFailure(10, formatMessage("slice starts past end of sequence (%lld > %lld)", first, n));
    if (first <= 0) {
        // A first bound before the beginning has no message of its own in
        // the slice family; it is failure 10 with the mirror-image wording.
        if (first < -n)
            raiseFailure(10, formatMessage("slice starts before beginning of sequence (%lld < %lld)", first, -n));
        first = n + 1 + first;
    }
    if (last > n)
        raiseFailure(11, formatMessage("slice ends past end of sequence (%lld > %lld)", last, n));
    if (last < 0) {
        if (last < -(n + 1))
            raiseFailure(11, formatMessage("slice end(%lld) less than negative length(%lld)", last, -n));
        last = n + 1 + last;
    }
    if (last < first - 1)
        raiseFailure(9, formatMessage("slice length is negative [%lld..%lld]", first, last));
    return SliceBounds{size_t(first - 1), size_t(last)};
}

Value sliceRange(const Value& seq, int64_t first, int64_t last) {
    if (seq.isNumber()) failSubscriptAtom();
    SliceBounds b = resolveSlice(seq.seqLength(), first, last);
    if (seq.isStr()) return Value::str(seq.strBytes().substr(b.begin, b.end - b.begin));
    if (seq.isPackedList()) {
        // A piece of a short list gets room for all of it: the pieces of
        // one are often chained back together.
        const std::vector<int32_t>& ints = seq.packedInts();
        size_t room = ints.size() <= 64 ? ints.size() : 0;
        return Value::packedList(ints.data() + b.begin, ints.data() + b.end, room);
    }
    const std::vector<Value>& items = seq.listItems();
    return Value::list(std::vector<Value>(items.begin() + std::ptrdiff_t(b.begin),
                                          items.begin() + std::ptrdiff_t(b.end)));
}

Value sliceRange(Value&& seq, int64_t first, int64_t last) {
    if (seq.isNumber()) failSubscriptAtom();
    SliceBounds b = resolveSlice(seq.seqLength(), first, last);
    if (seq.shared()) return sliceRange(static_cast<const Value&>(seq), first, last);
    Value result = std::move(seq);
    eraseElements(result, b.end, result.seqLength());
    eraseElements(result, 0, b.begin);
    return result;
}

Value sliceRange(const Value& seq, const Value& first, const Value& last) {
    if (seq.isNumber()) failSubscriptAtom();
    return sliceRange(seq, floorIndex(first), floorIndex(last));
}

// ---- joining ----

Value insertItem(Value seq, size_t k, Value v) {
    if (seq.isStr() && v.isByte()) {
        std::string& s = seq.mutStr();
        s.insert(s.begin() + std::ptrdiff_t(k), char(v.i));
        return seq;
    }
    if (v.isInt() && seq.isList() && !seq.isPackedList() && seq.l->length() == 0)
        seq = Value::packedList(0, 0);  // integers put into an empty list are held packed
    if (seq.isPackedList() && v.isInt()) {
        std::vector<int32_t>& ints = seq.mutPacked();
        ints.insert(ints.begin() + std::ptrdiff_t(k), v.i);
        return seq;
    }
    Value list = toCodeList(std::move(seq));
    insertValue(list.mutList(), k, std::move(v));
    return list;
}

void eraseElements(Value& seq, size_t begin, size_t end) {
    if (begin == end) return;
    if (seq.isStr()) {
        seq.mutStr().erase(begin, end - begin);
        return;
    }
    if (seq.isPackedList()) {
        std::vector<int32_t>& ints = seq.mutPacked();
        ints.erase(ints.begin() + std::ptrdiff_t(begin), ints.begin() + std::ptrdiff_t(end));
        return;
    }
    eraseValues(seq.mutList(), begin, end);
}

void insertValue(std::vector<Value>& items, size_t k, Value v) {
    items.emplace_back();  // room for one more; the integer there is overwritten
    Value* p = items.data();
    std::memmove(static_cast<void*>(p + k + 1), static_cast<const void*>(p + k), (items.size() - 1 - k) * sizeof(Value));
    // Slot k holds a stale copy of the element that moved up: taken over, not released.
    p[k].kind = v.kind;
    p[k].bits = v.bits;
    forget(v);
}

void eraseValues(std::vector<Value>& items, size_t begin, size_t end) {
    if (begin == end) return;
    const size_t n = items.size(), gone = end - begin;
    for (size_t k = begin; k < end; ++k) items[k] = Value();
    Value* p = items.data();
    std::memmove(static_cast<void*>(p + begin), static_cast<const void*>(p + end), (n - end) * sizeof(Value));
    // The last `gone` slots hold stale copies of elements that moved down.
    for (size_t k = n - gone; k < n; ++k) forget(p[k]);
    items.resize(n - gone);
}

Value appendItem(Value seq, Value v) {
    size_t n = seq.seqLength();
    return insertItem(std::move(seq), n, std::move(v));
}

Value prependItem(Value seq, Value v) { return insertItem(std::move(seq), 0, std::move(v)); }

Value concatPair(Value a, Value b) {
    if (a.isSeq() && b.isNumber()) return appendItem(std::move(a), std::move(b));
    if (a.isNumber() && b.isSeq()) return prependItem(std::move(b), std::move(a));
    if (a.isNumber()) {
        if (a.isByte() && b.isByte()) return Value::str(std::string{char(a.i), char(b.i)});
        return Value::list({std::move(a), std::move(b)});
    }
    if (a.seqLength() == 0) return b;
    if (b.seqLength() == 0) return a;
    if (a.isStr() && b.isStr()) {
        a.mutStr() += b.strBytes();  // a and b one object: mutStr copied a first
        return a;
    }
    if (a.isList()) {
        appendPart(a.mutList(), b);
        return a;
    }
    // A string followed by a list: the codes of a go in front of b's elements.
    std::vector<Value> items;
    items.reserve(a.seqLength() + b.seqLength());
    appendPart(items, a);
    appendPart(items, b);
    return Value::list(std::move(items));
}

Value concatMany(Value a, Value b, Value c) {
    if (stringPart(a) && stringPart(b) && stringPart(c)) {
        Value result = a.isStr() ? std::move(a) : Value::str(std::string(1, char(a.i)));
        std::string& s = result.mutStr();
        appendBytes(s, b);
        appendBytes(s, c);
        return result;
    }
    const bool intoA = a.isList();
    Value result = intoA ? std::move(a) : Value::list();
    std::vector<Value>& items = result.mutList();
    if (!intoA) appendPart(items, a);
    appendPart(items, b);
    appendPart(items, c);
    return result;
}

// ---- repeating ----

Value repeatItem(const Value& x, const Value& count) {
    if (!count.isInt() || count.i < 0) failRepeatCount();
    size_t c = size_t(count.i);
    if (x.isInt() && x.i >= 7 && x.i <= 255) return Value::str(std::string(c, char(x.i)));
    if (x.isInt()) return Value::packedList(c, x.i);
    return Value::list(std::vector<Value>(c, x));
}

}  // namespace zarvex
