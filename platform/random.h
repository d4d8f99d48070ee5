#pragma once
// The game's random generator: small, seeded, the same numbers on every machine. Its whole
// state is one plain value, so a match can keep its own generator and save or restore it.

#include <cstdint>

// A generator's complete state.
struct RandomGenerator {
    uint64_t state; // the permuted congruential generator's 64-bit state
};

// Seeds a generator.
void seedRandom(RandomGenerator& generator, uint32_t seed);
// Returns a uniform random integer from 0 to n - 1 (0 when n <= 0) from a generator.
int randomInt(RandomGenerator& generator, int n);

// The program-wide generator, for callers that keep none of their own.
extern RandomGenerator programRandom;
// Seeds the program-wide generator.
void seedRandom(uint32_t seed);
// Returns a uniform random integer from 0 to n - 1 (0 when n <= 0) from the program-wide generator.
int randomInt(int n);
