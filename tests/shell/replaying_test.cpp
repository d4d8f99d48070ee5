// Playing a replay of many matches: each match is prepared (its robots read from the shape
// file) only when it is reached, not all of them before the first picture. Every call of
// prepareMatch from the replay player goes through the stand-in here (the linker's --wrap,
// set for this test in tests/CMakeLists.txt), which notes how many pictures had been shown.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "replay/replay.h"
#include "shell/startup.h"

namespace fs = std::filesystem;

// The linker's names for prepareMatch itself and for its stand-in here.
extern "C" void __real__Z12prepareMatchj(uint32_t starSeed);
extern "C" void __wrap__Z12prepareMatchj(uint32_t starSeed);

namespace {

// Pictures shown when each call of prepareMatch came, in order.
std::vector<uint32_t>& preparedAt()
{
    static std::vector<uint32_t> calls;
    return calls;
}

} // namespace

void __wrap__Z12prepareMatchj(uint32_t starSeed)
{
    preparedAt().push_back(shownFrameCount());
    __real__Z12prepareMatchj(starSeed);
}

namespace {

TEST(ReplayPlayer, PreparesEachMatchWhenItIsReached) {
    Replay replay;
    const fs::path file = fs::path(ROBODUEL_TESTS_DIR) / "replay/data/kick_after_walk.rep";
    ASSERT_EQ(readReplayFile(file.string(), replay), "");
    ASSERT_EQ(replay.matches.size(), 1u);
    constexpr size_t matches = 4;
    replay.matches.assign(matches, replay.matches[0]);

    for (const bool draw : {true, false}) {
        SCOPED_TRACE(draw ? "drawn" : "checked");
        headlessReset();
        setProgramPath((fs::current_path() / "roboduel").string());
        preparedAt().clear();
        ReplaySummary summary{};
        ASSERT_EQ(runReplay(replay, "four.rep", draw, summary), 0);
        EXPECT_EQ(summary.matches, matches);
        // Once each, and the first before anything is shown.
        const std::vector<uint32_t> calls = preparedAt();
        ASSERT_EQ(calls.size(), matches);
        EXPECT_EQ(calls[0], 0u);
        if (draw) {
            // Each later match after the pictures of the one before it.
            for (size_t i = 1; i < matches; ++i) {
                EXPECT_GT(calls[i], calls[i - 1]) << "match " << i + 1;
            }
        }
    }
}

} // namespace
