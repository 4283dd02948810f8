// Block linking, variable resolution and definition extraction.
#include "frontend/blocks.hpp"

#include <algorithm>
#include <memory>

#include "core/failure.hpp"
#include "core/state.hpp"
#include "frontend/frontend.hpp"

namespace zarvex {

// An else, endif or endwhile with no block open ends in failReading, which must not return, since
// back() on an empty vector is undefined.
BlockLinker::Record& BlockLinker::topOf(std::vector<Record>& blocks) {
    if (blocks.empty()) failReading(-1, 0);
    return blocks.back();
}

// Positions count from 1, hence the - 1 when indexing. With if at 1, else at 3 and endif at 5, the
// if gets elseOffset 2 and endOffset 4; without an else, elseOffset stays 0.
void BlockLinker::close(std::vector<Record>& blocks, std::vector<Item>& list, int32_t position) {
    Record& r = topOf(blocks);
    r.endOffset = position - r.opener;
    Item& opener = list[r.opener - 1];
    opener.linked = true;
    opener.opener = r.opener;
    opener.elseOffset = r.elseOffset;
    opener.endOffset = r.endOffset;
    blocks.pop_back();
}

// Ifs and whiles have separate stacks, so an endif closes the latest open if even when a while was
// opened after it.
void BlockLinker::link(const std::string& word, std::vector<Item>& list) {
    int32_t position = int32_t(list.size()) + 1;
    if (word == "if") {
        ifBlocks.push_back(Record{position, 0, 0});
    } else if (word == "else") {
        Record& r = topOf(ifBlocks);
        r.elseOffset = position - r.opener;
    } else if (word == "endif") {
        close(ifBlocks, list, position);
    } else if (word == "while") {
        whileBlocks.push_back(Record{position, 0, 0});
    } else if (word == "endwhile") {
        close(whileBlocks, list, position);
    }
}

std::vector<int32_t> BlockLinker::openTokens(const std::vector<Item>& list) const {
    std::vector<int32_t> tokens;
    for (const Record& r : ifBlocks) tokens.push_back(list[r.opener - 1].token);
    for (const Record& r : whileBlocks) tokens.push_back(list[r.opener - 1].token);
    std::sort(tokens.begin(), tokens.end());
    return tokens;
}

std::unordered_map<std::string, int32_t>& variableSlots() {
    if (variableNamesIndexed > varTable.size()) {  // the table was emptied
        variableSlotIndex.clear();
        variableNamesIndexed = 0;
    }
    // Names and values alternate, and slots count from 1: the name at index 0 gives slot 2, its
    // value at index 1. For a repeated name, emplace keeps the first slot.
    for (size_t k = variableNamesIndexed; k + 1 < varTable.size(); k += 2)
        if (varTable[k].isStr()) variableSlotIndex.emplace(varTable[k].strBytes(), int32_t(k + 2));
    // Rounded down to whole pairs: at size 5 this is 4, so a name still lacking its value is read
    // next time.
    variableNamesIndexed = varTable.size() & ~size_t(1);
    return variableSlotIndex;
}

std::vector<Item> preprocess1_5(std::vector<Item> list) {
    const std::unordered_map<std::string, int32_t>& slots = variableSlots();
    for (Item& it : list) {
        if (it.kind == VARIABLE && it.payload.isStr()) {
            // at() throws for a name that is not in varTable.
            it.number = slots.at(it.payload.strBytes());
            it.payload = Value();
        }
    }
    return list;
}

std::vector<Item> preprocess2(std::vector<Item> list) {
    std::vector<Item> rest;
    rest.reserve(list.size());
    size_t n = list.size();
    for (size_t p = 0; p < n; ++p) {
        if (list[p].kind != DEFWORD) {
            rest.push_back(std::move(list[p]));
            continue;
        }
        std::string name = list[p].payload.strBytes();
        auto body = std::make_unique<std::vector<Item>>();
        size_t e = p + 1;
        for (;; ++e) {
            if (e >= n) {
                frontEndToken = int32_t(oitems.size()) + 1;
                frontEndNotes.openedAt = list[p].token - 1;  // the "def"
                // The walk reads one past the end of the list as it stands
                // once the definitions before this one are cut out of it.
                int64_t length = int64_t(n) - int64_t(p - rest.size());
                failReading(length + 1, length);
            }
            if (list[e].kind == WORD && list[e].handler == nothing) break;
            // A nested definition is only noted; its item stays in the outer body.
            if (list[e].kind == DEFWORD) frontEndNotes.nested.push_back({list[e].token - 1, list[p].token - 1});
            body->push_back(std::move(list[e]));
        }
        body->reserve(body->size() + 1);  // room for the executor's end mark
        int32_t index = userWordIndex(myWordDictionary.at(name));
        UserWord& w = userWords[size_t(index)];
        // Room first: once memory has run out, no word points at a body
        // the store lacks, and the store and its words stay in step.
        auto roomForOne = [](auto& v) {
            if (v.size() == v.capacity()) v.reserve(2 * v.size() + 8);
        };
        roomForOne(bodyStore);
        roomForOne(bodyWords);
        bodyStore.push_back(std::move(body));
        // The body sits behind its own pointer, so this address survives growth of bodyStore.
        w.body = bodyStore.back().get();
        w.bodyItems = nullptr;  // until the executor readies the body (see prepareProgram)
        w.bodyCount = int32_t(w.body->size());
        w.hasBody = true;
        // Entry k of bodyWords names the word whose body is entry k of bodyStore.
        bodyWords.push_back(index);
        // The loop's ++p then steps past the closing word, which joins neither list.
        p = e;
    }
    return rest;
}

}  // namespace zarvex
