// Replay verification speed: a recorded computer match checked as roboduel-headless
// --verify checks it (every frame stepped without drawing, every stored hash compared).
// The goal is at least 20,000 frames per second.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "tools/computer_match.h"
#include "replay/replay.h"

namespace {

// Records a computer-against-computer match, stepped undrawn, into a replay file at path;
// the shape file is the one beside the program.
void recordComputerMatch(const std::string& path) {
    MatchState& state = game.match;
    openComputerMatch(state, 99, 20);
    ReplayRecorder recorder;
    openReplayRecorder(recorder, path, true);
    uint64_t shapeHash = 0;
    hashFileBytes(game.shapeFile, shapeHash);
    recordMatchStart(recorder, game.settings, game.starSeed, shapeHash, state);
    while (state.phase == MatchPhase::playing) {
        stepFrame(state, FrameInput{}, nullptr);
        recordFrame(recorder, FrameInput{}, state);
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

} // namespace

BENCHMARK(BM_VerifyReplay)->Unit(benchmark::kMillisecond);
