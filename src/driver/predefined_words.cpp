// The dictionary of predefined words, from their table.
#include "driver/predefined_words.hpp"

#include <memory>

#include "core/state.hpp"

namespace zarvex {

void buildWordDictionary() {
    // Built aside first: memory running out leaves the old one in place.
    auto fresh = std::make_unique<std::unordered_map<std::string, WordHandler>>();
    // Assignment through [] means a repeated word would take its last row's handler.
    for (size_t k = 0; k < PredefinedWordCount; ++k)
        (*fresh)[PredefinedWords[k].word] = PredefinedWords[k].handler;
    // The "enddef" row must exist: [] on a missing key would insert a null handler and store that
    // in nothing.
    nothing = (*fresh)["enddef"];
    // On the first build the pointer may be null, which delete accepts. Pointers or iterators into
    // the old map die here.
    delete wordDictionary;
    wordDictionary = fresh.release();
}

// Forgets the user's definitions too, so it suits start-up and a session reset; between entries
// runEntry calls buildWordDictionary alone, which keeps them.
void initSystem() {
    myWordDictionary.clear();
    userWords.clear();
    buildWordDictionary();
}

const char* wordOfHandler(WordHandler h) {
    const WordRow* w = wordOfHandlerRow(h);
    return w ? w->word : nullptr;
}

}  // namespace zarvex
