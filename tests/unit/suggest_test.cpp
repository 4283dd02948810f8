// "Did you mean": which names count as near a mistyped token.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>

#include "frontend/name_index.hpp"
#include "frontend/suggest.hpp"

using namespace zarvex;

TEST(Suggest, EditDistance) {
    struct { const char* a; const char* b; size_t d; } cases[] = {
        {"", "", 0}, {"", "abc", 3}, {"print", "print", 0}, {"prnt", "print", 1},
        {"pirnt", "print", 1},  // neighbours exchanged: one edit
        {"squre", "square", 1}, {"swpa", "swap", 1}, {"dup", "drop", 2}, {"kitten", "sitting", 3},
        {"PRINT", "print", 0},  // names fold
        {"\xC4", "\xE4", 0},    // also the bytes above ASCII that fold
    };
    for (auto& c : cases) EXPECT_EQ(editDistance(c.a, c.b), c.d) << c.a << " / " << c.b;
}

TEST(Suggest, NearestNames) {
    std::vector<std::string> words = {"print", "pstack", "dup", "drop", "swap", "over", "+", "-", "*",
                                      "len", "split", "sqrt", "square", "endif", "endwhile", "x"};
    using V = std::vector<std::string>;
    struct { const char* token; V want; } cases[] = {
        {"prnt", {"print"}},
        {"Prnit", {"print"}},
        {"squre", {"square"}},           // only the closest
        {"sqr", {"sqrt"}},
        {"SWAP", {"swap"}},              // folding: distance 0
        {"endwhil", {"endwhile"}},
        {"dupp", {"dup"}},
        {"drp", {"drop", "dup"}},        // ties alphabetically
        {"q", {}},                       // one byte: nothing shares enough with it
        {"X", {"x"}},
        {"zzzzzz", {}},
        {"", {}},
    };
    for (auto& c : cases) EXPECT_EQ(nearestNames(c.token, words), c.want) << c.token;
}

TEST(Suggest, LimitAndDuplicates) {
    std::vector<std::string> names = {"ab1", "ab2", "ab3", "ab4", "AB1"};
    EXPECT_EQ(nearestNames("ab", names), (std::vector<std::string>{"AB1", "ab2", "ab3"}));
    EXPECT_EQ(nearestNames("ab", names, 1).size(), 1u);
}

// Words and marks of other languages get what Zarvex calls them, in place
// of nearest names that would mislead ("help" is near "del" and "head").
TEST(Suggest, Habits) {
    struct { const char* token; const char* hintHas; } cases[] = {
        {"help", "zarvex --help WORD"}, {"HELP", "zarvex --help WORD"}, {"exit", "0 quit"},
        {"exit()", "0 quit"}, {"quit()", "0 quit"}, {".s", "pstack"}, {"cr", "nl ends the line"},
        {"emit", "tochar print"}, {"print()", "\"hi\" print"}, {"#", "/# ... #/"}, {"--", "/# ... #/"},
        {"\\", "/# ... #/"}, {"//", "/# ... #/"}, {";", "ends with enddef"}, {":", "def NAME ... enddef"},
        {"=", "=="}, {"end", "endif, endwhile or endfor"},
    };
    for (auto& c : cases) {
        std::string hint = habitHint(c.token);
        EXPECT_NE(hint.find(c.hintHas), std::string::npos) << c.token << ": " << hint;
    }
    // Zarvex's own words and plain typos are no habits.
    for (const char* token : {".", "quit", "print", "prnt", "dup", "#FF", "-", "", "/#"})
        EXPECT_EQ(habitHint(token), "") << token;
    // The interactive mode names its own commands.
    EXPECT_NE(habitHint("exit", true).find(":quit"), std::string::npos);
    EXPECT_NE(habitHint("help", true).find(":help WORD"), std::string::npos);
    EXPECT_EQ(habitHint("cr", true), habitHint("cr"));
}

// The names the search must give, found the slow way: every candidate's
// distance, the smallest within the bound, in byte order, each folded
// name once (its first spelling in byte order).
std::vector<std::string> nearestByHand(const std::string& token, const std::vector<std::string>& names, size_t limit) {
    size_t n = token.size();
    size_t most = std::min<size_t>(n <= 3 ? 1 : n <= 6 ? 2 : 3, n == 0 ? 0 : n - 1);
    std::vector<std::pair<size_t, std::string>> near;
    for (const std::string& c : names)
        if (size_t d = editDistance(token, c); d <= most) near.emplace_back(d, c);
    std::sort(near.begin(), near.end());
    std::vector<std::string> out, folded;
    for (auto& [d, name] : near) {
        std::string f = name;
        for (char& ch : f) ch = char(std::tolower((unsigned char)ch));
        if (d > near.front().first || out.size() == limit) break;
        if (std::find(folded.begin(), folded.end(), f) != folded.end()) continue;
        folded.push_back(f);
        out.push_back(name);
    }
    return out;
}

// Random names and tokens made from them by a few edits. With few names
// of the token's length each is compared in turn; with many, those that
// share what is left with a few bytes taken out, or where too many do (few
// letters) or the names are long, the sorted names are searched as a trie.
TEST(Suggest, IndexAgreesWithEveryDistance) {
    std::mt19937 random(7);
    auto pick = [&](size_t n) { return size_t(random() % n); };
    struct Names {
        size_t count;
        std::string letters;
        size_t shortest, longest;
    } sets[] = {
        {40, "abcAB1", 1, 9},
        {6000, "abcAB1", 1, 9},
        {6000, "abcdefghijklmnopqrsAB", 4, 9},
        {2500, "abcAB1", 18, 24},
    };
    for (const Names& set : sets) {
        auto word = [&](size_t length) {
            std::string s;
            for (size_t k = 0; k < length; ++k) s += set.letters[pick(set.letters.size())];
            return s;
        };
        auto edit = [&](std::string s) {
            for (size_t e = pick(4); e-- > 0;) {
                size_t at = s.empty() ? 0 : pick(s.size());
                switch (pick(4)) {
                    case 0: s.insert(at, 1, set.letters[pick(set.letters.size())]); break;
                    case 1: if (!s.empty()) s.erase(at, 1); break;
                    case 2: if (!s.empty()) s[at] = set.letters[pick(set.letters.size())]; break;
                    default: if (at + 1 < s.size()) std::swap(s[at], s[at + 1]);
                }
            }
            return s;
        };
        std::vector<std::string> names;
        for (size_t k = 0; k < set.count; ++k) names.push_back(word(set.shortest + pick(set.longest - set.shortest + 1)));
        NameIndex index(names);
        struct Asked {
            std::string token;
            size_t limit;
            std::vector<std::string> want;
        };
        std::vector<Asked> asked;
        for (int q = 0; q < 150; ++q) {
            std::string token = q % 3 ? edit(names[pick(names.size())]) : word(pick(set.longest + 2));
            size_t limit = 1 + pick(4);
            asked.push_back({token, limit, nearestByHand(token, names, limit)});
            ASSERT_EQ(nearestNames(token, names, limit), asked.back().want) << "token " << token;
        }
        for (int round = 0; round < 2; ++round)  // the second from the answers kept
            for (const Asked& a : asked)
                ASSERT_EQ(index.nearest(a.token, a.limit), a.want) << "token " << a.token << " among " << set.count << " names";
    }
}

TEST(Suggest, IndexCases) {
    using V = std::vector<std::string>;
    // Spellings that fold alike are one name, shown as the first in byte order.
    NameIndex mixed({"Print", "print", "PRINT", "pstack", "Total", "total2"});
    EXPECT_EQ(mixed.nearest("prnt"), (V{"PRINT"}));
    EXPECT_EQ(mixed.nearest("TOTAL"), (V{"Total"}));  // a name itself, in any case
    EXPECT_EQ(mixed.nearest("totl"), (V{"Total"}));   // 'total2' is two edits away
    // Among many names an answer is kept: it serves a later, larger limit too.
    V many = {"ab1", "ab2", "ab3", "ab4"};
    for (char a : std::string("nopqrstuvwxyz"))
        for (char b : std::string("nopqrstuvwxyz"))
            for (char c : std::string("nopqrstuvwxyz")) many.push_back({a, b, c});
    NameIndex ties(many);
    EXPECT_EQ(ties.nearest("ab", 1), (V{"ab1"}));
    EXPECT_EQ(ties.nearest("AB", 3), (V{"ab1", "ab2", "ab3"}));
    EXPECT_EQ(ties.nearest("ab", 3), (V{"ab1", "ab2", "ab3"}));
    // The bytes above ASCII that fold.
    EXPECT_EQ(NameIndex({"\xE4nder"}).nearest("\xC4ndr"), (V{"\xE4nder"}));
    // A long token is compared in a band, but still to the end.
    std::string longName(20000, 'x');
    std::string typo = longName;
    typo[10000] = 'y';
    EXPECT_EQ(NameIndex({longName, "x"}).nearest(typo), (V{longName}));
    typo[19999] = 'y', typo[5] = 'y', typo[7] = 'y';
    EXPECT_EQ(NameIndex({longName}).nearest(typo), V{});  // four edits
    // No names, or an empty token.
    EXPECT_EQ(NameIndex({}).nearest("dup"), V{});
    EXPECT_EQ(NameIndex({"a", "b"}).nearest(""), V{});
}
