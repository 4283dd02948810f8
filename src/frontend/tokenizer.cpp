// The tokenizer: splits the program text into tokens and classifies each
// one by the first rule that applies, creating items, registering variables
// and user words, and linking "if"/"while" blocks as it goes.
#include <unordered_map>

#include "core/failure.hpp"
#include "core/state.hpp"
#include "executor/executor.hpp"
#include "frontend/blocks.hpp"
#include "values/fold.hpp"
#include "frontend/frontend.hpp"
#include "frontend/source_map.hpp"
#include "platform/platform.hpp"

namespace zarvex {

namespace {

// Appends the tokens of the text to oitems, and where each one came from.
void splitTokens(const std::string& text) {
    std::vector<size_t> offsets;
    splitText(text, oitems, &offsets);
    recordTokenOrigins(offsets);
}

// The token at the 1-based position, or failure 106 past the end.
const std::string& tokenAt(int32_t pos) {
    frontEndToken = pos;
    if (pos < 1 || size_t(pos) > oitems.size()) failReading(pos, int64_t(oitems.size()));
    return oitems[pos - 1];
}

// Joins a string literal that spans tokens; leaves pitem at its last token.
std::string extractString() {
    frontEndNotes.openedAt = pitem;
    std::string text;
    for (;;) {
        text += tokenAt(pitem);
        if (text.size() > 1 && text.back() == '"') break;
        text += ' ';
        ++pitem;
    }
    frontEndNotes.openedAt = 0;
    return text.substr(1, text.size() - 2);
}

// Skips a comment, nested ones included; leaves pitem at the matching "#/".
void remark() {
    frontEndNotes.openedAt = pitem;
    int depth = 1;
    while (depth > 0) {
        ++pitem;
        const std::string& t = tokenAt(pitem);
        if (t == "/#") ++depth;
        else if (t == "#/") --depth;
    }
    frontEndNotes.openedAt = 0;
}

bool isBlockWord(const std::string& w) {
    return w == "if" || w == "else" || w == "endif" || w == "while" || w == "endwhile";
}

// Registers a user-word name; the n-th new name gets the identifier 5n - 4.
void registerUserWord(const std::string& name) {
    if (myWordDictionary.count(name)) return;
    userWords.push_back(UserWord{name, false, nullptr, nullptr, 0, WordFacts{}});
    myWordDictionary[name] = int32_t(5 * userWords.size() - 4);
}

// Keeps the "for" tokens that no "endfor" has closed yet, for the
// diagnostics (the loop words are not linked: the run pairs them).
void noteLoop(const std::string& word) {
    std::vector<int32_t>& open = frontEndNotes.unclosedFors;
    if (word == "for") open.push_back(pitem);
    else if (word == "endfor" && !open.empty()) open.pop_back();
}

}  // namespace

void splitText(const std::string& text, std::vector<std::string>& tokens, std::vector<size_t>* offsets) {
    size_t k = 0, n = text.size();
    while (k < n) {
        while (k < n && (text[k] == ' ' || text[k] == '\t' || text[k] == '\n')) ++k;
        size_t start = k;
        while (k < n && text[k] != ' ' && text[k] != '\t' && text[k] != '\n') ++k;
        if (k > start) {
            tokens.emplace_back(text, start, k - start);
            if (offsets) offsets->push_back(start);
        }
    }
}

std::vector<Item> preprocess1(const std::string& text) {
    oitems.clear();
    tokenOrigins.clear();
    return preprocessMore(text);
}

std::vector<Item> preprocessMore(const std::string& text) {
    int32_t first = int32_t(oitems.size()) + 1;
    unrecognizedToken = 0;
    frontEndNotes = FrontEndNotes{};
    splitTokens(text);
    std::vector<Item> list;
    BlockLinker linker;
    std::unordered_map<std::string, int32_t>& variables = variableSlots();
    // A new item for the token at pitem.
    auto append = [&](ItemKind kind) -> Item& {
        list.emplace_back(kind);
        list.back().token = pitem;
        return list.back();
    };
    int32_t count = int32_t(oitems.size());
    for (pitem = first; pitem <= count; ++pitem) {
        const std::string& token = tokenAt(pitem);
        if (auto literal = readLiteral(token)) {
            append(NUMBER).payload = std::move(*literal);
            continue;
        }
        if (token[0] == '"') {
            Value joined = Value::str(extractString());  // moves pitem to the literal's last token
            append(STRING).payload = std::move(joined);
            continue;
        }
        if (token == "/#") {
            remark();
            continue;
        }
        std::string folded = foldText(token);
        if (folded == "def") {
            frontEndNotes.openedAt = pitem;  // "def" as the last token
            ++pitem;
            std::string name = foldText(tokenAt(pitem));
            append(DEFWORD).payload = Value::str(name);
            registerUserWord(name);
            frontEndNotes.openedAt = 0;
            continue;
        }
        bool declared = pitem > 1 && foldText(oitems[pitem - 2]) == "var";
        if (declared && !variables.count(folded)) {
            varTable.push_back(Value::str(folded));
            varTable.push_back(Value::integer(0));
            variables[folded] = int32_t(varTable.size());
        }
        if (declared || variables.count(folded)) {
            append(VARIABLE).payload = Value::str(folded);
            continue;
        }
        auto word = wordDictionary->find(folded);
        if (word != wordDictionary->end()) {
            if (isBlockWord(folded)) linker.link(folded, list);
            noteLoop(folded);
            Item& it = append(WORD);
            it.handler = word->second;
            it.op = inlineOp(it.handler);
            continue;
        }
        auto user = myWordDictionary.find(folded);
        if (user != myWordDictionary.end()) {
            append(MYWORD).number = user->second;
            continue;
        }
        platform::out(notRecognizedLine(Value::str(token), "is not recognized--"));
        unrecognizedToken = pitem;
        break;
    }
    frontEndNotes.unclosedBlocks = linker.openTokens(list);
    delete wordDictionary;
    wordDictionary = nullptr;
    return list;
}

}  // namespace zarvex
