// "var", "getid", "exec", "argument" and "enddef".
#include "core/failure.hpp"
#include "core/state.hpp"
#include "executor/executor.hpp"
#include "core/stack.hpp"

namespace zarvex {

// x -- : stores x in the variable named by the next item, which is skipped.
void setvar() {
    Value& x = top();
    if (pitem + 1 > itemCount) failReading(pitem + 1, itemCount);
    const Item& name = items[pitem];
    if (name.kind != VARIABLE) failTypeCheck("name", name.payload);
    varTable[name.number - 1] = std::move(x);
    ++pitem;
    drop();
}

// -- id : the identifier of the user word named by the next item.
void getid() {
    ++pitem;
    if (pitem > itemCount) failReading(pitem, itemCount);
    const Item& next = items[pitem - 1];
    if (next.kind != MYWORD) failDivideByZero();
    pile(Value::integer(next.number));
}

// id -- : runs the user word with that identifier.
void myexec() {
    const Value& id = top();
    if (!id.isInt() || id.i == 0) failTypeCheck("id", id);
    int32_t n = id.i;
    int32_t index = userWordIndex(n);
    if (n < 1 || (n - 1) % 5 != 0 || size_t(index) >= userWords.size() || !userWords[index].hasBody)
        failTypeCheck("id", id);
    drop();
    enterUserWord(n);
}

// -- list : the source file name and the arguments after it.
void argument() {
    std::vector<Value> args;
    for (size_t k = 1; k < cmdline.size(); ++k) args.push_back(Value::str(cmdline[k]));
    pile(Value::list(std::move(args)));
}

void void_() {}

}  // namespace zarvex
