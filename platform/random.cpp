#include "platform/random.h"

// A 32-bit permuted congruential generator (64-bit state, xorshift-high + rotate output).
// Everything is fixed-width unsigned arithmetic, so every machine gives the same numbers.
namespace {

constexpr uint64_t multiplier = 6364136223846793005ull;
constexpr uint64_t increment = 1442695040888963407ull;

uint32_t nextRandom(RandomGenerator& generator)
{
    const uint64_t old = generator.state;
    generator.state = old * multiplier + increment;
    const uint32_t shifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    const uint32_t rotation = static_cast<uint32_t>(old >> 59u);
    return (shifted >> rotation) | (shifted << ((32u - rotation) & 31u));
}

} // namespace

RandomGenerator programRandom = {0x853c49e6748fea9bull};

void seedRandom(RandomGenerator& generator, uint32_t seed)
{
    generator.state = 0;
    nextRandom(generator);
    generator.state += seed;
    nextRandom(generator);
}

int randomInt(RandomGenerator& generator, int n)
{
    if (n <= 0) {
        return 0;
    }
    // Scale a 32-bit draw into 0..n-1 by a 64-bit multiply and keeping the high word:
    // no division, and for the game's n (below 1000) the bias is under 1 in 4 million.
    return static_cast<int>((static_cast<uint64_t>(nextRandom(generator)) * static_cast<uint64_t>(n)) >> 32u);
}

void seedRandom(uint32_t seed)
{
    seedRandom(programRandom, seed);
}

int randomInt(int n)
{
    return randomInt(programRandom, n);
}
