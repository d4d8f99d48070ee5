#include "platform/random.h"

// A 32-bit permuted congruential generator (64-bit state, xorshift-high + rotate output).
// Everything is fixed-width unsigned arithmetic, so every machine gives the same numbers.
namespace {

constexpr uint64_t multiplier = 6364136223846793005ull;
constexpr uint64_t increment = 1442695040888963407ull;

uint64_t state = 0x853c49e6748fea9bull;

uint32_t nextRandom()
{
    const uint64_t old = state;
    state = old * multiplier + increment;
    const uint32_t shifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    const uint32_t rotation = static_cast<uint32_t>(old >> 59u);
    return (shifted >> rotation) | (shifted << ((32u - rotation) & 31u));
}

} // namespace

void seedRandom(uint32_t seed)
{
    state = 0;
    nextRandom();
    state += seed;
    nextRandom();
}

int randomInt(int n)
{
    if (n <= 0) {
        return 0;
    }
    // Scale a 32-bit draw into 0..n-1 by a 64-bit multiply and keeping the high word:
    // no division, and for the game's n (below 1000) the bias is under 1 in 4 million.
    return static_cast<int>((static_cast<uint64_t>(nextRandom()) * static_cast<uint64_t>(n)) >> 32u);
}
