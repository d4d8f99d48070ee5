#include <gtest/gtest.h>

#include "platform/web/press.h"

namespace {

// One idle read of the mouse after another, as the menu's widgets make them: each waits
// asking for 1 ms, and the browser takes `took` µs for it.
struct Reads {
    GameClock clock{0};
    uint64_t now = 5000000;
    RecentPresses recent{0, false, 0};

    int read() { return shownPresses(recent, gameTime(clock, now)); }
    void wait(uint64_t asked, uint64_t took)
    {
        noteWait(clock, asked, took);
        now += took;
    }
};

TEST(ShownPresses, AWholePassSeesAPressTheBrowserHeldBack)
{
    // Pressed and released before the game ran again; the first read sees it, then the
    // browser keeps the game 38 ms on a 1 ms wait, then a pass of 13 reads follows.
    Reads r;
    notePress(r.recent, 1);
    EXPECT_EQ(r.read(), 1);
    r.wait(1000, 38000);
    for (int i = 0; i < 13; ++i) {
        EXPECT_EQ(r.read(), 1) << "read " << i;
        r.wait(1000, 1200);
    }
}

TEST(ShownPresses, ShowsForFiftyMillisecondsOfTheGamesOwnTime)
{
    Reads r;
    EXPECT_EQ(r.read(), 0);
    notePress(r.recent, 2);
    // Time before the first read does not count: the press waits for the game to look.
    r.wait(0, 200000);
    EXPECT_EQ(r.read(), 2);
    r.wait(49999, 49999);
    EXPECT_EQ(r.read(), 2);
    r.wait(1, 1);
    EXPECT_EQ(r.read(), 0);
    // Gone for good: a clicked button's own waits (over 100 ms) never see it again.
    r.wait(110000, 110000);
    EXPECT_EQ(r.read(), 0);
}

TEST(ShownPresses, AnotherPressStartsTheTimeAgain)
{
    Reads r;
    notePress(r.recent, 1);
    EXPECT_EQ(r.read(), 1);
    r.wait(40000, 40000);
    notePress(r.recent, 4);
    EXPECT_EQ(r.read(), 5);
    r.wait(49000, 49000);
    EXPECT_EQ(r.read(), 5);
    r.wait(1000, 1000);
    EXPECT_EQ(r.read(), 0);
}

TEST(IdleHandBack, StaysBriefThroughTheMenuPassOfAHeldPress)
{
    struct Case {
        const char* what;
        int polls;
        bool held;
        uint64_t sinceTimedWait; // µs
        uint32_t millis;
    };
    const Case cases[] = {
        {"soon after input", 0, false, 1'000'000, shortIdleMillis},
        {"the last poll of the brief run", idlePollsBeforeLongSleep - 1, false, 1'000'000, shortIdleMillis},
        {"a long idle run", idlePollsBeforeLongSleep, false, 1'000'000, longIdleMillis},
        {"a long idle run, just after a timed wait", idlePollsBeforeLongSleep, false, 100, longIdleMillis},
        // A held "-" acts, waits four ticks, and every widget after it polls once before it
        // acts again: those polls stay brief however long the hold has lasted.
        {"held, right after the press's wait", idlePollsBeforeLongSleep, true, 100, shortIdleMillis},
        {"held, late in the pass", idlePollsBeforeLongSleep, true, heldPassMicros - 1, shortIdleMillis},
        {"held over nothing", idlePollsBeforeLongSleep, true, heldPassMicros, longIdleMillis},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(idleHandBackMillis(c.polls, c.held, c.sinceTimedWait), c.millis) << c.what;
    }
}

TEST(GameTime, LeavesOutOnlyTheOversleptTime)
{
    GameClock clock{0};
    noteWait(clock, 1000, 900); // woken early: nothing held back
    EXPECT_EQ(gameTime(clock, 10000), 10000u);
    noteWait(clock, 1000, 4000);
    noteWait(clock, 2000, 2500);
    EXPECT_EQ(gameTime(clock, 10000), 6500u);
    // Never below zero, whatever the clock reads.
    EXPECT_EQ(gameTime(clock, 3000), 0u);
}

} // namespace
