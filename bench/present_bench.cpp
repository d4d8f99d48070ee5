// Presenting match frames in the real window, at 1280 x 960, once for each way the picture
// can reach the window: "surface" (scaled on the processor into the window's own pixels)
// and "renderer" (enlarged into a render target, smoothed by the renderer). Each run
// composes the opening frame of a match at the game's pace (one frame per retrace), with its
// stars as they are ("stars:0") or moved on every frame as in a match ("stars:1"), and
// prints the present times (p50, p99 in µs), the whole process's processor time as a
// share of one core, and heap allocations per present. Needs a display: under Xvfb with
// LIBGL_ALWAYS_SOFTWARE=1 the renderer is Mesa's software OpenGL. Without a display it
// says so and measures nothing.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "platform/display.h"
#include "platform/graphics.h"
#include "platform/sdl/backend.h"
#include "platform/system.h"
#include "render/scene.h"
#include "shell/startup.h"

#if !defined(__SANITIZE_ADDRESS__)
// Every heap allocation of the process is counted (the C library's own functions do the work).
extern "C" void* __libc_malloc(size_t size);
extern "C" void* __libc_calloc(size_t count, size_t size);
extern "C" void* __libc_realloc(void* p, size_t size);
namespace {
std::atomic<uint64_t> allocations{0};
} // namespace
extern "C" void* malloc(size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
extern "C" void* calloc(size_t count, size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}
extern "C" void* realloc(void* p, size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, size);
}
uint64_t allocationCount()
{
    return allocations.load(std::memory_order_relaxed);
}
#else
uint64_t allocationCount()
{
    return 0;
}
#endif

namespace {

constexpr int windowWidth = 1280;
constexpr int windowHeight = 960;

// User and system processor time of the process so far, in seconds.
double processSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void BM_PresentMatchFrames(benchmark::State& state)
{
    const ScalingPath path = state.range(0) == 0 ? ScalingPath::surface : ScalingPath::renderer;
    const bool starsMove = state.range(1) != 0;
    DisplayOptions options;
    options.windowWidth = windowWidth;
    options.windowHeight = windowHeight;
    setDisplayOptions(options);
    setScalingPath(path);
    try {
        startPlatform();
        openGraphics("");
        game.startDirectory = programDirectory();
        game.settings.players[1].robotName = "Blue";
        game.settings.players[2].robotName = "Gold";
        prepareMatch(1);
        startFreshPicture(game.pages);
        // A few frames first, so that the measured ones start in step with the retrace.
        for (int i = 0; i < 10; ++i) {
            composeFrame(game.robot1, game.robot2, game.floor, game.stars, "", game.pages);
        }
        const uint64_t presentsBefore = presentCount();
        const uint64_t allocationsBefore = allocationCount();
        const double cpuBefore = processSeconds();
        const auto wallBefore = elapsedMicros();
        for (auto _ : state) {
            if (starsMove) {
                stepStarfield(game.stars, game.random);
            }
            composeFrame(game.robot1, game.robot2, game.floor, game.stars, "", game.pages);
        }
        const double wall = static_cast<double>(elapsedMicros() - wallBefore) / 1e6;
        const double cpu = processSeconds() - cpuBefore;
        const uint64_t presents = presentCount() - presentsBefore;
        const uint64_t allocated = allocationCount() - allocationsBefore;
        uint32_t p50 = 0, p99 = 0;
        presentTimePercentiles(p50, p99);
        state.counters["on_surface"] = presentingOnSurface() ? 1 : 0;
        state.counters["present_p50_us"] = p50;
        state.counters["present_p99_us"] = p99;
        state.counters["cpu_percent"] = wall > 0 ? 100.0 * cpu / wall : 0.0;
        state.counters["allocations_per_present"] =
            presents > 0 ? static_cast<double>(allocated) / static_cast<double>(presents) : 0.0;
        state.counters["presents"] = static_cast<double>(presents);
        closeGraphics();
        stopPlatform();
    } catch (const ProgramExit&) {
        state.SkipWithError("the window did not open");
    }
}
BENCHMARK(BM_PresentMatchFrames)->ArgNames({"renderer", "stars"})->ArgsProduct({{0, 1}, {0, 1}})->Iterations(420)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((x == nullptr || *x == '\0') && (wayland == nullptr || *wayland == '\0')) {
        std::puts("present_bench: no display, nothing measured");
        return 0;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
