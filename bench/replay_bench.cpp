// Replay verification speed: a recorded computer match checked as roboduel-headless
// --verify checks it (every frame stepped without drawing, every stored hash compared).
// The goal is at least 20,000 frames per second.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <fcntl.h>
#include <unistd.h>

#include "cli/command_line.h"
#include "frontend/controls.h"
#include "tools/computer_match.h"
#include "replay/replay.h"

namespace {

// Records a computer-against-computer match, stepped undrawn, into a replay file at path;
// the first frame takes first, the rest nothing. The shape file is the one beside the program.
void recordComputerMatch(const std::string& path, const FrameInput& first = FrameInput{}) {
    MatchState& state = game.match;
    openComputerMatch(state, 99, 20);
    ReplayRecorder recorder;
    openReplayRecorder(recorder, path, true);
    uint64_t shapeHash = 0;
    hashFileBytes(game.shapeFile, shapeHash);
    recordMatchStart(recorder, game.settings, game.starSeed, shapeHash, state);
    for (FrameInput input = first; state.phase == MatchPhase::playing; input = FrameInput{}) {
        stepFrame(state, input, nullptr);
        recordFrame(recorder, input, state);
    }
    while (state.phase == MatchPhase::ending) stepFrame(state, FrameInput{}, nullptr);
    recordMatchEnd(recorder, state);
    closeReplayRecorder(recorder);
}

void BM_VerifyReplay(benchmark::State& bench) {
    const std::string path = "/tmp/replay_bench_" + std::to_string(getpid()) + ".rep";
    recordComputerMatch(path);
    Replay replay;
    if (!readReplayFile(path, replay).empty()) {
        bench.SkipWithError("the recorded replay could not be read");
        return;
    }
    std::remove(path.c_str());
    uint64_t frames = 0;
    for (auto _ : bench) {
        ReplaySummary summary{};
        if (runReplay(replay, path, false, summary) != 0) {
            bench.SkipWithError("the replay differs");
            break;
        }
        frames += summary.frames;
    }
    bench.counters["frames"] = static_cast<double>(replay.matches[0].frames.size());
    bench.counters["frames_per_second"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}

// A match ended by Escape in its first frame, recorded and read back: the smallest whole
// match a replay can hold (about 130 bytes of file).
bool oneFrameMatch(ReplayMatch& match) {
    const std::string path = "/tmp/replay_bench_one_" + std::to_string(getpid()) + ".rep";
    FrameInput escape{};
    escape.polls[0] = PollRead{true, keyEscape, {0, 0}};
    recordComputerMatch(path, escape);
    Replay replay;
    const bool read = readReplayFile(path, replay).empty() && replay.matches.size() == 1;
    std::remove(path.c_str());
    if (read) match = replay.matches[0];
    return read;
}

// The time until a replay of many one-frame matches has played its first: the first
// match's end hash is spoilt, so the replay stops there. Each match is prepared when it is
// reached, so the time does not grow with the number of matches after the first.
void BM_FirstOfManyMatches(benchmark::State& bench) {
    ReplayMatch match;
    if (!oneFrameMatch(match)) {
        bench.SkipWithError("the one-frame match could not be recorded");
        return;
    }
    Replay replay;
    replay.programVersion = programVersion();
    replay.matches.assign(static_cast<size_t>(bench.range(0)), match);
    replay.matches[0].endHash ^= 1;
    // The difference's line, written at every run, goes nowhere.
    std::fflush(stderr);
    const int savedError = dup(STDERR_FILENO);
    const int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, STDERR_FILENO);
    close(quiet);
    int status = replayDiffersStatus;
    for (auto _ : bench) {
        ReplaySummary summary{};
        status = runReplay(replay, "many.rep", false, summary);
        if (status != replayDiffersStatus) break;
    }
    std::fflush(stderr);
    dup2(savedError, STDERR_FILENO);
    close(savedError);
    if (status != replayDiffersStatus) bench.SkipWithError("the spoilt first match was not caught");
    bench.counters["matches"] = static_cast<double>(replay.matches.size());
}

} // namespace

BENCHMARK(BM_VerifyReplay)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstOfManyMatches)->Arg(1)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
