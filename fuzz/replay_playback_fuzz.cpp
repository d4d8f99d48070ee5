// Plays and draws the matches of arbitrary replay files on the headless twin, as
// `roboduel-headless --replay FILE` does. A file that parses is made to play: its shape
// hash and each match's start hash are set to what this build computes and its stored
// hashes dropped, so that the recorded keys reach the frame step instead of stopping at
// the first check. Runs stay short (a few matches, a few hundred frames), so that no input
// comes near libFuzzer's time limit. Any status is a normal outcome; a crash, a sanitizer
// report or a status the playback never gives is a finding.

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "match/state.h"
#include "match/step.h"
#include "platform/headless/headless.h"
#include "platform/system.h"
#include "replay/replay.h"
#include "shell/startup.h"

namespace {

// The most matches, and frames of play in all, an input plays.
constexpr std::size_t maxMatches = 3;
constexpr std::size_t maxFrames = 400;

// Sets a match's shape and start hashes to those of this build's shape file and game;
// false when the match cannot be prepared (no shape file beside the program).
bool makePlayable(ReplayMatch& match)
{
    try {
        game = GameRecords{};
        game.startDirectory = programDirectory();
        game.settings = match.settings;
        prepareMatch(match.starSeed);
        if (!hashFileBytes(game.shapeFile, match.shapeHash)) {
            return false;
        }
        resetMatch(game.match, game.robot1, game.robot2, game.floor, game.stars, game.camera, game.random,
                   game.gameSpeed);
        openMatch(game.match, nullptr);
        match.startHash = hashMatchState(game.match);
    } catch (const ProgramExit&) {
        return false;
    }
    match.checks.clear();
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The game's own text goes to standard output; only the fuzzer's reports are wanted.
    const int quiet = open("/dev/null", O_WRONLY);
    if (quiet >= 0) {
        dup2(quiet, STDOUT_FILENO);
        close(quiet);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Replay replay;
    if (!parseReplay(std::string_view(reinterpret_cast<const char*>(data), size), replay).empty()) {
        return 0;
    }
    if (replay.matches.size() > maxMatches) {
        replay.matches.resize(maxMatches);
    }
    std::size_t budget = maxFrames;
    for (ReplayMatch& match : replay.matches) {
        if (match.frames.size() > budget) {
            match.frames.resize(budget);
            match.finished = false;
        }
        budget -= match.frames.size();
        headlessReset();
        if (!makePlayable(match)) {
            return 0;
        }
    }
    headlessReset();
    ReplaySummary summary{};
    const int status = runReplay(replay, "fuzz.rep", true, summary);
    if (status != 0 && status != replayDiffersStatus) std::abort();
    if (summary.frames > maxFrames || summary.matches > replay.matches.size()) std::abort();
    // A playback that ended well and was not cut short played every match.
    if (status == 0 && !summary.cut && summary.matches != replay.matches.size()) std::abort();
    return 0;
}
