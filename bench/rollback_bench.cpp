// A rollback's cost: the state of a frame restored and the eight frames since played again
// without drawing, on a computer match of the shipped figure as the game prepares it.

#include <benchmark/benchmark.h>

#include "rollback/rollback.h"
#include "tools/computer_match.h"

namespace {

constexpr uint32_t rerunFrames = 8;

RollbackSession session;

void BM_RestoreAndRerunEightFrames(benchmark::State& bench) {
    MatchState start;
    openComputerMatch(start, 1, 1);
    // Forty frames into the match, eight of them ahead of the other side's keys.
    startRollback(session, start, rollbackDefaultFrames, 0, 0);
    for (uint32_t f = 0; f < 40; ++f) {
        enterLocalKey(session, f, PollRead{});
        if (f < 32) receiveRemoteKey(session, f, PollRead{});
        stepPresent(session, nullptr);
    }
    for (auto _ : bench) {
        // A key for the oldest unconfirmed frame said otherwise: back eight frames.
        session.mispredicted = session.present - rerunFrames;
        benchmark::DoNotOptimize(catchUp(session));
        benchmark::ClobberMemory();
    }
    bench.counters["frames"] = static_cast<double>(rerunFrames);
}

} // namespace

BENCHMARK(BM_RestoreAndRerunEightFrames)->Unit(benchmark::kMicrosecond);
