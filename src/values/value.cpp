// Construction, copy-on-write and destruction of heap values.
#include "values/value.hpp"

namespace zarvex {

Value Value::str(std::string bytes) {
    Value r;
    r.kind = Kind::Str;
    r.s = new StrObj{1, std::move(bytes)};
    return r;
}

Value Value::list(std::vector<Value> items) {
    Value r;
    r.kind = Kind::List;
    r.l = new ListObj{1, std::move(items)};
    return r;
}

Value Value::emptyLike(const Value& seq) {
    return seq.isStr() ? str(std::string()) : list();
}

std::string& Value::mutStr() {
    if (s->refs > 1) {
        StrObj* copy = new StrObj{1, s->bytes};
        --s->refs;
        s = copy;
    }
    return s->bytes;
}

std::vector<Value>& Value::mutList() {
    if (l->refs > 1) {
        ListObj* copy = new ListObj{1, l->items};
        --l->refs;
        l = copy;
    }
    return l->items;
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
                v.i = 0;
            }
        }
        delete obj;
    }
}

}  // namespace zarvex
