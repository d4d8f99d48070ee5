// How long an idle poll of the window backend sleeps.

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/clock.h"
#include "platform/sdl/idle_wait.h"

namespace {

// Stands for a moment that does not come: as the largest value it loses to the next tick whenever
// the earliest moment is picked.
constexpr uint64_t never = UINT64_MAX;

TEST(IdleWait, BriefSoonAfterInputAndBetweenTimedWaits)
{
    const uint64_t now = 10'000'000;
    struct Case {
        const char* what;
        int polls;
        uint64_t timedWaitEnd;
        bool brief;
    };
    // An end of 0 lies far behind now, so in the first three rows the poll count alone decides,
    // with the switch exactly at idlePollsBeforeWaiting. The last two rows hold the count at that
    // limit, so the time since the timed wait decides: 10 is still recent, a full pacedPollMicros
    // is not.
    const Case cases[] = {
        {"first poll after input", 0, 0, true},
        {"last brief poll of the run", idlePollsBeforeWaiting - 1, 0, true},
        {"a long run of idle polls", idlePollsBeforeWaiting, 0, false},
        {"right after a timed wait", idlePollsBeforeWaiting, now - 10, true},
        {"a while after a timed wait", idlePollsBeforeWaiting, now - pacedPollMicros, false},
    };
    for (const Case& c : cases) {
        const IdleWait wait = idleWaitAt(now, c.polls, c.timedWaitEnd, never, never);
        EXPECT_EQ(wait.brief, c.brief) << c.what;
        if (c.brief) {
            EXPECT_EQ(wait.until, now + shortIdleMicros) << c.what;
        }
    }
}

TEST(IdleWait, WaitsForEventsUntilTheFirstMomentAChangeCanShow)
{
    const uint64_t now = 10'000'000;
    const uint64_t nextTick = tickWaitDeadline(now, 1);
    // The moments below lie 3000 and 4000 after now; with a nearer tick, the tick would win and
    // those checks would fail.
    ASSERT_GT(nextTick, now + 5000);
    const int polls = idlePollsBeforeWaiting;
    EXPECT_EQ(idleWaitAt(now, polls, 0, never, never).until, nextTick) << "the next tick";
    EXPECT_EQ(idleWaitAt(now, polls, 0, now + 3000, never).until, now + 3000) << "a held-back present";
    EXPECT_EQ(idleWaitAt(now, polls, 0, never, now + 4000).until, now + 4000) << "a click's end";
    EXPECT_EQ(idleWaitAt(now, polls, 0, nextTick + 9, nextTick + 7).until, nextTick);
    EXPECT_FALSE(idleWaitAt(now, polls, 0, now + 3000, never).brief);
}

} // namespace
