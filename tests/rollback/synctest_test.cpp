// The sync test: every frame played again from the state some frames back must give the
// same state hashes. On the headless player it passes twenty computer matches; a fault
// planted outside the match state (a test build of the player) is found at its frame;
// and the check itself names the first frame that differs at any depth.

#include "rollback/rollback.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "match/step.h"
#include "shell/startup.h"
#include "tests/support/match_support.h"
#include "tests/support/tool_run.h"

namespace fs = std::filesystem;

namespace {

fs::path here() { return fs::path(ROBODUEL_TESTS_DIR) / "rollback"; }

std::string quoted(const fs::path& path) { return shellQuoted(path); }

const fs::path computerMatches = here() / "twenty_computer_matches.script";
const fs::path knockoutReplay = here().parent_path() / "replay" / "data" / "double_knockout.rep";

TEST(SyncTestTool, TwentyComputerMatchesPlayTheSameWhenPlayedAgain) {
    ScratchFolder scratch;
    const ToolResult run = runHeadlessTool(scratch, quoted(computerMatches) + " --log /dev/null --synctest 8");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("sync test: 20 matches, "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(" frames played again, no difference"), std::string::npos) << run.err;
}

TEST(SyncTestTool, AValueOutsideTheStateIsFoundAtItsFrame) {
    ScratchFolder scratch;
    // Played plainly, the planted fault goes unnoticed.
    ToolResult run = runProgramBeside(scratch, "roboduel-headless-planted", quoted(computerMatches) + " --log /dev/null");
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string found = "sync test: frame 77 of match 1 differs when played again\n";
    for (const char* depth : {"1", "8", "30"}) {
        run = runProgramBeside(scratch, "roboduel-headless-planted",
                               quoted(computerMatches) + " --log /dev/null --synctest " + depth);
        EXPECT_EQ(run.status, syncTestFailedStatus) << depth;
        EXPECT_NE(run.err.find(found), std::string::npos) << depth << ": " << run.err;
    }
    // A replay under the sync test finds it too, before the next stored hash would.
    run = runProgramBeside(scratch, "roboduel-headless-planted",
                           "--replay " + quoted(knockoutReplay) + " --verify --synctest 8");
    EXPECT_EQ(run.status, syncTestFailedStatus);
    EXPECT_NE(run.err.find(found), std::string::npos) << run.err;
    // The real player passes the same replay, drawn or only stepped.
    for (const char* how : {" --verify", " --log /dev/null"}) {
        run = runHeadlessTool(scratch, "--replay " + quoted(knockoutReplay) + how + " --synctest 8");
        EXPECT_EQ(run.status, 0) << how << ": " << run.err;
        EXPECT_NE(run.err.find("sync test: 1 match, "), std::string::npos) << run.err;
    }
}

TEST(SyncTestTool, TheDepthMustBeOneToThirty) {
    ScratchFolder scratch;
    for (const char* depth : {"0", "31", "x", "-1"}) {
        const ToolResult run = runHeadlessTool(scratch, quoted(computerMatches) + " --synctest=" + std::string(depth));
        EXPECT_EQ(run.status, 2) << depth;
        EXPECT_NE(run.err.find("--synctest needs a whole number from 1 to 30"), std::string::npos) << run.err;
    }
}

SyncTest syncTest;

// A match played live with a fault at one frame: its state changed by something the
// match does not hold. The check must name that frame whatever its depth, and nothing
// when there is no fault.
TEST(SyncTestCheck, NamesTheFirstFrameThatDiffers) {
    prepareHeadlessMatch(true, true, 1, 1);
    MatchState start;
    resetMatch(start, game.robot1, game.robot2, game.floor, game.stars, game.camera, game.random, game.gameSpeed);
    openMatch(start, nullptr);
    FrameInput escape{};
    escape.polls[0] = PollRead{true, 27, {0, 0}};
    struct Case {
        uint32_t depth;
        uint32_t faultFrame; // 0: none
    };
    for (const Case c : {Case{1, 0}, Case{8, 0}, Case{30, 0}, Case{1, 1}, Case{8, 3}, Case{30, 12}, Case{8, 150},
                         Case{30, 260}}) {
        SCOPED_TRACE(testing::Message() << "depth " << c.depth << ", fault at " << c.faultFrame);
        syncTest.matches = 0;
        syncTest.framesRerun = 0;
        startSyncTest(syncTest, c.depth, start);
        MatchState state = start;
        uint32_t differing = 0;
        bool agreed = true;
        for (uint32_t frame = 1; state.phase != MatchPhase::over && agreed; ++frame) {
            // Escape at frame 200 (unless a knockout comes first): the closing animation is checked too.
            const FrameInput input = frame == 200 ? escape : FrameInput{};
            stepFrame(state, input, nullptr);
            if (frame == c.faultFrame) state.robot1.retreatCount += 1;
            agreed = checkSyncFrame(syncTest, input, state, differing);
        }
        EXPECT_EQ(syncTest.matches, 1u);
        if (c.faultFrame == 0) {
            EXPECT_TRUE(agreed);
            EXPECT_EQ(state.phase, MatchPhase::over);
        } else {
            EXPECT_FALSE(agreed);
            EXPECT_EQ(differing, c.faultFrame);
        }
    }
}

} // namespace
