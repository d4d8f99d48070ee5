#pragma once
// The game's one random generator: small, seeded, the same numbers on every machine.

#include <cstdint>

// Seeds the generator.
void seedRandom(uint32_t seed);
// Returns a uniform random integer from 0 to n - 1 (0 when n <= 0).
int randomInt(int n);
