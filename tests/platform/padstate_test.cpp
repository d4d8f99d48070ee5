#include <gtest/gtest.h>

#include <string>

#include "platform/padstate.h"

namespace {

Pads freshPads()
{
    Pads pads;
    resetPads(pads);
    return pads;
}

// The keys a series of positions of one axis gives.
std::string keysOfAxis(Pads& pads, int id, PadAxis axis, std::initializer_list<int> values)
{
    std::string keys;
    for (int v : values) {
        const PadAction a = padAxis(pads, id, axis, v);
        if (a.key != 0) {
            keys += char(a.key);
        }
    }
    return keys;
}

// At the start of a match the pads go in connection order to the human robots, left
// robot first; a computer-played robot takes none, and a spare pad steers nothing.
TEST(PadState, MatchStartHandsPadsOutInConnectionOrder)
{
    struct Case {
        bool human1, human2;
        int first, second, third;
    };
    const Case cases[] = {
        {true, true, 1, 2, 0},
        {false, true, 2, 0, 0},
        {true, false, 1, 0, 0},
        {false, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.human1 << c.human2);
        Pads pads = freshPads();
        // Ids say nothing about order: the pad connected first is 30.
        ASSERT_TRUE(connectPad(pads, 30));
        ASSERT_TRUE(connectPad(pads, 10));
        ASSERT_TRUE(connectPad(pads, 20));
        setPadMatchMode(pads, c.human1, c.human2);
        EXPECT_EQ(padPlayer(pads, 30), c.first);
        EXPECT_EQ(padPlayer(pads, 10), c.second);
        EXPECT_EQ(padPlayer(pads, 20), c.third);
    }
}

// A pad plugged in mid-match takes the human robot left without one; one pulled out
// leaves its robot without a pad and the other pad as it was; the next match starts
// afresh in connection order.
TEST(PadState, HotPlugDuringAMatch)
{
    Pads pads = freshPads();
    ASSERT_TRUE(connectPad(pads, 1));
    setPadMatchMode(pads, true, true);
    EXPECT_EQ(padPlayer(pads, 1), 1);
    ASSERT_TRUE(connectPad(pads, 2));
    EXPECT_EQ(padPlayer(pads, 2), 2);

    disconnectPad(pads, 1);
    EXPECT_EQ(padPlayer(pads, 1), 0);
    EXPECT_EQ(padPlayer(pads, 2), 2);
    EXPECT_EQ(padButton(pads, 1, padX, true).key, 0) << "a removed pad gives nothing";
    EXPECT_EQ(padButton(pads, 2, padX, true).key, '7');

    // Plugged in again, it is the latest pad: robot 1 is free, so it takes robot 1 now,
    // but at the next match the earlier pad 2 comes first.
    ASSERT_TRUE(connectPad(pads, 1));
    EXPECT_EQ(padPlayer(pads, 1), 1);
    setPadMatchMode(pads, true, true);
    EXPECT_EQ(padPlayer(pads, 2), 1);
    EXPECT_EQ(padPlayer(pads, 1), 2);
}

TEST(PadState, PlacesAreLimitedAndIdsUnique)
{
    Pads pads = freshPads();
    for (int id = 0; id < maxPads; ++id) {
        ASSERT_TRUE(connectPad(pads, id));
    }
    EXPECT_FALSE(connectPad(pads, 0)) << "already followed";
    EXPECT_FALSE(connectPad(pads, maxPads)) << "no place left";
    disconnectPad(pads, 2);
    EXPECT_TRUE(connectPad(pads, maxPads));
}

// One press, one key: a held button gives nothing more, even when reported again.
TEST(PadState, PressEdgesOnly)
{
    Pads pads = freshPads();
    connectPad(pads, 5);
    setPadMatchMode(pads, true, true);
    EXPECT_EQ(padButton(pads, 5, padUp, true).key, 'r');
    EXPECT_EQ(padButton(pads, 5, padUp, true).key, 0);
    EXPECT_EQ(padButton(pads, 5, padUp, false).key, 0);
    EXPECT_EQ(padButton(pads, 5, padUp, true).key, 'r');
}

// A stick direction counts once per push: beyond half way it is pushed, it must come
// back within a quarter before it counts again, and small wobbles count nothing.
TEST(PadState, StickPushesThroughTheDeadZone)
{
    struct Case {
        const char* what;
        std::initializer_list<int> values;
        const char* keys;
    };
    const Case cases[] = {
        {"within the dead zone", {4000, 12000, 16384, -16000, 0}, ""},
        {"one push held", {20000, 32767, 25000, 32767}, "x"},
        {"wobble between the thresholds", {20000, 9000, 20000, 12000, 30000}, "x"},
        {"back to the middle between pushes", {20000, 0, 20000, 7999, 20000}, "xxx"},
        {"flick straight across", {32767, -32768, 32767}, "xzx"},
    };
    for (const Case& c : cases) {
        Pads pads = freshPads();
        connectPad(pads, 1);
        setPadMatchMode(pads, true, true);
        EXPECT_EQ(keysOfAxis(pads, 1, padLeftX, c.values), c.keys) << c.what;
    }
}

// In the menu Start asks for a click on the Start point and A holds the pointer's
// button; in a match Start is Escape and A a kick.
TEST(PadState, MenuAndMatchMeanings)
{
    Pads pads = freshPads();
    connectPad(pads, 1);
    setPadMenuMode(pads, 280, 320);
    const PadAction start = padButton(pads, 1, padStart, true);
    EXPECT_TRUE(start.clickStart);
    EXPECT_EQ(start.key, 0);
    padButton(pads, 1, padA, true);
    EXPECT_TRUE(padPointerHeld(pads));
    EXPECT_EQ(padButton(pads, 1, padB, true).key, 13);

    setPadMatchMode(pads, true, true);
    EXPECT_FALSE(padPointerHeld(pads)) << "no button held into the match";
    padButton(pads, 1, padStart, false);
    const PadAction escape = padButton(pads, 1, padStart, true);
    EXPECT_FALSE(escape.clickStart);
    EXPECT_EQ(escape.key, 27);

    setPadMenuMode(pads, 280, 320);
    disconnectPad(pads, 1);
    EXPECT_FALSE(padPointerHeld(pads)) << "a pad pulled out lets go";
}

// The left stick moves the pointer in the menu only, at full push 400 pixels a second,
// fractions carried over, nothing within the dead zone, no leap after a pause.
TEST(PadState, PointerFollowsTheLeftStick)
{
    Pads pads = freshPads();
    connectPad(pads, 1);
    setPadMenuMode(pads, 0, 0);
    int dx = 0, dy = 0;
    padPointerStep(pads, 1000, dx, dy);
    EXPECT_EQ(dx, 0) << "the first step only starts the clock";

    padAxis(pads, 1, padLeftX, 32767);
    padAxis(pads, 1, padLeftY, -pointerDeadZone);
    int sumX = 0, sumY = 0;
    for (int i = 1; i <= 300; ++i) { // 300 steps of 1 ms: 0.4 pixel each
        padPointerStep(pads, 1000 + i * 1000, dx, dy);
        sumX += dx;
        sumY += dy;
    }
    EXPECT_EQ(sumX, 120);
    EXPECT_EQ(sumY, 0) << "within the dead zone";

    padPointerStep(pads, 5000000, dx, dy); // after a pause of ~5 s
    EXPECT_EQ(dx, 40) << "a step covers at most 0.1 s";

    padAxis(pads, 1, padLeftX, -20000);
    padPointerStep(pads, 5100000, dx, dy);
    EXPECT_LT(dx, 0);
    EXPECT_GT(dx, -10) << "a small push moves at under a quarter of full speed";

    setPadMatchMode(pads, true, true);
    padPointerStep(pads, 5200000, dx, dy);
    EXPECT_EQ(dx, 0) << "no pointer in a match";
}

} // namespace
