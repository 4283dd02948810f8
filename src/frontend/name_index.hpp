// The names a program knows, folded and sorted once, so that the names
// near a mistyped token are found without comparing it with every one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace zarvex {

class NameIndex {
public:
    explicit NameIndex(const std::vector<std::string>& candidates);

    // The names nearest to token, as nearestNames (suggest.hpp) gives
    // them. An answer searched for among many names is kept, so that a
    // token met again costs one lookup.
    std::vector<std::string> nearest(const std::string& token, size_t limit = 3);

    // The same for one token among names not indexed, in one pass over
    // them.
    static std::vector<std::string> nearestAmong(const std::string& token, const std::vector<std::string>& candidates,
                                                 size_t limit = 3);

    // The most edits a token may be from a name and still be near it.
    static size_t allowedEdits(const std::string& token);

private:
    // The distinct folded names in byte order: every run of names with a
    // common prefix is a node of a trie, searched without building one.
    std::vector<std::string> folded_;
    std::vector<std::string> shown_;  // of each, its first spelling in byte order
    struct Sized {
        size_t length;
        uint64_t marks;  // which bytes it has
        uint32_t name;   // into folded_
    };
    std::vector<Sized> byLength_;  // shortest first
    std::vector<uint64_t> marksTree_;  // the marks of folded_ by halves: [1] all, [2 k], [2 k + 1] the halves of [k]
    std::unordered_map<std::string, std::vector<uint32_t>> answers_;  // by folded token, sorted as shown
    // What is left of the short names with up to three bytes taken out,
    // by hash; made when first of use, and only when there are not too many.
    struct Rest {
        uint64_t hash;
        uint32_t name;
    };
    std::vector<Rest> rests_;
    bool restsTried_ = false;
    bool costlyWalks_ = false;  // a search in the trie has visited more than WALKED runs

    // Up to this many names of a length near the token's are compared one
    // by one; more are looked up by their rests, or searched in the trie.
    static constexpr size_t SCANNED = 2048;
    static constexpr size_t WALKED = 4096;

    struct Nearest {
        const std::string& token;
        int bound;                    // the most edits still of use
        std::vector<uint32_t> found;  // all at distance bound
        void offer(uint32_t name, int distance);
    };
    std::vector<uint32_t> search(const std::string& token, bool& walked);
    void scan(Nearest& near, size_t from, size_t to) const;
    bool lookUp(Nearest& near);
    bool walk(Nearest& near, size_t budget) const;
    void makeRests();
    uint64_t marksBetween(size_t from, size_t to) const;
};

}  // namespace zarvex
