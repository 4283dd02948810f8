#include "frontend/name_index.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "values/fold.hpp"

namespace zarvex {

namespace {

// Beyond this many kept answers the cache starts over: a file of a
// million distinct unknown words would otherwise keep every one.
constexpr size_t KEPT_ANSWERS = size_t(1) << 16;

constexpr int MOST_EDITS = 3;
constexpr int FAR = MOST_EDITS + 1;  // a distance past every bound

// The optimal-string-alignment table of the prefixes of a path in the
// trie against the token, kept only within MOST_EDITS of its diagonal:
// cell 1 + k of row i is the distance from the path's first i bytes to
// the token's first i - MOST_EDITS + k. The cells at either end, and
// those off the table, hold FAR, so that no cell needs a test to be read.
class Table {
public:
    explicit Table(const std::string& token) : token_(token), rows_(1) {
        rows_[0].fill(FAR);
        for (int k = 0; k <= 2 * MOST_EDITS; ++k) {
            int j = k - MOST_EDITS;
            if (j >= 0 && size_t(j) <= token.size()) rows_[0][size_t(k + 1)] = uint8_t(j);
        }
    }

    // Row i, for a path whose bytes i-1 and i are before and last; gives
    // the smallest of its cells.
    int step(size_t i, unsigned char before, unsigned char last) {
        if (rows_.size() <= i) rows_.resize(i + 1);
        const Row& above = rows_[i - 1];
        const Row* twoAbove = i > 1 ? &rows_[i - 2] : nullptr;
        Row& row = rows_[i];
        row.fill(FAR);
        int least = FAR;
        for (int k = 0; k <= 2 * MOST_EDITS; ++k) {
            int64_t j = int64_t(i) - MOST_EDITS + k;
            if (j < 0 || size_t(j) > token_.size()) continue;
            int d;
            if (j == 0) {
                d = int(std::min<size_t>(i, FAR));
            } else {
                unsigned char t = (unsigned char)token_[size_t(j - 1)];
                // Removing the path's byte, adding the token's, keeping or replacing it.
                d = std::min({above[size_t(k + 2)] + 1, row[size_t(k)] + 1, above[size_t(k + 1)] + (t == last ? 0 : 1)});
                if (twoAbove && j > 1 && last == (unsigned char)token_[size_t(j - 2)] && before == t)
                    d = std::min(d, (*twoAbove)[size_t(k + 1)] + 1);  // the two exchanged
                d = std::min(d, FAR);
            }
            row[size_t(k + 1)] = uint8_t(d);
            least = std::min(least, d);
        }
        return least;
    }

    // The distance from the path's first i bytes to the whole token.
    int whole(size_t i) const {
        int64_t k = int64_t(token_.size()) - int64_t(i) + MOST_EDITS;
        return k < 0 || k > 2 * MOST_EDITS ? FAR : rows_[i][size_t(k + 1)];
    }

private:
    using Row = std::array<uint8_t, 2 * MOST_EDITS + 3>;
    const std::string& token_;
    std::vector<Row> rows_;  // rows_[i]: the path's first i bytes
};

// Which bytes a name has, each byte one of 64 marks (letters and digits
// a mark each). An edit adds at most one mark and takes at most one away,
// so names whose marks differ from the token's by more than the edits
// allowed are far from it, without their table being made.
uint64_t marksOf(const std::string& name) {
    uint64_t marks = 0;
    for (unsigned char byte : name) {
        unsigned char c = lowerByte(byte);
        unsigned bit = c >= 'a' && c <= 'z' ? c - 'a' : c >= '0' && c <= '9' ? 26 + (c - '0') : 36 + c % 28;
        marks |= uint64_t(1) << bit;
    }
    return marks;
}

// Whether x has more than n bits set (no popcount instruction is assumed).
bool moreBits(uint64_t x, int n) {
    for (int k = 0; k <= n; ++k, x &= x - 1)
        if (x == 0) return false;
    return true;
}

// The distance from name to the table's token when it is within bound;
// past it, something larger.
int distanceWithin(Table& table, const std::string& name, int bound) {
    for (size_t i = 1; i <= name.size(); ++i) {
        unsigned char before = i > 1 ? (unsigned char)name[i - 2] : 0;
        if (table.step(i, before, (unsigned char)name[i - 1]) > bound) return FAR;
    }
    return table.whole(name.size());
}

// Names of up to this many bytes are indexed by what is left of them
// with up to three bytes taken out (a name and a token within n edits
// have such a rest in common, each with at most n bytes taken out), when
// all of the rests are at most VARIANTS.
constexpr size_t VARIANT_LENGTH = 20;
constexpr size_t VARIANTS = size_t(3) << 20;

uint64_t hashOf(const std::string& s) {
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    return h;
}

// The hashes of s and of what is left of it with up to left bytes taken
// out (from the byte at from on, so that each choice is made once), none
// of them empty.
void addRests(std::string& s, size_t from, int left, std::vector<uint64_t>& out) {
    out.push_back(hashOf(s));
    if (left == 0 || s.size() <= 1) return;
    for (size_t i = from; i < s.size(); ++i) {
        char c = s[i];
        s.erase(i, 1);
        addRests(s, i, left - 1, out);
        s.insert(i, 1, c);
    }
}

std::vector<uint64_t> restsOf(std::string s, int left) {
    std::vector<uint64_t> rests;
    addRests(s, 0, left, rests);
    std::sort(rests.begin(), rests.end());
    rests.erase(std::unique(rests.begin(), rests.end()), rests.end());
    return rests;
}

// How many rests a name of n bytes has at most.
size_t restCount(size_t n) {
    size_t count = 1, ways = 1;
    for (size_t k = 1; k <= size_t(MOST_EDITS) && k < n; ++k) count += ways = ways * (n - k + 1) / k;
    return count;
}

}  // namespace

NameIndex::NameIndex(const std::vector<std::string>& candidates) {
    std::vector<std::pair<std::string, const std::string*>> named;
    named.reserve(candidates.size());
    for (const std::string& c : candidates) named.emplace_back(foldText(c), &c);
    std::sort(named.begin(), named.end(),
              [](const auto& a, const auto& b) { return a.first != b.first ? a.first < b.first : *a.second < *b.second; });
    for (auto& [folded, shown] : named) {
        if (!folded_.empty() && folded_.back() == folded) continue;
        folded_.push_back(std::move(folded));
        shown_.push_back(*shown);
    }
    size_t n = folded_.size();
    marksTree_.assign(2 * n, 0);
    for (size_t k = 0; k < n; ++k) {
        uint64_t marks = marksOf(folded_[k]);
        byLength_.push_back({folded_[k].size(), marks, uint32_t(k)});
        marksTree_[n + k] = marks;
    }
    for (size_t k = n; k-- > 1;) marksTree_[k] = marksTree_[2 * k] | marksTree_[2 * k + 1];
    std::stable_sort(byLength_.begin(), byLength_.end(), [](const Sized& a, const Sized& b) { return a.length < b.length; });
}

size_t NameIndex::allowedEdits(const std::string& token) {
    size_t n = token.size();
    size_t edits = n <= 3 ? 1 : n <= 6 ? 2 : size_t(MOST_EDITS);
    // Fewer edits than the token has bytes: a one-byte token is near no
    // other one-byte name.
    return std::min(edits, n - (n == 0 ? 0 : 1));
}

// The names at the smallest distance from token (folded), if within the
// edits allowed, in the order of their spellings; walked is set when they
// were searched for among many names.
std::vector<uint32_t> NameIndex::search(const std::string& token, bool& walked) {
    walked = false;
    auto same = std::lower_bound(folded_.begin(), folded_.end(), token);
    if (same != folded_.end() && *same == token) return {uint32_t(same - folded_.begin())};
    Nearest near{token, int(allowedEdits(token)), {}};
    if (near.bound > 0) {
        // Only names of a length within the bound can be near.
        size_t shortest = token.size() - std::min(token.size(), size_t(near.bound));
        auto from = std::lower_bound(byLength_.begin(), byLength_.end(), shortest,
                                     [](const Sized& s, size_t n) { return s.length < n; });
        auto to = std::upper_bound(from, byLength_.end(), token.size() + size_t(near.bound),
                                   [](size_t n, const Sized& s) { return n < s.length; });
        if (size_t(to - from) <= SCANNED) {
            scan(near, size_t(from - byLength_.begin()), size_t(to - byLength_.begin()));
        } else {
            // The trie, unless it has been costly before: then the rests,
            // where the token is short enough to have them.
            walked = true;
            bool rested = token.size() + size_t(near.bound) <= VARIANT_LENGTH;
            if (!rested || !costlyWalks_ || !lookUp(near)) {
                if (!walk(near, rested && !costlyWalks_ ? WALKED : SIZE_MAX)) {
                    costlyWalks_ = true;
                    near.bound = int(allowedEdits(token));
                    near.found.clear();
                    if (!lookUp(near)) walk(near, SIZE_MAX);
                }
            }
        }
    }
    std::sort(near.found.begin(), near.found.end(), [&](uint32_t a, uint32_t b) { return shown_[a] < shown_[b]; });
    return near.found;
}

// A name at distance d: it joins the names found, or replaces them.
void NameIndex::Nearest::offer(uint32_t name, int d) {
    if (d > bound) return;
    if (d < bound) found.clear(), bound = d;
    found.push_back(name);
}

// Few names of the right length: each in turn, its table given up as soon
// as it is too far.
void NameIndex::scan(Nearest& near, size_t from, size_t to) const {
    uint64_t marks = marksOf(near.token);
    Table table(near.token);
    for (size_t k = from; k < to; ++k) {
        const Sized& s = byLength_[k];
        if (moreBits(s.marks & ~marks, near.bound) || moreBits(marks & ~s.marks, near.bound)) continue;
        near.offer(s.name, distanceWithin(table, folded_[s.name], near.bound));
    }
}

// Many names, and a short token: the names that share a rest with it.
// Where too many do (names alike but for a few bytes, as w1, w2...), or
// there are too many rests to keep, the trie does better: nothing is done
// and false returned.
bool NameIndex::lookUp(Nearest& near) {
    if (!restsTried_) makeRests();
    if (rests_.empty()) return false;
    std::vector<std::pair<std::vector<Rest>::const_iterator, std::vector<Rest>::const_iterator>> shared;
    size_t count = 0;
    for (uint64_t rest : restsOf(near.token, near.bound)) {
        shared.push_back(std::equal_range(rests_.begin(), rests_.end(), Rest{rest, 0},
                                          [](const Rest& a, const Rest& b) { return a.hash < b.hash; }));
        count += size_t(shared.back().second - shared.back().first);
        if (count > SCANNED) return false;
    }
    std::vector<uint32_t> names;
    for (auto [from, to] : shared)
        for (auto r = from; r != to; ++r) names.push_back(r->name);
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    uint64_t marks = marksOf(near.token);
    Table table(near.token);
    for (uint32_t k : names) {
        const std::string& name = folded_[k];
        size_t gap = name.size() > near.token.size() ? name.size() - near.token.size() : near.token.size() - name.size();
        if (gap > size_t(near.bound)) continue;
        uint64_t has = marksOf(name);
        if (moreBits(has & ~marks, near.bound) || moreBits(marks & ~has, near.bound)) continue;
        near.offer(k, distanceWithin(table, name, near.bound));
    }
    return true;
}

void NameIndex::makeRests() {
    restsTried_ = true;
    size_t count = 0;
    for (const std::string& name : folded_)
        if (name.size() <= VARIANT_LENGTH) count += restCount(name.size());
    if (count > VARIANTS) return;
    rests_.reserve(count);
    for (size_t k = 0; k < folded_.size(); ++k) {
        if (folded_[k].size() > VARIANT_LENGTH) continue;
        for (uint64_t rest : restsOf(folded_[k], MOST_EDITS)) rests_.push_back({rest, uint32_t(k)});
    }
    std::sort(rests_.begin(), rests_.end(),
              [](const Rest& a, const Rest& b) { return a.hash != b.hash ? a.hash < b.hash : a.name < b.name; });
}

// The marks of the names [from, to) together.
uint64_t NameIndex::marksBetween(size_t from, size_t to) const {
    uint64_t marks = 0;
    size_t n = folded_.size();
    for (from += n, to += n; from < to; from /= 2, to /= 2) {
        if (from & 1) marks |= marksTree_[from++];
        if (to & 1) marks |= marksTree_[--to];
    }
    return marks;
}

// Many names: the runs of sorted names that share a prefix are the nodes
// of a trie, whose paths are followed while some prefix of the token is
// close enough to them. The path that follows the token is taken first,
// so that a close name is found early and narrows the search. A run whose
// names lack more of the token's marks than the bound is left too.
bool NameIndex::walk(Nearest& near, size_t budget) const {
    const std::string& token = near.token;
    uint64_t marks = marksOf(token);
    Table table(token);
    struct Node {
        size_t depth, from, to;  // the names [from, to) share their first depth bytes
    };
    // Depth first, so that the rows of a node's ancestors are the ones kept.
    std::vector<Node> todo{{0, 0, folded_.size()}};
    for (size_t visits = 0; !todo.empty(); ++visits) {
        if (visits == budget) return false;
        Node n = todo.back();
        todo.pop_back();
        const std::string& first = folded_[n.from];
        if (n.depth > 0) {
            unsigned char before = n.depth > 1 ? (unsigned char)first[n.depth - 2] : 0;
            if (table.step(n.depth, before, (unsigned char)first[n.depth - 1]) > near.bound) continue;
            if (moreBits(marks & ~marksBetween(n.from, n.to), near.bound)) continue;
        }
        size_t from = n.from;
        if (first.size() == n.depth) {  // the name that is the prefix itself sorts first
            near.offer(uint32_t(from), table.whole(n.depth));
            ++from;
        }
        size_t following = SIZE_MAX;
        while (from < n.to) {
            unsigned char next = (unsigned char)folded_[from][n.depth];
            auto end = std::upper_bound(folded_.begin() + ptrdiff_t(from), folded_.begin() + ptrdiff_t(n.to), next,
                                        [&](unsigned char c, const std::string& s) { return c < (unsigned char)s[n.depth]; });
            size_t to = size_t(end - folded_.begin());
            if (n.depth < token.size() && next == (unsigned char)token[n.depth]) following = todo.size();
            todo.push_back({n.depth + 1, from, to});
            from = to;
        }
        if (following != SIZE_MAX) std::swap(todo[following], todo.back());
    }
    return true;
}

std::vector<std::string> NameIndex::nearestAmong(const std::string& token, const std::vector<std::string>& candidates,
                                                 size_t limit) {
    std::string folded = foldText(token);
    int bound = int(allowedEdits(folded));
    uint64_t marks = marksOf(folded);
    Table table(folded);
    std::vector<std::pair<std::string, const std::string*>> found;  // folded, as spelled
    for (const std::string& c : candidates) {
        // Folding keeps the length of a name.
        size_t gap = c.size() > folded.size() ? c.size() - folded.size() : folded.size() - c.size();
        if (gap > size_t(bound)) continue;
        uint64_t has = marksOf(c);
        if (moreBits(has & ~marks, bound) || moreBits(marks & ~has, bound)) continue;
        std::string name = foldText(c);
        int d = distanceWithin(table, name, bound);
        if (d > bound) continue;
        if (d < bound) found.clear(), bound = d;
        found.emplace_back(std::move(name), &c);
    }
    // Each folded name once, as first spelled in byte order.
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return a.first != b.first ? a.first < b.first : *a.second < *b.second; });
    found.erase(std::unique(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
                found.end());
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return *a.second < *b.second; });
    std::vector<std::string> names;
    for (size_t k = 0; k < found.size() && k < limit; ++k) names.push_back(*found[k].second);
    return names;
}

std::vector<std::string> NameIndex::nearest(const std::string& token, size_t limit) {
    std::string folded = foldText(token);
    auto known = answers_.find(folded);
    std::vector<uint32_t> found;
    if (known != answers_.end()) {
        found = known->second;
    } else {
        bool walked;
        found = search(folded, walked);
        // Names compared one by one are found again sooner than kept.
        if (walked) {
            if (answers_.size() >= KEPT_ANSWERS) answers_.clear();
            answers_.emplace(std::move(folded), found);
        }
    }
    std::vector<std::string> names;
    for (size_t k = 0; k < found.size() && k < limit; ++k) names.push_back(shown_[found[k]]);
    return names;
}

}  // namespace zarvex
