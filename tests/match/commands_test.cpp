// Action slots, the keys of a match and the computer's picks.

#include "match/commands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/headless/headless.h"
#include "platform/random.h"
#include "platform/screen.h"
#include "render/camera.h"
#include "render/scene.h"
#include "match/step.h"
#include "shell/match.h"
#include "shell/startup.h"
#include "tests/support/match_support.h"

namespace {

bool sameSlots(const ActionSlots& a, const ActionSlots& b) {
    for (int i = 1; i <= 4; ++i) {
        const ActionSlot &x = a.slot[i], &y = b.slot[i];
        if (x.kind != y.kind || x.step != y.step || x.argument != y.argument || x.duration != y.duration ||
            x.stepsPerFrame != y.stepsPerFrame)
            return false;
    }
    return true;
}

bool sameGeometry(const Robot& a, const Robot& b) {
    for (int p = 1; p <= partCount; ++p)
        for (int c = 1; c <= 8; ++c)
            if (!samePoint(a.parts[p].corners[c], b.parts[p].corners[c])) return false;
    for (int j = 1; j <= jointCount; ++j)
        if (!samePoint(a.joints[j].axisFrom, b.joints[j].axisFrom) || !samePoint(a.joints[j].axisTo, b.joints[j].axisTo))
            return false;
    return true;
}

// The expected content of a queued slot; durationAdd is added to the game speed.
struct Expected {
    int slot;
    int16_t kind;
    int16_t argument;
    int16_t durationAdd;
    int16_t stepsPerFrame;
};

void expectOnlySlot(int16_t gameSpeed, const ActionSlots& slots, const Expected& e, const std::string& what) {
    for (int i = 1; i <= 4; ++i) {
        const ActionSlot& s = slots.slot[i];
        if (i != e.slot) {
            EXPECT_EQ(s.step, 0) << what << ": slot " << i << " should be free";
            continue;
        }
        EXPECT_EQ(s.step, 1) << what;
        EXPECT_EQ(s.kind, e.kind) << what;
        EXPECT_EQ(s.argument, e.argument) << what;
        EXPECT_EQ(s.duration, gameSpeed + e.durationAdd) << what;
        EXPECT_EQ(s.stepsPerFrame, e.stepsPerFrame) << what;
    }
}

// A prepared match on the headless twin, with free slots filled with junk in the
// fields that clearSlots must leave alone.
class CommandsTest : public ::testing::Test {
protected:
    MatchState state{};
    FramePages pages{};
    Robot& robot1 = state.robot1;
    Robot& robot2 = state.robot2;
    ArenaFloor& floor = state.floor;
    ActionSlots& slots = state.slots;

    void SetUp() override { prepare(false, false); }

    void prepare(bool computer1, bool computer2) {
        prepareHeadlessMatch(computer1, computer2, 50, 1);
        resetMatch(state, game.robot1, game.robot2, game.floor, game.stars, game.camera, game.random, game.gameSpeed);
        for (int i = 0; i <= 4; ++i) slots.slot[i] = ActionSlot{9, 0, 9, 9, 9};
    }

    // One poll of a frame: reads at most one waiting key and acts on it; returns it, or 0
    // when none was waiting.
    uint8_t handleKey() {
        const PollRead poll = pollKeyboard();
        applyPoll(state, poll, &pages);
        return poll.keyRead ? poll.key : 0;
    }

    // Types a key and handles it.
    uint8_t press(const std::string& key) {
        scheduleKeys(virtualMicros(), key);
        return handleKey();
    }
};

TEST_F(CommandsTest, ClearSlotsFreesAllFourAndKeepsTheirFields) {
    for (int i = 1; i <= 4; ++i) slots.slot[i] = ActionSlot{int16_t(i), int16_t(5 + i), 3, 4, 2};
    clearSlots(slots);
    for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(slots.slot[i].step, 0);
        EXPECT_EQ(slots.slot[i].kind, i);
        EXPECT_EQ(slots.slot[i].argument, 3);
        EXPECT_EQ(slots.slot[i].duration, 4);
        EXPECT_EQ(slots.slot[i].stepsPerFrame, 2);
    }
}

TEST_F(CommandsTest, QueueActionFillsOnlyAFreeSlotInRange) {
    clearSlots(slots);
    queueAction(slots, 3, 1, 10, 5, 2);
    EXPECT_EQ(slots.slot[3].kind, 1);
    EXPECT_EQ(slots.slot[3].step, 1);
    EXPECT_EQ(slots.slot[3].argument, 10);
    EXPECT_EQ(slots.slot[3].duration, 5);
    EXPECT_EQ(slots.slot[3].stepsPerFrame, 2);

    // Busy: the request is lost, the running action untouched.
    slots.slot[3].step = 7;
    ActionSlots before = slots;
    queueAction(slots, 3, 3, -1, 9, 1);
    EXPECT_TRUE(sameSlots(slots, before));

    // Out of range: nothing anywhere, element 0 included.
    ActionSlot zeroBefore = slots.slot[0];
    for (int bad : {0, 5, -1, 100}) {
        queueAction(slots, bad, 2, 8, 6, 2);
        EXPECT_TRUE(sameSlots(slots, before)) << bad;
        EXPECT_EQ(std::memcmp(&slots.slot[0], &zeroBefore, sizeof(ActionSlot)), 0) << bad;
    }
}

TEST_F(CommandsTest, NoKeyWaitingReturnsZeroAndChangesNothing) {
    clearSlots(slots);
    ActionSlots before = slots;
    EXPECT_EQ(handleKey(), 0);
    EXPECT_TRUE(sameSlots(slots, before));
    EXPECT_TRUE(sameGeometry(robot1, game.robot1));
    EXPECT_TRUE(sameGeometry(robot2, game.robot2));
    EXPECT_EQ(state.camera.zoomLevel, 5);
}

TEST_F(CommandsTest, EveryActionKeyQueuesItsRowOfThePad) {
    const struct {
        const char* key;
        Expected e;
    } cases[] = {
        {"e", {2, 0, 4, 3, 1}},  {"d", {1, 2, 8, 4, 2}},  {"c", {1, 1, 8, 3, 2}},
        {"r", {2, 1, 0, 1, 1}},  {"f", {2, 2, 0, 1, 1}},  {"v", {2, 3, 0, 1, 1}},
        {"t", {2, 0, 6, 3, 1}},  {"g", {1, 2, 10, 4, 2}}, {"b", {1, 1, 10, 3, 2}},
        {"7", {4, 0, 4, 3, 1}},  {"4", {3, 2, 8, 4, 2}},  {"1", {3, 1, 8, 3, 2}},
        {"8", {4, 1, 0, 1, 1}},  {"5", {4, 2, 0, 1, 1}},  {"2", {4, 3, 0, 1, 1}},
        {"9", {4, 0, 6, 3, 1}},  {"6", {3, 2, 10, 4, 2}}, {"3", {3, 1, 10, 3, 2}},
        {"z", {1, 3, -1, 2, 1}}, {"x", {1, 3, 1, 2, 1}},  {".", {3, 3, -1, 2, 1}},
        {"0", {3, 3, 1, 2, 1}},
    };
    for (int16_t speed : {1, 7, 90}) {
        state.gameSpeed = speed;
        for (const auto& c : cases) {
            clearSlots(slots);
            EXPECT_EQ(press(c.key), static_cast<uint8_t>(c.key[0]));
            expectOnlySlot(state.gameSpeed, slots, c.e, std::string("key ") + c.key + " speed " + std::to_string(speed));
        }
    }
}

TEST_F(CommandsTest, KeysWithoutMeaningAreReturnedWithoutEffect) {
    for (const char* key : {"E", "C", "Z", "X", "H", "q", " ", "\x1b", "/", "a"}) {
        clearSlots(slots);
        ActionSlots before = slots;
        EXPECT_EQ(press(key), static_cast<uint8_t>(key[0])) << key;
        EXPECT_TRUE(sameSlots(slots, before)) << key;
        EXPECT_TRUE(sameGeometry(robot1, game.robot1)) << key;
        EXPECT_EQ(state.camera.zoomLevel, 5) << key;
    }
    // An extended key: 0 and the scan code, each read by its own poll, neither acting.
    scheduleKeys(virtualMicros(), std::string("\0\x48", 2));
    clearSlots(slots);
    EXPECT_EQ(handleKey(), 0);
    EXPECT_EQ(handleKey(), 0x48);
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(slots.slot[i].step, 0);
}

TEST_F(CommandsTest, ComputerPlayedRobotsIgnoreTheirKeysAndWalkingStops) {
    // For each combination of computer players: which of robot 1's pad, robot 1's walk,
    // robot 2's pad and robot 2's walk keys still act.
    const struct {
        bool computer1, computer2;
        bool pad1, walk1, pad2, walk2;
    } cases[] = {
        {false, false, true, true, true, true},
        {false, true, true, false, false, false},
        {true, false, false, false, true, false},
        {true, true, false, false, false, false},
    };
    const struct {
        const char* key;
        int group;  // 0 pad 1, 1 walk 1, 2 pad 2, 3 walk 2
        int slot;
    } keys[] = {{"e", 0, 2}, {"c", 0, 1}, {"z", 1, 1}, {"x", 1, 1},
                {"7", 2, 4}, {"3", 2, 3}, {".", 3, 3}, {"0", 3, 3}};
    state.robotGap = 1;  // so a forward walk would be accepted
    for (const auto& c : cases) {
        robot1.computerPlayed = c.computer1;
        robot2.computerPlayed = c.computer2;
        bool acts[4] = {c.pad1, c.walk1, c.pad2, c.walk2};
        for (const auto& k : keys) {
            clearSlots(slots);
            press(k.key);
            EXPECT_EQ(slots.slot[k.slot].step != 0, acts[k.group])
                << "key " << k.key << " computer " << c.computer1 << c.computer2;
        }
    }
}

TEST_F(CommandsTest, CameraKeysWorkWhateverTheComputerPlays) {
    robot1.computerPlayed = true;
    robot2.computerPlayed = true;
    const double z = robot1.parts[2].corners[1].z;
    const double floorZ = floor.corners[1].z;

    EXPECT_EQ(press("+"), '+');
    EXPECT_EQ(state.camera.zoomLevel, 6);
    EXPECT_DOUBLE_EQ(robot1.parts[2].corners[1].z, z + 100);
    EXPECT_DOUBLE_EQ(floor.corners[1].z, floorZ + 100);
    EXPECT_EQ(press("-"), '-');
    EXPECT_EQ(press("-"), '-');
    EXPECT_EQ(state.camera.zoomLevel, 4);
    EXPECT_DOUBLE_EQ(robot1.parts[2].corners[1].z, z - 100);

    // "*" turns this match's robots and floor, exactly as one orbit of the same records.
    Robot expected1 = robot1, expected2 = robot2;
    ArenaFloor expectedFloor = floor;
    orbitScene(expected1, expected2, expectedFloor, state.camera);
    EXPECT_EQ(press("*"), '*');
    EXPECT_TRUE(sameGeometry(robot1, expected1));
    EXPECT_TRUE(sameGeometry(robot2, expected2));
    EXPECT_FALSE(sameGeometry(robot1, game.robot1));
    for (int c = 1; c <= 4; ++c) EXPECT_TRUE(samePoint(floor.corners[c], expectedFloor.corners[c]));
}

TEST_F(CommandsTest, HelpKeyReturnsToTheMatchOnAFreshPageZero) {
    clearSlots(slots);
    queueAction(slots, 1, 1, 8, 4, 2);
    queueAction(slots, 4, 0, 6, 4, 1);
    slots.slot[1].step = 5;
    ActionSlots before = slots;
    pages.drawPage = 1;
    drawOnPage(1);
    showPage(1);
    // "h", then one key for each help screen; the "r" after them stays for the next poll.
    scheduleKeys(virtualMicros(), "h  r");
    EXPECT_EQ(handleKey(), 'h');
    EXPECT_TRUE(sameSlots(slots, before));
    EXPECT_EQ(pages.drawPage, 0);
    EXPECT_EQ(screen.activePage, 0);
    EXPECT_EQ(screen.visiblePage, 0);
    // Page 0 is black again, ready for the next frame.
    bool black = true;
    for (int y = 0; y < screenHeight && black; ++y)
        for (int x = 0; x < screenWidth; ++x)
            if (screen.pages[0][y][x] != 0) {
                black = false;
                break;
            }
    EXPECT_TRUE(black);
    EXPECT_EQ(handleKey(), 'r');
}

// The pad place queued by the computer for digit v of the digit pad.
Expected computerPick(int robot, int v) {
    const Expected forDigit[10] = {
        {0, 0, 0, 0, 0},  // 0: nothing
        {1, 1, 8, 3, 2},  // 1: low kick, first leg
        {2, 3, 0, 1, 1},  // 2: guard low
        {1, 1, 10, 3, 2}, // 3: low kick, second leg
        {1, 2, 8, 4, 2},  // 4: middle kick, first leg
        {2, 2, 0, 1, 1},  // 5: guard middle
        {1, 2, 10, 4, 2}, // 6: middle kick, second leg
        {2, 0, 4, 3, 1},  // 7: punch, first arm
        {2, 1, 0, 1, 1},  // 8: guard high
        {2, 0, 6, 3, 1},  // 9: punch, second arm
    };
    Expected e = forDigit[v];
    if (robot == 2 && e.slot != 0) e.slot += 2;
    return e;
}

TEST_F(CommandsTest, ComputerPicksTheActionOfTheDigitDrawn) {
    state.gameSpeed = 4;
    for (int robot : {1, 2}) {
        robot1.computerPlayed = robot == 1;
        robot2.computerPlayed = robot == 2;
        Robot& playing = robot == 1 ? robot1 : robot2;
        playing.computerSpeed = 12;  // digits 0..11: both idle ranges show up
        bool seen[12] = {};
        for (uint32_t seed = 1; seed < 2000; ++seed) {
            RandomGenerator drawn{};
            seedRandom(drawn, seed);
            int v = randomInt(drawn, 12);
            seen[v] = true;
            seedRandom(state.random, seed);
            clearSlots(slots);
            chooseComputerActions(state);
            std::string what = "robot " + std::to_string(robot) + " v " + std::to_string(v);
            if (v >= 1 && v <= 9) {
                expectOnlySlot(state.gameSpeed, slots, computerPick(robot, v), what);
            } else {
                for (int i = 1; i <= 4; ++i) EXPECT_EQ(slots.slot[i].step, 0) << what;
            }
        }
        for (int v = 0; v < 12; ++v) EXPECT_TRUE(seen[v]) << v;
    }
}

TEST_F(CommandsTest, ComputerTriesAnActionAsOftenAsItsSpeedSays) {
    // Setting s gives computerSpeed s + 9 and an action in 9 of s + 9 frames.
    const struct {
        int16_t setting;
        double expected;
    } cases[] = {{1, 0.9}, {50, 9.0 / 59.0}, {100, 9.0 / 109.0}};
    const int trials = 20000;
    for (const auto& c : cases) {
        seedRandom(state.random, 4242);
        for (Robot* r : {&robot1, &robot2}) {
            r->computerPlayed = true;
            r->computerSpeed = static_cast<int16_t>(c.setting + 9);
        }
        int tries1 = 0, tries2 = 0;
        for (int t = 0; t < trials; ++t) {
            clearSlots(slots);
            chooseComputerActions(state);
            if (slots.slot[1].step || slots.slot[2].step) ++tries1;
            if (slots.slot[3].step || slots.slot[4].step) ++tries2;
        }
        EXPECT_NEAR(tries1 / double(trials), c.expected, 0.015) << "setting " << c.setting;
        EXPECT_NEAR(tries2 / double(trials), c.expected, 0.015) << "setting " << c.setting;
    }
}

TEST_F(CommandsTest, OnlyComputerPlayedRobotsChooseAndBusySlotsDropThePick) {
    robot1.computerPlayed = false;
    robot2.computerPlayed = true;
    robot2.computerSpeed = 10;
    seedRandom(state.random, 7);
    int queued = 0;
    for (int t = 0; t < 200; ++t) {
        clearSlots(slots);
        chooseComputerActions(state);
        EXPECT_EQ(slots.slot[1].step, 0);
        EXPECT_EQ(slots.slot[2].step, 0);
        queued += slots.slot[3].step != 0 || slots.slot[4].step != 0;
    }
    EXPECT_GT(queued, 150);

    // Both of robot 2's slots busy: no pick changes them.
    slots.slot[3] = ActionSlot{1, 5, 8, 4, 2};
    slots.slot[4] = ActionSlot{0, 3, 4, 4, 1};
    ActionSlots before = slots;
    for (int t = 0; t < 100; ++t) chooseComputerActions(state);
    EXPECT_TRUE(sameSlots(slots, before));
}

} // namespace
