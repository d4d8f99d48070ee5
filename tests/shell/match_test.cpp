// The match loop: slots advanced frame by frame, the order of a pass, the win tests and
// the closing animation, on prepared scenes of the headless twin with scripted keys.

#include "shell/match.h"

#include "match/commands.h"
#include "match/step.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/keyboard.h"
#include "platform/random.h"
#include "platform/timer.h"
#include "render/camera.h"
#include "render/scene.h"
#include "robot/motion.h"
#include "shell/startup.h"
#include "tests/support/match_support.h"

// Every allocation of this test program is counted, to show that the frame loop makes none.
namespace {
std::atomic<long> allocationCount{0};
// Called through a pointer so that inlined deletes are not taken for mismatched frees.
void (*volatile releaseMemory)(void*) = std::free;
}

void* operator new(std::size_t size) {
    ++allocationCount;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { releaseMemory(p); }
void operator delete(void* p, std::size_t) noexcept { releaseMemory(p); }

namespace {

class MatchTest : public ::testing::Test {
protected:
    MatchState state;

    void SetUp() override { prepareHeadlessMatch(false, false, 50, 1); }

    // A match state made from the prepared records, as runMatch makes it.
    void startState() {
        resetMatch(state, game.robot1, game.robot2, game.floor, game.stars, game.camera, game.random, game.gameSpeed);
    }

    // Types a key and lets one poll read and act on it.
    void press(const std::string& key) {
        scheduleKeys(virtualMicros(), key);
        applyPoll(state, pollKeyboard(), &game.pages);
    }

    // Advances until the slot is free; returns the number of frames (passes) it took.
    int framesUntilFree(int slot) {
        int frames = 0;
        while (state.slots.slot[slot].step != 0 && frames < 2000) {
            advanceSlots(state);
            ++frames;
        }
        return frames;
    }

    // Runs a match on the prepared records. An Escape far beyond every scripted match
    // makes a loop that fails to end come back as a failure instead of a hang.
    void runPreparedMatch() {
        scheduleKeysAtRetrace(3000, "\x1b");
        runMatch();
    }
};

TEST_F(MatchTest, ActionsLastTheirFramesAtGameSpeedsOneAndNinety) {
    const struct {
        int16_t speed;
        const char* key;
        int16_t gap;  // robotGap before the action: forward walks need the robots apart
        int slot;
        int frames;
    } cases[] = {
        {1, "c", 0, 1, 12},   {1, "d", 0, 1, 15},   {1, "e", 0, 2, 10},  {1, "x", 1, 1, 15},
        {1, "z", 0, 1, 11},   {1, "r", 0, 2, 1},    {1, "1", 0, 3, 12},  {1, "6", 0, 3, 15},
        {1, "9", 0, 4, 10},   {1, "0", 1, 3, 15},   {1, ".", 0, 3, 11},  {1, "2", 0, 4, 1},
        {90, "c", 0, 1, 279}, {90, "d", 0, 1, 282}, {90, "t", 0, 2, 188}, {90, "x", 1, 1, 460},
        {90, "z", 0, 1, 278}, {90, "v", 0, 2, 1},   {90, "3", 0, 3, 279}, {90, "0", 1, 3, 460},
    };
    for (const auto& c : cases) {
        startState();
        state.gameSpeed = c.speed;
        state.robotGap = c.gap;
        press(c.key);
        ASSERT_NE(state.slots.slot[c.slot].step, 0) << c.key;
        EXPECT_EQ(framesUntilFree(c.slot), c.frames) << "key " << c.key << " at speed " << c.speed;
    }
}

TEST_F(MatchTest, KickLandsAtFullExtensionUnlessGuardedLow) {
    // A low kick reaches full extension at step 3 x duration: at speed 1 (duration 4) the
    // second step of frame 6, at speed 2 (duration 5) the first step of frame 8.
    const struct {
        int16_t speed;
        int hitFrame;
        int frames;
    } speeds[] = {{1, 6, 12}, {2, 8, 15}};
    for (const auto& sp : speeds) {
        for (int16_t guard : {1, 2, 3}) {
            startState();
            state.gameSpeed = sp.speed;
            setGuard(state.robot2, guard);
            press("c");
            for (int frame = 1; frame <= sp.frames; ++frame) {
                advanceSlots(state);
                int16_t expected = (guard != 3 && frame >= sp.hitFrame) ? 190 : 200;
                EXPECT_EQ(state.robot2.health, expected)
                    << "speed " << sp.speed << " guard " << guard << " frame " << frame;
                if (frame == sp.hitFrame) {
                    EXPECT_EQ(state.robot2.hitFlash, guard != 3 ? 2 : 0);
                }
            }
            EXPECT_EQ(state.slots.slot[1].step, 0);
            EXPECT_EQ(state.robot1.health, 200);
        }
    }
}

TEST_F(MatchTest, TwoHitsInOneFrameTakeTenToMinusTen) {
    startState();
    state.robot2.health = 10;
    queueAction(state.slots, 1, 1, 8, 4, 2);  // low kick: lands at frame 6
    queueAction(state.slots, 2, 0, 4, 6, 1);  // punch of duration 6: lands at frame 6
    for (int frame = 1; frame <= 5; ++frame) advanceSlots(state);
    EXPECT_EQ(state.robot2.health, 10);
    advanceSlots(state);
    EXPECT_EQ(state.robot2.health, -10);
    EXPECT_EQ(state.robot2.hitFlash, 2);
}

TEST_F(MatchTest, BusySlotsDropRequestsAndTwoLimbsRunTogether) {
    startState();
    press("c");
    advanceSlots(state);
    advanceSlots(state);
    const ActionSlot during = state.slots.slot[1];
    EXPECT_EQ(during.step, 5);
    press("c");  // lost: slot 1 busy
    press("x");  // lost as well
    EXPECT_EQ(state.slots.slot[1].kind, during.kind);
    EXPECT_EQ(state.slots.slot[1].step, during.step);
    EXPECT_EQ(state.slots.slot[1].argument, during.argument);
    EXPECT_EQ(framesUntilFree(1), 10);  // the first kick ends after 12 frames; nothing follows
    advanceSlots(state);
    EXPECT_EQ(state.slots.slot[1].step, 0);

    // "c" and "e" in one frame: legs and arms of robot 1 start together.
    startState();
    press("c");
    press("e");
    advanceSlots(state);
    EXPECT_EQ(state.slots.slot[1].step, 3);  // two kick steps
    EXPECT_EQ(state.slots.slot[2].step, 2);  // one punch step
}

TEST_F(MatchTest, NoActiveSlotLeavesTheRobotsAlone) {
    startState();
    advanceSlots(state);
    expectSameRobot(state.robot1, game.robot1);
    expectSameRobot(state.robot2, game.robot2);
}

// Frames of runMatch: the first picture, one per pass, one per winner banner, and 100
// for the closing animation. A key scheduled at retrace n >= 2 is read by the second
// poll of pass n - 1; one at retrace 1 by the first poll of pass 1.

TEST_F(MatchTest, EscapeInEitherPollEndsThatPassWithoutWinner) {
    const struct {
        uint32_t retrace;
        const char* keys;
        uint32_t passes;
    } cases[] = {
        {1, "\x1b", 1},
        {2, "\x1b", 1},
        {5, "\x1b", 4},
    };
    for (const auto& c : cases) {
        prepareHeadlessMatch(false, false, 50, 1);
        scheduleKeysAtRetrace(c.retrace, c.keys);
        FrameRecorder recorder;
        runPreparedMatch();
        EXPECT_EQ(retraceCount(), 1 + c.passes + 100) << c.retrace;
        EXPECT_TRUE(heldFrames(recorder.frames()).empty()) << c.retrace;
        EXPECT_EQ(game.match.lastKey, 27);
        EXPECT_EQ(game.match.winnerText, "");
    }
}

TEST_F(MatchTest, EscapeInTheFirstPollSkipsTheSecondButNotTheComputer) {
    // Robot 1 computer-played at setting 1; the seed makes its first pick an action.
    prepareHeadlessMatch(true, false, 1, 1);
    uint32_t seed = 1;
    for (;; ++seed) {
        RandomGenerator drawn{};
        seedRandom(drawn, seed);
        int v = randomInt(drawn, 10);
        if (v == 5) break;  // guard middle: slot 2
    }
    seedRandom(game.random, seed);
    scheduleKeysAtRetrace(1, "\x1b" "7");
    runPreparedMatch();
    EXPECT_EQ(retraceCount(), 102u);
    // The computer chose in the Escape pass; the "7" was never read.
    EXPECT_EQ(game.match.slots.slot[2].step, 1);
    EXPECT_EQ(game.match.slots.slot[2].kind, 2);
    EXPECT_EQ(game.match.slots.slot[4].step, 0);
    ASSERT_TRUE(keyWaiting());
    EXPECT_EQ(nextKey(), '7');
}

TEST_F(MatchTest, KeyInPassOneMovesFromPassTwo) {
    // "c" read in pass 1 lands its kick in pass 7. Escape read by pass 6's second poll
    // ends the match before the hit, by pass 7's just after it.
    const struct {
        uint32_t escapeRetrace;
        int16_t health2;
    } cases[] = {{7, 200}, {8, 190}};
    for (const auto& c : cases) {
        prepareHeadlessMatch(false, false, 50, 1);
        scheduleKeysAtRetrace(1, "c");
        scheduleKeysAtRetrace(c.escapeRetrace, "\x1b");
        runPreparedMatch();
        EXPECT_EQ(game.match.robot2.health, c.health2) << c.escapeRetrace;
        EXPECT_EQ(retraceCount(), c.escapeRetrace + 100);
    }
}

TEST_F(MatchTest, HelpDuringAKickLeavesTheMatchRunning) {
    // "h" read in pass 2, with the kick of pass 1 under way; the two help screens take
    // the next two keys and the kick still lands in pass 7.
    scheduleKeysAtRetrace(1, "c");
    scheduleKeysAtRetrace(3, "h  ");
    scheduleKeysAtRetrace(8, "\x1b");
    runPreparedMatch();
    EXPECT_EQ(game.match.robot2.health, 190);
    EXPECT_EQ(retraceCount(), 108u);
    EXPECT_FALSE(keyWaiting());
}

TEST_F(MatchTest, EscapeInTheWinningPassStillShowsTheWinner) {
    game.robot2.health = 10;
    scheduleKeysAtRetrace(1, "c");
    scheduleKeysAtRetrace(8, "\x1b");  // read by pass 7's second poll, after the hit
    FrameRecorder recorder;
    runPreparedMatch();
    EXPECT_EQ(game.match.winnerText, "Blue Won");
    EXPECT_EQ(retraceCount(), 1u + 7 + 1 + 100);
    EXPECT_EQ(heldFrames(recorder.frames()).size(), 1u);
}

TEST_F(MatchTest, AWinIsShownHeldAndEndsTheMatch) {
    // Robot 2 at 10 takes a kick (pass 7) and a punch queued in pass 3 (lands in pass 7).
    game.robot2.health = 10;
    scheduleKeysAtRetrace(1, "c");
    scheduleKeysAtRetrace(4, "e");
    FrameRecorder recorder;
    runPreparedMatch();
    std::vector<ShownFrame> frames = recorder.frames();
    EXPECT_EQ(game.match.robot2.health, -10);
    EXPECT_EQ(game.match.robot1.health, 200);
    EXPECT_EQ(game.match.winnerText, "Blue Won");
    EXPECT_EQ(retraceCount(), 1u + 7 + 1 + 100);
    EXPECT_EQ(heldFrames(frames).size(), 1u);
}

TEST_F(MatchTest, BothFallingShowsRobotTwosBannerFirst) {
    game.robot1.health = 10;
    game.robot2.health = 10;
    game.robot1.name = std::string(30, 'L');  // its banner is drawn small
    game.robot2.name = "S";                   // its banner is drawn large
    scheduleKeysAtRetrace(1, "c1");           // both low kicks land in pass 7
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "match_test_banners";
    std::filesystem::create_directories(dir);
    for (uint32_t n = 1; n <= 20; ++n) capturePngAtFrame(n, (dir / (std::to_string(n) + ".png")).string());
    FrameRecorder recorder;
    runPreparedMatch();
    std::vector<uint32_t> held = heldFrames(recorder.frames());
    EXPECT_EQ(game.match.robot1.health, 0);
    EXPECT_EQ(game.match.robot2.health, 0);
    EXPECT_EQ(game.match.winnerText, std::string(30, 'L') + " Won");
    EXPECT_EQ(retraceCount(), 1u + 7 + 2 + 100);
    ASSERT_EQ(held.size(), 2u);
    ASSERT_LE(held[1], 20u);
    long red1 = countColourInPng((dir / (std::to_string(held[0]) + ".png")).string(), 4);
    long red2 = countColourInPng((dir / (std::to_string(held[1]) + ".png")).string(), 4);
    ASSERT_GT(red2, 0);
    EXPECT_GT(red1, 3 * red2) << "robot 2's large banner should come first";
    std::filesystem::remove_all(dir);
}

TEST_F(MatchTest, EndAnimationZoomsAwayUncountedAndSpins) {
    const Point3 axisBefore = game.camera.orbitAxis.axisFrom;
    game.camera.zoomLevel = 3;
    scheduleKeysAtRetrace(1, "\x1b");
    runPreparedMatch();
    EXPECT_EQ(retraceCount(), 102u);
    // The sum of (-100 i) div 6 for i = 1..100, and the level untouched.
    EXPECT_DOUBLE_EQ(game.match.camera.orbitAxis.axisFrom.z, axisBefore.z - 84133);
    EXPECT_DOUBLE_EQ(game.match.camera.orbitAxis.axisFrom.x, axisBefore.x);
    EXPECT_EQ(game.match.camera.zoomLevel, 3);
}

TEST_F(MatchTest, EndAnimationMovesTheFrozenRobotsByZoomThenOrbit) {
    // The same moves made by hand on copies of the prepared scene.
    Robot r1 = game.robot1, r2 = game.robot2;
    ArenaFloor floor = game.floor;
    Camera camera = game.camera;
    const int16_t firstAmounts[] = {-16, -33, -50, -66, -83, -100};
    for (int i = 1; i <= 100; ++i) {
        int16_t amount = i <= 6 ? firstAmounts[i - 1] : static_cast<int16_t>(-100 * i / 6);
        zoomScene(r1, r2, floor, camera, amount, false);
        orbitScene(r1, r2, floor, camera);
    }
    scheduleKeysAtRetrace(1, "\x1b");
    runPreparedMatch();
    expectSameRobot(game.match.robot1, r1);
    expectSameRobot(game.match.robot2, r2);
    for (int c = 1; c <= 4; ++c) EXPECT_TRUE(samePoint(game.match.floor.corners[c], floor.corners[c]));
}

TEST_F(MatchTest, CallersRecordsAreLeftUnchanged) {
    const Robot robot1 = game.robot1, robot2 = game.robot2;
    const ArenaFloor floor = game.floor;
    const Starfield stars = game.stars;
    scheduleKeysAtRetrace(1, "ce");
    scheduleKeysAtRetrace(3, "+*");
    scheduleKeysAtRetrace(12, "z7");
    scheduleKeysAtRetrace(30, "\x1b");
    runPreparedMatch();
    EXPECT_LT(game.match.robot2.health, 200);  // the match did change its own copies
    expectSameRobot(game.robot1, robot1);
    expectSameRobot(game.robot2, robot2);
    for (int c = 1; c <= 4; ++c) EXPECT_TRUE(samePoint(game.floor.corners[c], floor.corners[c]));
    for (int s = 1; s <= starCount; ++s) EXPECT_TRUE(samePoint(game.stars.stars[s], stars.stars[s]));
}

TEST_F(MatchTest, TwoMatchesInARowStartFromTheSameScene) {
    const Robot robot1 = game.robot1, robot2 = game.robot2;
    const ArenaFloor floor = game.floor;
    const OrbitAxis axis = game.camera.orbitAxis;
    // Robot 1 walks away, the camera zooms and turns, then Escape mid-walk.
    scheduleKeysAtRetrace(1, "z+");
    scheduleKeysAtRetrace(3, "*-");
    scheduleKeysAtRetrace(6, "\x1b");
    runPreparedMatch();
    EXPECT_EQ(game.match.robotGap, 1);
    EXPECT_EQ(game.match.camera.zoomLevel, 5);  // one zoom in, one out
    prepareMatch(clockSeed());
    EXPECT_EQ(game.camera.zoomLevel, 5);
    resetMatch(game.match, game.robot1, game.robot2, game.floor, game.stars, game.camera, game.random, game.gameSpeed);
    EXPECT_EQ(game.match.robotGap, 0);
    expectSameRobot(game.robot1, robot1);
    expectSameRobot(game.robot2, robot2);
    for (int c = 1; c <= 4; ++c) EXPECT_TRUE(samePoint(game.floor.corners[c], floor.corners[c]));
    EXPECT_TRUE(samePoint(game.camera.orbitAxis.axisFrom, axis.axisFrom));
    EXPECT_TRUE(samePoint(game.camera.orbitAxis.axisTo, axis.axisTo));
}

TEST_F(MatchTest, FrameLoopAllocatesNothing) {
    // Two matches with the same keys that differ only in length: any allocation made per
    // frame would make their counts differ.
    // The same holds while the match is recorded, a line a frame.
    const std::string path = (std::filesystem::temp_directory_path() / "match_test_alloc.rep").string();
    for (bool recorded : {false, true}) {
        auto allocationsOfMatch = [&](uint32_t escapeRetrace) {
            prepareHeadlessMatch(false, false, 50, 1);
            scheduleKeysAtRetrace(1, "ce");
            scheduleKeysAtRetrace(3, "+*");
            scheduleKeysAtRetrace(16, "z1");
            scheduleKeysAtRetrace(escapeRetrace, "\x1b");
            ReplayRecorder recorder;
            if (recorded) {
                EXPECT_EQ(openReplayRecorder(recorder, path, true), "");
            }
            long before = allocationCount.load();
            runMatch(recorded ? &recorder : nullptr);
            long made = allocationCount.load() - before;
            EXPECT_EQ(closeReplayRecorder(recorder), "");
            return made;
        };
        long shortMatch = allocationsOfMatch(40);
        long longMatch = allocationsOfMatch(140);
        EXPECT_EQ(shortMatch, longMatch) << (recorded ? "recorded" : "not recorded");
        EXPECT_EQ(retraceCount(), 240u);
    }
    std::filesystem::remove(path);
}

} // namespace
