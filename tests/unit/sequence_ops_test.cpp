// The shared sequence operations: result kinds, flooring of fractional
// positions, failure numbers, and in-place changes that never show through
// another holder of the same object.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/failure.hpp"
#include "values/text.hpp"
#include "words/sequence_ops.hpp"

using namespace zarvex;

namespace {

std::string shown(const Value& v) {
    std::string s;
    appendValueText(s, v, true);
    return s;
}

Value S(const char* s) { return Value::str(s); }
Value I(int32_t i) { return Value::integer(i); }
Value L(std::vector<Value> items) { return Value::list(std::move(items)); }

// The failure number raised by f, or 0 when it does not fail.
template <class F>
int failureOf(F f) {
    // Only Failure is caught; any other exception leaves the helper and fails the test.
    try {
        f();
    } catch (const Failure& e) {
        return e.number;
    }
    return 0;
}

}  // namespace

TEST(SequenceOps, ReadElementFloorsFractionalPositions) {
    Value s = L({I(10), I(20), I(30)});
    EXPECT_EQ(shown(readElement(s, Value::number(2.7))), "20");
    EXPECT_EQ(shown(readElement(s, Value::number(-0.5))), "30");
    EXPECT_EQ(shown(readElement(S("abc"), I(-3))), "97");
    EXPECT_EQ(failureOf([&] { readElement(s, I(4)); }), 106);
    EXPECT_EQ(failureOf([&] { readElement(s, I(0)); }), 106);
    EXPECT_EQ(failureOf([&] { readElement(I(5), I(1)); }), 4);
}

// A string stays a string only if the new element is a code that fits a byte. 256 or a string
// turns the whole result into a list of codes with that element in it. A bad position is failure 6
// here, but 106 when reading.
TEST(SequenceOps, WriteElementKinds) {
    EXPECT_EQ(shown(writeElement(S("abc"), 1, I(65))), "\"Abc\"");
    EXPECT_EQ(shown(writeElement(S("abc"), 1, I(256))), "[256, 98, 99]");
    EXPECT_EQ(shown(writeElement(S("abc"), -1, S("x"))), "[97, 98, \"x\"]");
    EXPECT_EQ(failureOf([] { writeElement(S("abc"), 4, I(1)); }), 6);
    EXPECT_EQ(failureOf([] { writeElement(I(3), 1, I(1)); }), 4);
}

// std::move only permits the operation to take the operand's contents. The position must therefore
// be checked before anything is taken, or the caller's slot would be left empty after a failure.
TEST(SequenceOps, FailingWriteLeavesTheOperandAlone) {
    Value slot = L({I(1), I(2)});
    EXPECT_EQ(failureOf([&] { writeElement(std::move(slot), 3, I(9)); }), 6);
    EXPECT_EQ(shown(slot), "[1, 2]");
    EXPECT_EQ(failureOf([&] { sliceRange(std::move(slot), 4, 4); }), 10);
    EXPECT_EQ(shown(slot), "[1, 2]");
}

TEST(SequenceOps, InPlaceChangeOnlyWhenUnshared) {
    Value a = L({I(1), I(2), I(3)});
    // The address is kept as a plain pointer, which adds no holder; a second Value here would make
    // the list shared and force a copy.
    const ListObj* object = a.l;
    Value b = writeElement(std::move(a), 2, I(9));
    EXPECT_EQ(b.l, object);  // the sole holder: changed in place
    Value c = b;             // shared now
    // Moving c hands over one of two holders, so the object still belongs to b as well and the
    // write has to go to a copy.
    Value d = writeElement(std::move(c), 2, I(7));
    EXPECT_EQ(shown(b), "[1, 9, 3]");
    EXPECT_EQ(shown(d), "[1, 7, 3]");
    Value e = b;
    Value f = sliceRange(std::move(e), 2, -1);
    EXPECT_EQ(shown(b), "[1, 9, 3]");
    EXPECT_EQ(shown(f), "[9, 3]");
}

// A negative bound counts from the end: with six elements -1 is 6, -6 is 1 and -7 is 0. A slice
// may be empty if its end is just one before its start, as in 1 to -7; 4 to 2 is failure 9. The
// start may be at most one past the last element, else failure 10, which is also the one reported
// when both bounds are too large, as in 8 to 8. A bad end is 11.
TEST(SequenceOps, SliceResolution) {
    Value s = S("abcdef");
    EXPECT_EQ(shown(sliceRange(s, 2, 4)), "\"bcd\"");
    EXPECT_EQ(shown(sliceRange(s, 0, -1)), "\"\"");
    EXPECT_EQ(shown(sliceRange(s, 1, -7)), "\"\"");
    // Both bounds are rounded down: 1.5 to 1, and -5.5 to -6, which is also position 1.
    EXPECT_EQ(shown(sliceRange(s, Value::number(1.5), Value::number(-5.5))), "\"a\"");
    EXPECT_EQ(shown(sliceRange(L({}), 1, 0)), "[]");
    EXPECT_EQ(failureOf([&] { sliceRange(s, 4, 2); }), 9);
    EXPECT_EQ(failureOf([&] { sliceRange(s, 8, 8); }), 10);
    EXPECT_EQ(failureOf([&] { sliceRange(s, -7, 1); }), 10);
    EXPECT_EQ(failureOf([&] { sliceRange(s, 1, 7); }), 11);
    EXPECT_EQ(failureOf([&] { sliceRange(s, 1, -8); }), 11);
    EXPECT_EQ(failureOf([] { sliceRange(I(5), 1, 1); }), 4);
}

// Two integers join to a string if both fit a byte, otherwise to a list. An empty list beside a
// string leaves the string as it is, whereas a list with elements turns the string into its codes.
TEST(SequenceOps, ConcatPairKinds) {
    EXPECT_EQ(shown(concatPair(I(65), I(66))), "\"AB\"");
    EXPECT_EQ(shown(concatPair(I(300), I(1))), "[300, 1]");
    EXPECT_EQ(shown(concatPair(L({}), S("abc"))), "\"abc\"");
    EXPECT_EQ(shown(concatPair(S("ab"), L({I(1)}))), "[97, 98, 1]");
    EXPECT_EQ(shown(concatPair(S("ab"), I(256))), "[97, 98, 256]");
    // The literal is split because a hex escape would otherwise take in the following b as another
    // digit.
    EXPECT_EQ(shown(concatPair(I(1), S("b"))), "\"\x01" "b\"");
    Value x = L({I(1)});
    Value joined = concatPair(x, x);  // the same object on both sides
    EXPECT_EQ(shown(joined), "[1, 1]");
    EXPECT_EQ(shown(x), "[1]");
}

// Here a list among the three operands makes the result a list even if it is empty, unlike in
// concatPair.
TEST(SequenceOps, ConcatManyIsAStringOnlyForStringsAndCodes) {
    EXPECT_EQ(shown(concatMany(S(""), I(65), S(""))), "\"A\"");
    EXPECT_EQ(shown(concatMany(I(72), I(105), S("!"))), "\"Hi!\"");
    EXPECT_EQ(shown(concatMany(S(""), L({I(72), I(105)}), S(""))), "[72, 105]");
    EXPECT_EQ(shown(concatMany(S("ab"), L({}), S("cd"))), "[97, 98, 99, 100]");
    EXPECT_EQ(shown(concatMany(L({I(1)}), I(300), S("a"))), "[1, 300, 97]");
    EXPECT_EQ(shown(concatMany(I(256), S(""), S(""))), "[256]");
}

// The added item is always one element: a string appended to a string is nested, not joined.
// Repeating 65 gives a string but repeating 6 gives a list, so fitting a byte is not enough there.
// A fractional count is refused with 52 and not rounded down as positions are.
TEST(SequenceOps, AppendPrependAndRepeat) {
    EXPECT_EQ(shown(appendItem(S("ab"), I(99))), "\"abc\"");
    EXPECT_EQ(shown(appendItem(S("ab"), S("c"))), "[97, 98, \"c\"]");
    EXPECT_EQ(shown(prependItem(L({I(2)}), L({I(1)}))), "[[1], 2]");
    EXPECT_EQ(shown(repeatItem(I(65), I(3))), "\"AAA\"");
    EXPECT_EQ(shown(repeatItem(I(6), I(2))), "[6, 6]");
    EXPECT_EQ(shown(repeatItem(S("ab"), I(0))), "[]");
    EXPECT_EQ(failureOf([] { repeatItem(I(65), Value::number(2.5)); }), 52);
    EXPECT_EQ(failureOf([] { repeatItem(I(65), I(-1)); }), 52);
    EXPECT_EQ(sequenceLength(S("abc")), 3);
    EXPECT_EQ(failureOf([] { sequenceLength(I(1)); }), 36);
}

// The object behind a sequence, to tell a change in place from a copy.
const void* objectOf(const Value& v) { return v.isStr() ? static_cast<const void*>(v.s) : static_cast<const void*>(v.l); }

TEST(SequenceOps, InsertAndEraseAtAnyPosition) {
    struct Case {
        Value seq;
        // Positions here count from 0 and end is not included: erasing 0 to 2 from "abcdef" leaves
        // "cdef", and 65 inserted at 1 then gives "cAdef".
        size_t begin, end;  // erased
        size_t at;          // then inserted there
        Value item;
        const char* erased;
        const char* inserted;
        bool keepsObject;   // the insertion keeps the kind
    };
    Value nested = L({S("x"), L({I(1)})});
    {
        // The array lives in its own block so that its copies of nested are released before the
        // reference count is checked below.
        Case cases[] = {
            {S("abcdef"), 0, 2, 1, I(65), "\"cdef\"", "\"cAdef\"", true},
            {S("abc"), 1, 3, 1, S("z"), "\"a\"", "[97, \"z\"]", false},
            {Value::packedList(4, 7), 1, 2, 3, I(-5), "[7, 7, 7]", "[7, 7, 7, -5]", true},
            {Value::packedList(3, 7), 0, 3, 0, Value::number(0.5), "[]", "[0.5]", true},
            {L({I(4), S("a"), nested}), 0, 1, 1, nested, "[\"a\", [\"x\", [1]]]",
             "[\"a\", [\"x\", [1]], [\"x\", [1]]]", true},
            {L({S("a"), nested, S("c"), I(4)}), 1, 3, 2, S("e"), "[\"a\", 4]", "[\"a\", 4, \"e\"]", true},
            {L({S("a"), S("b")}), 2, 2, 0, I(1), "[\"a\", \"b\"]", "[1, \"a\", \"b\"]", true},
        };
        for (Case& c : cases) {
            // The shared pass must come first, because the other one moves the sequence out of the
            // case and leaves nothing to test.
            for (bool shared : {true, false}) {  // the second pass takes the case's own value
                Value s = shared ? c.seq : std::move(c.seq);
                // In the shared pass this second holder must keep its old contents through both
                // changes; in the other pass it is just an empty Value.
                Value other = shared ? s : Value();
                const std::string before = shown(other);
                const void* object = objectOf(s);
                eraseElements(s, c.begin, c.end);
                EXPECT_EQ(shown(s), c.erased);
                // A change in place is required only of a sole holder; with two holders the
                // erasure has to work on a copy.
                if (!shared) {
                    EXPECT_EQ(objectOf(s), object) << c.erased;
                }
                object = objectOf(s);
                Value t = insertItem(std::move(s), c.at, c.item);
                EXPECT_EQ(shown(t), c.inserted);
                if (!shared && c.keepsObject) {
                    EXPECT_EQ(objectOf(t), object) << c.inserted;
                }
                EXPECT_EQ(shown(other), before);
            }
        }
    }
    // Every holder of the nested list is gone again but this one.
    EXPECT_EQ(nested.l->refs, 1u);
}
