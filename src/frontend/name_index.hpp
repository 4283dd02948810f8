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

    // The same for one token among names not indexed: only those of a
    // length and bytes that can be near it are.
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

    // Up to this many names of a length near the token's are compared one
    // by one; more are searched in the trie.
    static constexpr size_t SCANNED = 2048;

    struct Nearest {
        const std::string& token;
        int bound;                    // the most edits still of use
        std::vector<uint32_t> found;  // all at distance bound
        void offer(uint32_t name, int distance);
    };
    std::vector<uint32_t> search(const std::string& token, bool& walked) const;
    void scan(Nearest& near, size_t from, size_t to) const;
    void walk(Nearest& near) const;
    uint64_t marksBetween(size_t from, size_t to) const;
};

}  // namespace zarvex
