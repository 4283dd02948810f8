// Readying item lists for the loop: which predefined words run inline,
// the in-place analysis, static blocks, the fused operations (the
// optimizer, peephole_optimizer.cpp), and the end mark of a list.
#include <new>

#include "core/state.hpp"
#include "executor/block_tree.hpp"
#include "executor/executor.hpp"
#include "native/native.hpp"
#include "words/lists_strings.hpp"

namespace zarvex {

namespace {

// The operations the in-place analysis gives (update_analysis.cpp), which
// it takes back itself when it looks at a list again.
bool updateOp(Op op) { return op == OP_TAKEVAR || op == OP_VAR_UPDATE || op == OP_TAKE_GET || op == OP_REFILL_SET; }

// Back to the operations of the items on their own, and the end mark off
// (a list is readied again when it must lose its static blocks, or when
// the analysis looks at it again); the analysis' marks stay when asked.
// Allocates nothing.
void resetItems(std::vector<Item>& list, bool keepMarks) {
    if (!list.empty() && list.back().kind == END_OF_LIST) list.pop_back();
    for (Item& it : list) {
        if (it.kind == MYWORD) it.word = &userWords[size_t(userWordIndex(it.number))];
        if (it.kind == VARIABLE) it.varOffset = int32_t((it.number - 1) * int32_t(sizeof(Value)));
        if (updateOp(it.op) && keepMarks && !generalPathsOnly) continue;
        it.jump = 0;
        if (it.kind == NUMBER || it.kind == STRING) {
            it.number = 0;
            it.divisorMagic = 0;
        }
        if (it.kind == WORD) it.number = 0;
        it.op = generalPathsOnly ? opOfKind(it.kind) : it.kind == WORD ? inlineOp(it.handler) : opOfKind(it.kind);
    }
}

// Readies a list that resetItems put back: static blocks (when its block
// tree is given), fused operations, the end mark (the list has room for
// it) and every item's code; word: the word whose body it is. Allocates
// nothing.
void finishList(std::vector<Item>& list, const BlockTree* tree, const UserWord* word) {
    if (!generalPathsOnly) {
        if (tree && bodiesStructured && structuredList(list, *tree)) makeBlocksStatic(list, *tree);
        fuseItems(list);
    }
    list.push_back(Item(END_OF_LIST));
    for (Item& it : list) it.code = operationCode(it.op);
    if (!generalPathsOnly) {
        native::lendVariableHook = &lendVariable;
        native::markLoops(list, operationCode(OP_NATIVE), word);
    }
}

// The word whose body bodyStore[k] is now (nullptr for a former body).
const UserWord* wordOfBody(size_t k) {
    if (k >= bodyWords.size()) return nullptr;
    const UserWord& w = userWords[size_t(bodyWords[k])];
    return w.body == bodyStore[k].get() ? &w : nullptr;
}

}  // namespace

void prepareProgram(std::vector<Item>& program, size_t firstBody) {
    // Until they are ready the loop does not call the new bodies: should
    // readying fail (out of memory), each is readied at its first call.
    for (size_t k = firstBody; k < bodyStore.size() && k < bodyWords.size(); ++k) {
        UserWord& w = userWords[size_t(bodyWords[k])];
        if (w.body == bodyStore[k].get()) w.bodyItems = nullptr;
    }
    // Which bodies readied before are readied again: all of them when a
    // word gets a new body (the in-place analysis then looks at every body
    // afresh), and when a new body is unstructured (none may keep static
    // blocks from then on; that is done at once, as it allocates nothing).
    bool again = false;
    for (size_t k = firstBody; k < bodyStore.size() && k < bodyWords.size(); ++k) {
        const UserWord& w = userWords[size_t(bodyWords[k])];
        if (w.body == bodyStore[k].get() && w.facts.of != nullptr) again = true;
    }
    // Each list's block tree is built once, for the static blocks and the
    // in-place analysis both.
    ListTrees trees;
    if (bodiesStructured && !generalPathsOnly) {
        for (size_t k = firstBody; k < bodyStore.size(); ++k) {
            bool structured = false;
            try {
                structured = structuredList(*bodyStore[k], trees.of(*bodyStore[k]));
            } catch (const std::bad_alloc&) {
                // No static blocks then, which is never wrong.
            }
            if (structured) continue;
            bodiesStructured = false;
            for (size_t j = 0; j < firstBody; ++j) {
                resetItems(*bodyStore[j], true);
                finishList(*bodyStore[j], nullptr, wordOfBody(j));
            }
            break;
        }
    }
    program.reserve(program.size() + 1);  // the front end reserved the bodies' room
    size_t first = again ? 0 : firstBody;
    resetItems(program, true);
    for (size_t k = first; k < bodyStore.size(); ++k) resetItems(*bodyStore[k], true);
    if (!generalPathsOnly) {
        try {
            analyzeUpdates(program, firstBody, trees);
        } catch (...) {
            // Everything runnable without the analysis' marks, then the failure.
            resetItems(program, false);
            finishList(program, nullptr, nullptr);
            for (size_t k = first; k < bodyStore.size(); ++k) {
                resetItems(*bodyStore[k], false);
                finishList(*bodyStore[k], nullptr, wordOfBody(k));
            }
            throw;
        }
    }
    // The trees the analysis built serve again; one it did not need is
    // built here, and a list whose tree cannot be built has no static blocks.
    auto treeOf = [&](const std::vector<Item>& list) -> const BlockTree* {
        if (!bodiesStructured || generalPathsOnly) return nullptr;
        try {
            return &trees.of(list);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    };
    finishList(program, treeOf(program), nullptr);
    for (size_t k = first; k < bodyStore.size(); ++k) finishList(*bodyStore[k], treeOf(*bodyStore[k]), wordOfBody(k));
    for (size_t k = firstBody; k < bodyStore.size() && k < bodyWords.size(); ++k) {
        UserWord& w = userWords[size_t(bodyWords[k])];
        if (w.body == bodyStore[k].get()) w.bodyItems = w.body->data();
    }
}

void readyBody(UserWord& w) {
    std::vector<Item>& body = const_cast<std::vector<Item>&>(*w.body);  // bodyStore owns it
    resetItems(body, false);
    finishList(body, nullptr, &w);
    w.bodyItems = body.data();
}

}  // namespace zarvex
