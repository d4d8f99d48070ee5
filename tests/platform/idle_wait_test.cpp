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
        bool buttonHeld;
        bool brief;
    };
    const Case cases[] = {
        {"first poll after input", 0, 0, false, true},
        {"last brief poll of the run", idlePollsBeforeWaiting - 1, 0, false, true},
        {"a long run of idle polls", idlePollsBeforeWaiting, 0, false, false},
        {"right after a timed wait", idlePollsBeforeWaiting, now - 10, false, true},
        {"a while after a timed wait", idlePollsBeforeWaiting, now - pacedPollMicros, false, false},
        // A button held on a menu button repeats its action (a few ticks' wait) with no event
        // coming: the polls of the widgets after it in the pass stay brief however long the
        // hold lasts; held over nothing, the polls wait as when idle.
        {"a held press's pass after its wait", idlePollsBeforeWaiting, now - pacedPollMicros, true, true},
        {"the end of a held press's pass", idlePollsBeforeWaiting, now - heldPassMicros + 1, true, true},
        {"a button held over nothing", idlePollsBeforeWaiting, now - heldPassMicros, true, false},
        {"a button held over nothing, no timed wait yet", idlePollsBeforeWaiting, 0, true, false},
    };
    for (const Case& c : cases) {
        const IdleWait wait = idleWaitAt(now, c.polls, c.timedWaitEnd, never, never, c.buttonHeld);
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
    ASSERT_GT(nextTick, now + 5000);
    const int polls = idlePollsBeforeWaiting;
    EXPECT_EQ(idleWaitAt(now, polls, 0, never, never, false).until, nextTick) << "the next tick";
    EXPECT_EQ(idleWaitAt(now, polls, 0, now + 3000, never, false).until, now + 3000) << "a held-back present";
    EXPECT_EQ(idleWaitAt(now, polls, 0, never, now + 4000, false).until, now + 4000) << "a click's end";
    EXPECT_EQ(idleWaitAt(now, polls, 0, nextTick + 9, nextTick + 7, false).until, nextTick);
    EXPECT_FALSE(idleWaitAt(now, polls, 0, now + 3000, never, false).brief);
}

} // namespace
