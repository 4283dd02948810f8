// "rand" and its generator: xoshiro256** seeded through splitmix64.
#include <algorithm>
#include <cstdint>

#include "core/stack.hpp"
#include "words/arithmetic.hpp"

namespace zarvex {

namespace {

// The generator state; any fixed non-zero start until seedRandom runs.
uint64_t state[4] = {0x9E3779B97F4A7C15ull, 0xBF58476D1CE4E5B9ull, 0x94D049BB133111EBull, 1};

uint64_t splitmix64(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

inline uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

uint64_t next64() {
    uint64_t result = rotl(state[1] * 5, 7) * 9;
    uint64_t t = state[1] << 17;
    state[2] ^= state[0];
    state[3] ^= state[1];
    state[1] ^= state[2];
    state[0] ^= state[3];
    state[2] ^= t;
    state[3] = rotl(state[3], 45);
    return result;
}

// Uniform over 1..1073741823 (2^30 - 1 values): the top 30 bits of a draw,
// rejecting the one pattern too many, so no value is favoured.
int32_t drawUniform() {
    constexpr uint64_t REJECT = (uint64_t(1) << 30) - 1;
    for (;;) {
        uint64_t v = next64() >> 34;
        if (v != REJECT) return int32_t(v) + 1;
    }
}

}  // namespace

void seedRandom(uint64_t seed) {
    for (uint64_t& word : state) word = splitmix64(seed);
}

// -- r: the ratio of two uniform draws, the smaller over the larger, which
// is uniform on [0, 1]; a draw of 1 gives 0 at once.
void myrnd() {
    int32_t p = drawUniform();
    if (p == 1) return pile(Value::integer(0));
    int32_t q = drawUniform();
    if (q == 1) return pile(Value::integer(0));
    pile(Value::number(double(std::min(p, q)) / double(std::max(p, q))));
}

}  // namespace zarvex
