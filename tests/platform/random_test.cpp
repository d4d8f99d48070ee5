// The seeded generator: repeatable, in range, evenly spread.

#include <gtest/gtest.h>

#include <vector>

#include "platform/random.h"

namespace {

std::vector<int> draws(uint32_t seed, int n, int count)
{
    // Reseeding the program-wide generator makes the result independent of whatever was drawn
    // before.
    seedRandom(seed);
    std::vector<int> out;
    for (int i = 0; i < count; ++i) {
        out.push_back(randomInt(n));
    }
    return out;
}

TEST(Random, SameSeedSameNumbers)
{
    EXPECT_EQ(draws(1234, 700, 200), draws(1234, 700, 200));
    EXPECT_NE(draws(1234, 700, 200), draws(1235, 700, 200));
    EXPECT_NE(draws(0, 1000, 50), draws(1, 1000, 50));
}

TEST(Random, NumbersStayInRange)
{
    seedRandom(7);
    // The list runs from 1, where 0 is the only answer, to the largest int, where careless scaling
    // would overflow.
    for (int n : {1, 2, 3, 349, 639, 700, 32767, 2147483647}) {
        for (int i = 0; i < 2000; ++i) {
            const int r = randomInt(n);
            ASSERT_GE(r, 0);
            ASSERT_LT(r, n);
        }
    }
    // An empty or negative range gives 0 instead of failing.
    EXPECT_EQ(randomInt(0), 0);
    EXPECT_EQ(randomInt(-5), 0);
}

TEST(Random, EveryValueComesUpAboutEquallyOften)
{
    // With a fixed seed the statistic is the same on every run, so the test cannot fail by chance.
    seedRandom(99);
    constexpr int n = 700;
    constexpr int perValue = 200;
    std::vector<int> counts(n, 0);
    for (int i = 0; i < n * perValue; ++i) {
        ++counts[static_cast<size_t>(randomInt(n))];
    }
    double chiSquare = 0;
    for (int c : counts) {
        // A value drawn 220 times instead of 200 adds 400 / 200 = 2.
        chiSquare += (c - perValue) * (c - perValue) / static_cast<double>(perValue);
    }
    // 699 degrees of freedom: mean 699, standard deviation about 37.
    EXPECT_LT(chiSquare, 699 + 6 * 37);
    // Too even is wrong as well: a counter stepping through 0 to 699 would score 0.
    EXPECT_GT(chiSquare, 699 - 6 * 37);
}

TEST(Random, AGeneratorsStateIsAllThereIsToIt)
{
    // A saved state continues the same numbers; generators do not share anything.
    RandomGenerator a{};
    seedRandom(a, 31);
    for (int i = 0; i < 10; ++i) {
        // Moves on from the seed, so that the saved state is one from mid-sequence.
        randomInt(a, 100);
    }
    const RandomGenerator saved = a;
    std::vector<int> first, again;
    seedRandom(99);
    for (int i = 0; i < 50; ++i) {
        first.push_back(randomInt(a, 700));
        randomInt(1000); // the program-wide generator draws in between
    }
    a = saved;
    for (int i = 0; i < 50; ++i) {
        again.push_back(randomInt(a, 700));
    }
    EXPECT_EQ(first, again);
}

} // namespace
