// The control-flow words. They move execution only by setting pitem; the
// loop adds 1 after every item, so "run item k next" is pitem = k - 1.
#include "core/failure.hpp"
#include "core/state.hpp"
#include "executor/executor.hpp"
#include "platform/platform.hpp"
#include "words/numeric.hpp"
#include "core/stack.hpp"

namespace zarvex {

namespace {

// An "if" or "while" whose block was never closed has no link fields.
const Item& linkedOpener() {
    const Item& it = currentItem();
    if (!it.linked) raiseFailure(81, "insufficient parameters in call_func/proc()");
    return it;
}

BlockFrame& topBlock() {
    if (ifstack.empty()) failReading(-1, 0);
    return ifstack.back();
}

ForFrame& topLoop() {
    if (rstack.empty()) failReading(-1, 0);
    return rstack.back();
}

}  // namespace

// x -- : a false x skips to the "else" part, or to the "endif".
void myif() {
    const Item& it = linkedOpener();
    const Value& x = top();
    ifstack.push_back(BlockFrame{pitem, it.elseOffset, it.endOffset});
    if (!isTrue(x)) pitem += it.elseOffset != 0 ? it.elseOffset : it.endOffset - 1;
    drop();
}

// End of the true part: the "endif" runs next.
void myelse() {
    const BlockFrame& f = topBlock();
    pitem = f.opener + f.endOffset - 1;
}

void myendif() {
    topBlock();
    ifstack.pop_back();
}

// x -- : a false x skips past the "endwhile".
void mywhile() {
    const Item& it = linkedOpener();
    const Value& x = top();
    if (!isTrue(x)) pitem += it.endOffset;
    else ifstack.push_back(BlockFrame{pitem, it.elseOffset, it.endOffset});
    drop();
}

// x -- : a true x runs the body again.
void myendwhile() {
    const Value& x = top();
    bool again = isTrue(x);
    if (again) {
        pitem = topBlock().opener;
    } else {
        topBlock();
        ifstack.pop_back();
    }
    drop();
    if (again) platform::checkSafePoint();
}

namespace {

// The loop of the "for" at pitem begins with its frame's counter, which
// replaces the top.
void beginLoop(ForFrame f) {
    f.list = items;
    uint8_t into = pitem < itemCount ? nextCountGoes(items[pitem]) : NEXT_PUSHED;
    if (into == NEXT_INTO_SLOT) f.counterSlot = items[pitem].number;
    if ((uint8_t(f.counter.kind) | uint8_t(f.limit.kind) | uint8_t(f.step.kind)) == uint8_t(Kind::Int) && f.step.i != 0)
        f.stepping = uint8_t((f.step.i > 0 ? STEP_UP : STEP_DOWN) | into);
    Value first = f.counter;
    rstack.push_back(std::move(f));
    stack.back() = std::move(first);
}

}  // namespace

// n -- i, or range -- i : counts from 1 to n, or over {start, limit[, step]}.
void myfor() {
    const Value& x = top();
    ForFrame f{Value::integer(1), x, Value::integer(1), pitem};
    if (x.isSeq()) {
        size_t n = x.seqLength();
        if (n != 2 && n != 3) failDivideByZero();
        f.counter = x.seqAt(0);
        f.limit = x.seqAt(1);
        if (n == 3) f.step = x.seqAt(2);
    }
    beginLoop(std::move(f));
}

// start limit [step] -- i : «2 tolist for» or «3 tolist for» on numbers,
// the "for" at pitem, the list never made.
void forOverNumbers(int n) {
    ForFrame f{at(-n), at(-n + 1), n == 3 ? at(-1) : Value::integer(1), pitem};
    stack.resize(stack.size() - size_t(n - 1));
    beginLoop(std::move(f));
}

// -- i, or -- : steps the counter; goes on with it pushed, or ends the loop.
void myendfor() {
    ForFrame& f = topLoop();
    Value next = addValues(f.counter, f.step);
    int direction = compareValues(f.step, Value::integer(0));
    bool goOn = direction > 0   ? compareValues(next, f.limit) != 1
                : direction < 0 ? compareValues(f.limit, next) != 1
                                : false;
    if (goOn) {
        f.counter = next;
        pitem = f.position;
        pile(std::move(next));
        platform::checkSafePoint();
    } else {
        rstack.pop_back();
    }
}

// Makes the innermost counting loop end at its next "endfor".
void exitfor() {
    ForFrame& f = topLoop();
    f.counter = f.limit;
}

// code -- : ends the program with that exit status.
void ended() {
    const Value& code = top();
    if (!code.isInt()) raiseFailure(87, "abort() code must be integer");
    platform::exitProcess(code.i);
}

}  // namespace zarvex
