// Recorded matches played again: each from its settings and seed, each frame from the
// keys its polls read, every stored state hash compared on the way.

#include <cinttypes>
#include <cstdio>

#include "frontend/controls.h"
#include "match/step.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/system.h"
#include "shell/startup.h"

namespace {

// Returned by a match that is to end the replay at once, with no message.
constexpr int stoppedByEscape = -1;

// True when Escape was typed (the replay is watched, not played: other keys are dropped).
bool escapeTyped()
{
    while (keyWaiting()) {
        if (nextKey() == keyEscape) {
            return true;
        }
    }
    return false;
}

int differs(const std::string& name, uint32_t frame, std::size_t matchIndex, std::size_t matchCount)
{
    if (matchCount > 1) {
        std::fprintf(stderr, "%s: replay differs from the recording at frame %" PRIu32 " of match %zu\n",
                     name.c_str(), frame, matchIndex + 1);
    } else {
        std::fprintf(stderr, "%s: replay differs from the recording at frame %" PRIu32 "\n", name.c_str(), frame);
    }
    return replayDiffersStatus;
}

// The robots of a recorded match, made as the shell makes them; replayBadFileStatus when the
// shape file is not the one the match was recorded with.
int prepareRecorded(const ReplayMatch& recorded, const std::string& name)
{
    game.settings = recorded.settings;
    prepareMatch(recorded.starSeed);
    uint64_t shapeHash = 0;
    if (!hashFileBytes(game.shapeFile, shapeHash) || shapeHash != recorded.shapeHash) {
        std::fprintf(stderr, "%s: recorded with another shape file than %s\n", name.c_str(), game.shapeFile.c_str());
        return replayBadFileStatus;
    }
    return 0;
}

// Plays one recorded match; returns 0, stoppedByEscape or a status to end with.
int playRecorded(const ReplayMatch& recorded, std::size_t index, std::size_t count, const std::string& name,
                 bool draw, ReplaySummary& summary, SyncTest* syncTest)
{
    MatchState& state = game.match;
    FramePages* pages = draw ? &game.pages : nullptr;
    resetMatch(state, game.robot1, game.robot2, game.floor, game.stars, game.camera, game.random, game.gameSpeed);
    openMatch(state, pages);
    if (hashMatchState(state) != recorded.startHash) {
        return differs(name, 0, index, count);
    }
    ++summary.hashesMatched;
    if (syncTest) startSyncTest(*syncTest, syncTest->depth, state);
    std::size_t nextCheck = 0;
    for (const FrameInput& input : recorded.frames) {
        if (draw && escapeTyped()) {
            return stoppedByEscape;
        }
        // A recorded frame of play where the match has already ended is a difference too.
        if (state.phase != MatchPhase::playing) {
            return differs(name, state.frame + 1, index, count);
        }
        stepFrame(state, input, pages);
        if (syncTest) syncTestFrame(*syncTest, input, state);
        ++summary.frames;
        if (nextCheck < recorded.checks.size() && recorded.checks[nextCheck].frame == state.frame) {
            if (hashMatchState(state) != recorded.checks[nextCheck].hash) {
                return differs(name, state.frame, index, count);
            }
            ++summary.hashesMatched;
            ++nextCheck;
        }
    }
    if (!recorded.finished) {
        summary.cut = true;
        return 0;
    }
    // The recording ran through the closing animation: so must the replay.
    if (state.phase != MatchPhase::ending) {
        return differs(name, state.frame, index, count);
    }
    while (state.phase == MatchPhase::ending) {
        if (draw && escapeTyped()) {
            return stoppedByEscape;
        }
        stepFrame(state, FrameInput{}, pages);
        if (syncTest) syncTestFrame(*syncTest, FrameInput{}, state);
    }
    if (hashMatchState(state) != recorded.endHash) {
        return differs(name, state.frame, index, count);
    }
    ++summary.hashesMatched;
    return 0;
}

} // namespace

int runReplay(const Replay& replay, const std::string& name, bool draw, ReplaySummary& summary, SyncTest* syncTest)
{
    summary = ReplaySummary{};
    bool graphicsOpen = false;
    int status = 0;
    try {
        game = GameRecords{};
        game.startDirectory = programDirectory();
        // Another shape file is refused before anything is shown.
        for (const ReplayMatch& recorded : replay.matches) {
            status = prepareRecorded(recorded, name);
            if (status != 0) {
                return status;
            }
        }
        if (draw) {
            openGraphics(game.startDirectory);
            graphicsOpen = true;
        }
        const std::size_t count = replay.matches.size();
        for (std::size_t i = 0; i < count && status == 0; ++i) {
            const ReplayMatch& recorded = replay.matches[i];
            prepareRecorded(recorded, name);
            status = playRecorded(recorded, i, count, name, draw, summary, syncTest);
            if (status == 0) {
                ++summary.matches;
            }
            if (summary.cut) {
                std::fprintf(stderr, "%s: the recording is cut short after frame %zu of match %zu\n", name.c_str(),
                             recorded.frames.size(), i + 1);
                break;
            }
        }
        if (status == stoppedByEscape) {
            status = 0;
        }
        if (graphicsOpen) {
            closeGraphics();
        }
        return status;
    } catch (const ProgramExit& exit) {
        if (graphicsOpen) {
            closeGraphics();
        }
        return exit.status;
    }
}
