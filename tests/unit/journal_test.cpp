// The journal of in-place changes: after any mix of recorded changes made
// in place, journaledState() gives back the value as it was at a position,
// nested elements handed out and changed included, and clearJournal()
// leaves the objects as plain values again.
#include <gtest/gtest.h>

#include <string>

#include "values/journal.hpp"
#include "values/text.hpp"
#include "values/value.hpp"

using namespace zarvex;

namespace {

Value ints(std::initializer_list<int> xs) {
    std::vector<Value> v;
    for (int x : xs) v.push_back(Value::integer(x));
    return Value::list(std::move(v));
}

class Journal : public ::testing::Test {
protected:
    void TearDown() override { clearJournal(); }
};

TEST_F(Journal, ListChangesUndone) {
    Value l = ints({1, 2, 3});
    keepInJournal(l);
    size_t start = journalPosition();
    journalSet(l, 0);
    l.l->items[0] = Value::str("a");
    journalAppend(l);
    l.l->items.push_back(Value::integer(4));
    journalAppend(l);  // merged with the one before
    l.l->items.push_back(Value::integer(5));
    size_t middle = journalPosition();
    journalInsert(l, 1);
    l.l->items.insert(l.l->items.begin() + 1, Value::integer(9));
    journalErase(l, 3);
    l.l->items.erase(l.l->items.begin() + 3);
    EXPECT_EQ(literalForm(l), "{\"a\",9,2,4,5}");
    EXPECT_EQ(literalForm(journaledState(l, start)), "{1,2,3}");
    EXPECT_EQ(literalForm(journaledState(l, middle)), "{\"a\",2,3,4,5}");
    EXPECT_EQ(literalForm(journaledState(l, journalPosition())), "{\"a\",9,2,4,5}");
    EXPECT_EQ(literalForm(l), "{\"a\",9,2,4,5}");  // the object itself stays as it is
}

TEST_F(Journal, PackedAndStringChangesUndone) {
    Value p = Value::packedList(3, 7);
    keepInJournal(p);
    size_t start = journalPosition();
    journalSet(p, 1);
    p.l->packed[1] = 8;
    journalAppend(p);
    p.l->packed.push_back(9);
    journalSet(p, 0);  // something other than an integer: unpacked
    p.l->unpack();
    p.l->items[0] = Value::str("x");
    EXPECT_EQ(literalForm(journaledState(p, start)), "{7,7,7}");

    Value s = Value::str("abc");
    keepInJournal(s);
    start = journalPosition();
    journalSet(s, 0);
    s.s->bytes[0] = 'z';
    journalInsert(s, 0);
    s.s->bytes.insert(0, 1, 'q');
    journalErase(s, 3);
    s.s->bytes.erase(3, 1);
    journalAppend(s);
    s.s->bytes += "de";
    EXPECT_EQ(s.strBytes(), "qzbde");
    EXPECT_EQ(journaledState(s, start).strBytes(), "abc");
}

// An element handed out of its list and changed there, then put back:
// the list as it was holds the element as it was.
TEST_F(Journal, HandedOutElements) {
    Value row = ints({1, 2});
    Value table = Value::list({std::move(row), ints({3, 4})});
    keepInJournal(table);
    size_t start = journalPosition();
    journalTake(table, 0);
    Value out = std::move(table.l->items[0]);
    keepInJournal(out);
    size_t taken = journalPosition();
    journalSet(out, 1);
    out.l->items[1] = Value::integer(20);
    journalAppend(out);
    out.l->items.push_back(Value::integer(30));
    EXPECT_EQ(literalForm(journaledState(out, taken)), "{1,2}");
    table.l->items[0] = std::move(out);  // the refill
    EXPECT_EQ(literalForm(table), "{{1,20,30},{3,4}}");
    EXPECT_EQ(literalForm(journaledState(table, start)), "{{1,2},{3,4}}");
}

// Kept objects are held alive when their last holder lets go, and freed
// or plain again once the journal is cleared.
TEST_F(Journal, ClearingLetsGo) {
    Value l = ints({1, 2, 3});
    keepInJournal(l);
    EXPECT_TRUE(l.journaled());
    EXPECT_EQ(holders(l), 1u);
    EXPECT_TRUE(l.shared());  // changes in place must record first
    Value copy = l;
    EXPECT_EQ(holders(l), 2u);
    copy = Value();
    clearJournal();
    EXPECT_FALSE(l.journaled());
    EXPECT_FALSE(l.shared());
    Value gone = ints({4});
    keepInJournal(gone);
    Counted* object = gone.heap();
    size_t start = journalPosition();
    journalAppend(gone);
    gone.l->items.push_back(Value::integer(5));
    gone = Value();  // no holder left: parked, not freed
    EXPECT_EQ(literalForm(journaledState(holderOf(Kind::List, object), start)), "{4}");
    clearJournal();  // frees it (the sanitizer build would see a leak or a double free)
}

}  // namespace
