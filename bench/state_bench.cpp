// The match state's cost per frame: its hash, a copy of it, and one frame stepped without
// drawing, on a computer match of the shipped figure as the game prepares it.

#include <benchmark/benchmark.h>

#include "tools/computer_match.h"

namespace {

// A computer-against-computer match at its start, from Rob.crd beside the program.
void prepare(MatchState& state) { openComputerMatch(state, 1, 1); }

void BM_HashState(benchmark::State& bench) {
    static MatchState state;
    prepare(state);
    for (auto _ : bench) {
        benchmark::DoNotOptimize(hashMatchState(state));
    }
}

void BM_CopyState(benchmark::State& bench) {
    static MatchState state, copy;
    prepare(state);
    for (auto _ : bench) {
        benchmark::DoNotOptimize(&state);
        copy = state;
        benchmark::DoNotOptimize(&copy);
        benchmark::ClobberMemory();
    }
}

// Frames of play stepped without drawing; a match that ends starts again.
void BM_StepFrameUndrawn(benchmark::State& bench) {
    static MatchState start, state;
    prepare(start);
    state = start;
    for (auto _ : bench) {
        if (state.phase != MatchPhase::playing) state = start;
        stepFrame(state, FrameInput{}, nullptr);
        benchmark::ClobberMemory();
    }
}

} // namespace

BENCHMARK(BM_HashState)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_CopyState)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_StepFrameUndrawn)->Unit(benchmark::kMicrosecond);
