// Recorded matches played again: each from its settings and seed, each frame from the
// keys its polls read, every stored state hash compared on the way.

#include <cinttypes>
#include <cstdio>

#include "cli/command_line.h"
#include "frontend/controls.h"
#include "match/step.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/printable.h"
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

// A replay's end in a failure: the message goes to standard error, and is kept for the
// window's text screen, which shows it as it shows a runtime error.
int failWith(int status, const std::string& message)
{
    std::fprintf(stderr, "%s\n", message.c_str());
    keepFailureMessage(status, message);
    return status;
}

// What a difference's message names besides its frames: the file, the match, the program.
struct ReplayPlace {
    const Replay& replay;     // the file's contents
    const std::string& shown; // the file's name, printable
    std::size_t index;        // the match played, from 0
};

// Where a difference was found: after the last stored hash that matched, up to the frame
// whose hash (or end) did not. Stored hashes are kept every few frames, so the frame at
// fault lies somewhere in between.
struct DiffersAt {
    bool anyMatched;      // the start hash matched (frames are counted from there)
    uint32_t lastMatched; // frame of the last matching hash
    uint32_t frame;       // frame where the difference showed
    bool afterEnding;     // it showed in the hash after the closing animation
};

int differs(const ReplayPlace& place, const DiffersAt& at)
{
    std::string message = place.shown + ": replay differs from the recording ";
    const std::string last = "frame " + std::to_string(at.lastMatched) + " (last matching hash)";
    if (!at.anyMatched) {
        message += "at frame 0";
    } else if (at.afterEnding) {
        message += "between " + last + " and the end of the closing animation after frame " + std::to_string(at.frame);
    } else if (at.lastMatched < at.frame) {
        message += "between " + last + " and frame " + std::to_string(at.frame);
    } else {
        message += "at frame " + std::to_string(at.frame);
    }
    if (place.replay.matches.size() > 1) {
        message += " of match " + std::to_string(place.index + 1);
    }
    // Another build may step the match differently: the likeliest reason, when it is so.
    if (place.replay.programVersion != programVersion()) {
        message += " (recorded by program " + printableBytes(place.replay.programVersion) + ", this is program " +
                   programVersion() + ")";
    }
    return failWith(replayDiffersStatus, message);
}

// The robots of a recorded match, made as the shell makes them.
void prepareRecorded(const ReplayMatch& recorded)
{
    game.settings = recorded.settings;
    prepareMatch(recorded.starSeed);
}

// Plays one recorded match; returns 0, stoppedByEscape or a status to end with.
int playRecorded(const ReplayMatch& recorded, const ReplayPlace& place, bool draw, ReplaySummary& summary,
                 SyncTest* syncTest)
{
    MatchState& state = game.match;
    FramePages* pages = draw ? &game.pages : nullptr;
    resetMatch(state, game.robot1, game.robot2, game.floor, game.stars, game.camera, game.random, game.gameSpeed);
    openMatch(state, pages);
    if (hashMatchState(state) != recorded.startHash) {
        return differs(place, DiffersAt{false, 0, 0, false});
    }
    ++summary.hashesMatched;
    uint32_t lastMatched = 0;
    if (syncTest) startSyncTest(*syncTest, syncTest->depth, state);
    std::size_t nextCheck = 0;
    for (const FrameInput& input : recorded.frames) {
        if (draw && escapeTyped()) {
            return stoppedByEscape;
        }
        // A recorded frame of play where the match has already ended is a difference too.
        if (state.phase != MatchPhase::playing) {
            return differs(place, DiffersAt{true, lastMatched, state.frame + 1, false});
        }
        stepFrame(state, input, pages);
        if (syncTest) syncTestFrame(*syncTest, input, state);
        ++summary.frames;
        if (nextCheck < recorded.checks.size() && recorded.checks[nextCheck].frame == state.frame) {
            if (hashMatchState(state) != recorded.checks[nextCheck].hash) {
                return differs(place, DiffersAt{true, lastMatched, state.frame, false});
            }
            lastMatched = state.frame;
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
        return differs(place, DiffersAt{true, lastMatched, state.frame, false});
    }
    while (state.phase == MatchPhase::ending) {
        if (draw && escapeTyped()) {
            return stoppedByEscape;
        }
        stepFrame(state, FrameInput{}, pages);
        if (syncTest) syncTestFrame(*syncTest, FrameInput{}, state);
    }
    if (hashMatchState(state) != recorded.endHash) {
        return differs(place, DiffersAt{true, lastMatched, state.frame, true});
    }
    ++summary.hashesMatched;
    return 0;
}

} // namespace

int runReplay(const Replay& replay, const std::string& name, bool draw, ReplaySummary& summary, SyncTest* syncTest)
{
    summary = ReplaySummary{};
    const std::string shown = printableBytes(name);
    bool graphicsOpen = false;
    int status = 0;
    try {
        game = GameRecords{};
        game.startDirectory = shapeDirectory();
        const std::size_t count = replay.matches.size();
        // The first match is prepared before anything is shown, which reads the shape file;
        // every match must have been recorded with that very file. The others are prepared
        // only when reached, so a long file starts playing at once.
        if (count > 0) {
            prepareRecorded(replay.matches[0]);
            uint64_t shapeHash = 0;
            const bool hashed = hashFileBytes(game.shapeFile, shapeHash);
            for (const ReplayMatch& recorded : replay.matches) {
                if (!hashed || recorded.shapeHash != shapeHash) {
                    return failWith(replayBadFileStatus,
                                    shown + ": recorded with another shape file than " + printableBytes(game.shapeFile));
                }
            }
        }
        if (draw) {
            openGraphics(game.startDirectory);
            graphicsOpen = true;
        }
        for (std::size_t i = 0; i < count && status == 0; ++i) {
            const ReplayMatch& recorded = replay.matches[i];
            if (i > 0) {
                prepareRecorded(recorded);
            }
            status = playRecorded(recorded, ReplayPlace{replay, shown, i}, draw, summary, syncTest);
            if (status == 0) {
                ++summary.matches;
            }
            if (summary.cut) {
                std::fprintf(stderr, "%s: the recording is cut short after frame %zu of match %zu\n", shown.c_str(),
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
