// Headless throughput: twenty computer-against-computer matches played to their end on
// the twin, without pictures, as match frames (retraces) per second of real time; once
// with no frame log and once with the frame log written to /dev/null (every frame hashed).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "platform/headless/headless.h"
#include "platform/system.h"
#include "shell/match.h"
#include "tools/computer_match.h"

namespace {

constexpr int matchesPerRun = 20;

// Plays match number m (its own random seed) to its end; returns the frames it took.
uint32_t playComputerMatch(int m, std::FILE* log)
{
    headlessReset();
    logShownFrames(log);
    prepareComputerMatch(static_cast<uint32_t>(m + 1), 1, true, "One", "Two");
    runMatch();
    logShownFrames(nullptr);
    return retraceCount();
}

void BM_TwentyComputerMatches(benchmark::State& state)
{
    const bool logged = state.range(0) != 0;
    std::FILE* log = logged ? std::fopen("/dev/null", "w") : nullptr;
    uint64_t frames = 0;
    try {
        for (auto _ : state) {
            for (int m = 0; m < matchesPerRun; ++m) {
                frames += playComputerMatch(m, log);
            }
        }
    } catch (const ProgramExit&) {
        state.SkipWithError("the game ended early (is Rob.crd beside the program?)");
    }
    if (log != nullptr) {
        std::fclose(log);
    }
    state.counters["match_frames_per_second"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    state.counters["frames_per_run"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TwentyComputerMatches)->ArgName("logged")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
