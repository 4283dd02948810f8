// The word table's rows agree with themselves: the checker's stack effect,
// the in-place analysis' view of the word and the loop's inline operation
// are columns of one row, and a row whose columns contradict each other
// would make the checker, the analysis and the loop disagree about a word.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "core/operation_table.hpp"
#include "executor/executor.hpp"
#include "executor/word_table.hpp"
#include "tools/stack_effects.hpp"

using namespace zarvex;

namespace {

TEST(WordTable, EveryRowIsFoundByItsNameAndHandler) {
    std::set<std::string> names;
    for (size_t k = 0; k < PredefinedWordCount; ++k) {
        const WordRow& w = PredefinedWords[k];
        EXPECT_TRUE(names.insert(w.word).second) << "two rows named " << w.word;
        EXPECT_EQ(wordNamed(w.word), &w) << w.word;
        EXPECT_EQ(tools::stackEffectOf(w.word), &w) << w.word;
        ASSERT_NE(wordOfHandlerRow(w.handler), nullptr) << w.word;
        EXPECT_EQ(wordOfHandlerRow(w.handler)->handler, w.handler) << w.word;
        EXPECT_EQ(inlineOp(w.handler), w.op) << w.word;
    }
    EXPECT_EQ(wordNamed("no such word"), nullptr);
    EXPECT_EQ(tools::stackEffectOf("DUP"), nullptr) << "names are looked up folded";
}

// How the analysis follows the stack through a word must be what the
// checker says the word does to it.
TEST(WordTable, TheAnalysisMovesAgreeWithTheStackEffects) {
    struct Shuffle {
        WordMove move;
        int in, out;
    };
    const Shuffle shuffles[] = {
        {WordMove::SWAP, 2, 2}, {WordMove::ROT, 3, 3}, {WordMove::OVER, 2, 3}, {WordMove::DUP, 1, 2},
        {WordMove::NIP, 2, 1},  {WordMove::DROP, 1, 0}, {WordMove::SET, 3, 1},
    };
    const std::map<WordMove, tools::Rule> blocks = {
        {WordMove::STORE, tools::Rule::Var},       {WordMove::IF, tools::Rule::If},
        {WordMove::ELSE, tools::Rule::Else},       {WordMove::ENDIF, tools::Rule::EndIf},
        {WordMove::WHILE, tools::Rule::While},     {WordMove::ENDWHILE, tools::Rule::EndWhile},
        {WordMove::FOR, tools::Rule::For},         {WordMove::ENDFOR, tools::Rule::EndFor},
    };
    for (size_t k = 0; k < PredefinedWordCount; ++k) {
        const WordRow& w = PredefinedWords[k];
        for (const Shuffle& s : shuffles) {
            if (w.move != s.move) continue;
            EXPECT_EQ(w.in, s.in) << w.word;
            EXPECT_EQ(w.out, s.out) << w.word;
        }
        // Only a fixed effect can be followed; a data-dependent one cannot.
        bool followed = w.move <= WordMove::SET;
        if (followed) {
            EXPECT_TRUE(w.rule == tools::Rule::Fixed || w.rule == tools::Rule::StkLen) << w.word;
        }
        auto block = blocks.find(w.move);
        if (block != blocks.end()) {
            EXPECT_EQ(w.rule, block->second) << w.word;
        } else {
            EXPECT_TRUE(w.rule < tools::Rule::If || w.rule == tools::Rule::ExitFor) << w.word;
        }
        if (w.operands == WordOperands::KEEPS_FIRST || w.operands == WordOperands::CHANGES_FIRST) {
            EXPECT_TRUE(followed) << w.word;
            EXPECT_GE(w.in, 1) << w.word;
        }
        if (w.operands == WordOperands::KEEPS_FIRST) {
            EXPECT_GT(w.out, 1) << w.word << " leaves its sequence and more";
        }
        if (w.operands == WordOperands::CHANGES_FIRST) {
            EXPECT_EQ(w.out, 1) << w.word << " leaves the changed sequence";
        }
        if (w.operands == WordOperands::NUMBERS) {
            EXPECT_EQ(w.result, tools::ValueKind::Num) << w.word;
            EXPECT_EQ(w.in, 2) << w.word;
        }
    }
}

// A word's inline operation is one an item has on its own (never a fused
// one, nor one of a literal, a variable or a call), and belongs to that
// word alone ("." and "drop" share a handler).
TEST(WordTable, InlineOperationsBelongToOneWord) {
    std::map<Op, WordHandler> owner;
    for (size_t k = 0; k < PredefinedWordCount; ++k) {
        const WordRow& w = PredefinedWords[k];
        if (w.op == OP_CALL) continue;
        EXPECT_FALSE(isFused(w.op)) << w.word << ": " << opName(w.op);
        for (Op own : {OP_PUSH, OP_PUSHVAR, OP_USER, OP_BAD, OP_END, OP_PUSHNUM, OP_TAKEVAR})
            EXPECT_NE(w.op, own) << w.word;
        auto [it, fresh] = owner.emplace(w.op, w.handler);
        EXPECT_TRUE(fresh || it->second == w.handler) << opName(w.op) << " inline for two words";
    }
}

}  // namespace
