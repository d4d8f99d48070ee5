// Tick and retrace maths on microsecond times.

#include <gtest/gtest.h>

#include "platform/clock.h"

namespace {

TEST(Clock, TicksAtKnownTimes)
{
    struct Known {
        uint64_t micros;
        uint64_t ticks;
    };
    const Known known[] = {
        {0, 0},
        {54925, 0},
        {54926, 1},             // 65536 / 1193182 s = 54925.4 µs
        {1000000, 18},          // 18.2 ticks per second
        {3600000000ull, 65543}, // one hour
        {10000000000000ull, 182065124}, // 115 days: no overflow
    };
    for (const Known& k : known) {
        EXPECT_EQ(ticksAtMicros(k.micros), k.ticks) << k.micros;
    }
    EXPECT_EQ(microsAtTick(0), 0u);
    EXPECT_EQ(microsAtTick(1), 54926u);
    EXPECT_EQ(microsAtTick(4294967296ull), 235902801677076ull);
}

TEST(Clock, TickTimesAreTheFirstMicrosecondOfEachTick)
{
    for (uint64_t k = 1; k < 5000; ++k) {
        const uint64_t t = microsAtTick(k);
        ASSERT_EQ(ticksAtMicros(t), k);
        ASSERT_EQ(ticksAtMicros(t - 1), k - 1);
    }
    const uint64_t far = 3000000000ull;
    EXPECT_EQ(ticksAtMicros(microsAtTick(far)), far);
    EXPECT_EQ(ticksAtMicros(microsAtTick(far) - 1), far - 1);
}

TEST(Clock, TickCountIs32BitsAndWaitsSpanTheWrap)
{
    const uint64_t wrap = microsAtTick(4294967296ull);
    EXPECT_EQ(tickCountAtMicros(wrap - 1), 4294967295u);
    EXPECT_EQ(tickCountAtMicros(wrap), 0u);
    // A wait started just before the wrap still lasts its ticks.
    EXPECT_EQ(tickWaitDeadline(wrap - 1, 2), microsAtTick(4294967297ull));
}

TEST(Clock, WaitDeadlines)
{
    EXPECT_EQ(tickWaitDeadline(12345, 0), 12345u);
    // One tick ends at the next tick, which may be a microsecond or a whole tick away.
    EXPECT_EQ(tickWaitDeadline(microsAtTick(5) - 1, 1), microsAtTick(5));
    EXPECT_EQ(tickWaitDeadline(microsAtTick(5), 1), microsAtTick(6));
    EXPECT_EQ(tickWaitDeadline(0, 50), microsAtTick(50));
    EXPECT_EQ(tickWaitDeadline(microsAtTick(7) + 3, 10), microsAtTick(17));
}

TEST(Clock, RetraceStartsAtSeventyHertz)
{
    const uint64_t starts[][2] = {{0, 0}, {1, 14268}, {2, 28536}, {3, 42804}, {4, 57072}, {70, 998768}, {1007, 14368000}};
    for (const auto& s : starts) {
        EXPECT_EQ(retraceStartMicros(s[0]), s[1]) << s[0];
    }
    // 25175000 / (800 x 449) Hz = 70.0863 Hz: retrace 70086 starts just before the 1000th second.
    EXPECT_EQ(retraceStartMicros(70086), 999995678ull);
    EXPECT_GT(retraceStartMicros(70087), 1000000000ull);
}

TEST(Clock, NextRetraceIsStrictlyAfter)
{
    EXPECT_EQ(nextRetraceAfter(0), 1u);
    EXPECT_EQ(nextRetraceAfter(14267), 1u);
    EXPECT_EQ(nextRetraceAfter(14268), 2u);
    EXPECT_EQ(nextRetraceStartAfter(14268), 28536u);
    for (uint64_t t = 0; t < 200000; t += 997) {
        const uint64_t n = nextRetraceAfter(t);
        ASSERT_GT(retraceStartMicros(n), t);
        ASSERT_LE(retraceStartMicros(n - 1), t);
    }
    const uint64_t late = 10000000000000ull;
    EXPECT_GT(nextRetraceStartAfter(late), late);
    EXPECT_LE(nextRetraceStartAfter(late) - late, 14269u);
}

} // namespace
