// The frame step: the same keys give the same match with and without drawing, equal
// states hash alike, and every field of the state takes part in its hash.

#include "match/step.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "frontend/controls.h"
#include "platform/headless/headless.h"
#include "platform/timer.h"
#include "shell/startup.h"
#include "tests/support/match_support.h"

namespace {

PollRead key(uint8_t k) { return PollRead{true, k, {0, 0}}; }

// The keys of a short match: camera keys, help in either poll, walks and pad keys of
// robot 1, an extended key split across the polls, then Escape at frame 150 unless a
// knockout comes first.
FrameInput inputOfFrame(uint32_t frame) {
    FrameInput in{};
    switch (frame) {
    case 2: in.polls[0] = key(keyZoomIn); break;
    case 4: in.polls[1] = PollRead{true, keyHelp, {' ', 'q'}}; break;
    case 6: in.polls[0] = key(keyOrbit); in.polls[1] = key('c'); break;
    case 9: in.polls[0] = PollRead{true, keyHelp, {0, 0x48}}; break;
    case 12: in.polls[0] = key(keyExtendedPrefix); in.polls[1] = key(0x50); break;
    case 20: in.polls[0] = key('e'); in.polls[1] = key(keyZoomOut); break;
    case 150: in.polls[1] = key(keyEscape); break;
    default: break;
    }
    return in;
}

// Plays a prepared match to its end from inputOfFrame; returns the hash after each step.
std::vector<uint64_t> play(FramePages* pages) {
    MatchState state;
    resetMatch(state, game.robot1, game.robot2, game.floor, game.stars, game.camera, game.random, game.gameSpeed);
    openMatch(state, pages);
    std::vector<uint64_t> hashes{hashMatchState(state)};
    while (state.phase != MatchPhase::over && hashes.size() < 2000) {
        stepFrame(state, inputOfFrame(state.frame + 1), pages);
        hashes.push_back(hashMatchState(state));
    }
    EXPECT_EQ(state.phase, MatchPhase::over);
    EXPECT_EQ(state.endFrame, endAnimationFrames);
    return hashes;
}

TEST(FrameStep, TheSameKeysGiveTheSameMatchWithAndWithoutDrawing) {
    for (bool computer : {false, true}) {
        prepareHeadlessMatch(computer, computer, 1, 1);
        FramePages pages{};
        const uint32_t shownBefore = shownFrameCount();
        const std::vector<uint64_t> drawn = play(&pages);
        EXPECT_GT(shownFrameCount(), shownBefore + 100);

        prepareHeadlessMatch(computer, computer, 1, 1);
        const uint32_t quietBefore = shownFrameCount();
        const uint64_t timeBefore = virtualMicros();
        const std::vector<uint64_t> stepped = play(nullptr);
        EXPECT_EQ(shownFrameCount(), quietBefore) << "nothing is shown without pages";
        EXPECT_EQ(virtualMicros(), timeBefore) << "nor waited for";
        EXPECT_EQ(drawn, stepped) << (computer ? "computer match" : "keyboard match");
        // Every frame changes the state (the stars move at least).
        for (size_t i = 1; i < stepped.size(); ++i) EXPECT_NE(stepped[i], stepped[i - 1]) << i;
    }
}

TEST(FrameStep, AKnockoutEndsPlayAndTheAnimationFollows) {
    prepareHeadlessMatch(false, false, 50, 1);
    MatchState state;
    resetMatch(state, game.robot1, game.robot2, game.floor, game.stars, game.camera, game.random, game.gameSpeed);
    state.robot1.health = 10;
    state.robot2.health = 10;
    openMatch(state, nullptr);
    // Both robots kick low in frame 1; both kicks land in frame 7.
    FrameInput kicks{};
    kicks.polls[0] = key('c');
    kicks.polls[1] = key('1');
    stepFrame(state, kicks, nullptr);
    for (int f = 2; f <= 7; ++f) stepFrame(state, FrameInput{}, nullptr);
    EXPECT_EQ(state.frame, 7u);
    EXPECT_EQ(state.phase, MatchPhase::ending);
    EXPECT_EQ(state.winnerText, "Blue Won"); // robot 2's banner first, robot 1's last
    const MatchState atEnd = state;
    // Keys no longer count: the closing animation is the same whatever they say.
    MatchState other = state;
    FrameInput escape{};
    escape.polls[0] = key(keyEscape);
    for (int f = 1; f <= endAnimationFrames; ++f) {
        stepFrame(state, FrameInput{}, nullptr);
        stepFrame(other, escape, nullptr);
    }
    EXPECT_EQ(state.phase, MatchPhase::over);
    EXPECT_EQ(hashMatchState(state), hashMatchState(other));
    EXPECT_NE(hashMatchState(state), hashMatchState(atEnd));
    // Stepping an ended match changes nothing.
    const uint64_t over = hashMatchState(state);
    stepFrame(state, kicks, nullptr);
    EXPECT_EQ(hashMatchState(state), over);
}

TEST(StateHash, EqualStatesHashAlikeAndEveryFieldCounts) {
    prepareHeadlessMatch(true, false, 20, 3);
    MatchState base;
    resetMatch(base, game.robot1, game.robot2, game.floor, game.stars, game.camera, game.random, game.gameSpeed);
    const MatchState copy = base;
    EXPECT_EQ(hashMatchState(copy), hashMatchState(base));
    EXPECT_TRUE(sameMatchState(copy, base));

    const std::vector<std::pair<const char*, std::function<void(MatchState&)>>> changes = {
        {"robot 1 corner", [](MatchState& s) { s.robot1.parts[5].corners[3].y += 1e-9; }},
        {"robot 2 joint", [](MatchState& s) { s.robot2.joints[8].axisTo.z += 1; }},
        {"face colour", [](MatchState& s) { s.robot1.faceColours[2] = 9; }},
        {"face corner", [](MatchState& s) { s.robot2.faceCorners[1][1] = 7; }},
        {"guard", [](MatchState& s) { s.robot2.guard = 3; }},
        {"saved guard", [](MatchState& s) { s.robot1.savedGuard = 1; }},
        {"health", [](MatchState& s) { s.robot1.health = 190; }},
        {"name", [](MatchState& s) { s.robot2.name = "Golf"; }},
        {"computer flag", [](MatchState& s) { s.robot2.computerPlayed = true; }},
        {"retreats", [](MatchState& s) { s.robot1.retreatCount = 2; }},
        {"computer speed", [](MatchState& s) { s.robot1.computerSpeed = 30; }},
        {"hit flash", [](MatchState& s) { s.robot2.hitFlash = 1; }},
        {"floor", [](MatchState& s) { s.floor.corners[4].x += 1; }},
        {"star", [](MatchState& s) { s.stars.stars[150].z += 25; }},
        {"slot", [](MatchState& s) { s.slots.slot[robot2ArmsSlot].step = 1; }},
        {"slot duration", [](MatchState& s) { s.slots.slot[robot1LegsSlot].duration = 77; }},
        {"orbit axis", [](MatchState& s) { s.camera.orbitAxis.axisFrom.x += 1; }},
        {"zoom level", [](MatchState& s) { s.camera.zoomLevel = 6; }},
        {"random", [](MatchState& s) { s.random.state ^= 1; }},
        {"robot gap", [](MatchState& s) { s.robotGap = 1; }},
        {"game speed", [](MatchState& s) { s.gameSpeed = 4; }},
        {"frame", [](MatchState& s) { s.frame = 1; }},
        {"end frame", [](MatchState& s) { s.endFrame = 1; }},
        {"phase", [](MatchState& s) { s.phase = MatchPhase::ending; }},
        {"last key", [](MatchState& s) { s.lastKey = 'x'; }},
        {"winner", [](MatchState& s) { s.winnerText = "Gold Won"; }},
    };
    for (const auto& [what, change] : changes) {
        MatchState changed = base;
        change(changed);
        EXPECT_NE(hashMatchState(changed), hashMatchState(base)) << what;
        EXPECT_FALSE(sameMatchState(changed, base)) << what;
        EXPECT_FALSE(sameMatchState(base, changed)) << what;
    }
}

TEST(StateHash, TheComparisonAndTheHashCountTheSameBytes) {
    prepareHeadlessMatch(true, false, 20, 3);
    MatchState base;
    resetMatch(base, game.robot1, game.robot2, game.floor, game.stars, game.camera, game.random, game.gameSpeed);
    const uint64_t baseHash = hashMatchState(base);
    // Each byte of the record changed alone: a field's byte changes both the comparison and
    // the hash, a byte between fields (alignment) neither.
    static MatchState changed;
    std::size_t between = 0;
    for (std::size_t i = 0; i < sizeof(MatchState); ++i) {
        std::memcpy(static_cast<void*>(&changed), &base, sizeof base);
        reinterpret_cast<unsigned char*>(&changed)[i] ^= 0xFF;
        const bool same = sameMatchState(changed, base);
        ASSERT_EQ(same, hashMatchState(changed) == baseHash) << "byte " << i;
        if (same) ++between;
    }
    // The record has gaps between fields (so the case above was met), and only a few.
    EXPECT_GT(between, 0u);
    EXPECT_LT(between, 64u);
}

TEST(StateHash, ANameIsHashedByItsCharactersAlone) {
    // A long name cut short again leaves no trace of its tail.
    prepareHeadlessMatch(false, false, 50, 1);
    MatchState a, b;
    resetMatch(a, game.robot1, game.robot2, game.floor, game.stars, game.camera, game.random, game.gameSpeed);
    b = a;
    b.robot1.name = std::string(200, 'x');
    b.robot1.name = a.robot1.name.view();
    EXPECT_EQ(hashMatchState(a), hashMatchState(b));
}

} // namespace
