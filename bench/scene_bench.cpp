// Time to compose one match frame on the headless twin: the shipped figure set up as a
// match starts, at the opening zoom (level 5) and at the closest (level 11).
// "Draw" is the drawing alone (stars, floor, both robots, status); "Compose" is the whole
// composeFrame, whose retrace wait only moves the twin's virtual clock.
// Compose also prints, from the same run:
// - write_once_us: the time to store the pixels one frame draws, one memset per run of
//   equal colour in a row (runs found by composing onto pages filled with a value no
//   drawing stores), and compose_per_write_once, the frame's time over it;
// - record_us: the twin's own work for a shown frame with no frame log (retrace, record),
//   record_share its part of a frame, and logged_record_us the same with the frame log
//   written to /dev/null (hash and log line).
// "DrawAfterPageHash" times the drawing alone, in alternating batches, once right after a
// page hash (the frame log's XXH3 of the shown page) and once right after clearing the upper
// vector state itself, and prints the two times and their ratio: a hash that left that state
// dirty would slow the drawing code after it.


#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "platform/hash.h"
#include "platform/headless/headless.h"
#include "platform/screen.h"
#include "render/camera.h"
#include "render/projection.h"
#include "render/scene.h"
#include "platform/timer.h"
#include "shell/startup.h"

namespace {

struct BenchScene {
    Robot r1{}, r2{};
    ArenaFloor floor{};
    Starfield stars{};
    Camera camera{};
    FramePages pages{};
};

// A match's opening scene as the game prepares it, from Rob.crd beside the program,
// zoomed to a level.
void setUp(BenchScene& s, int level) {
    headlessReset();
    openGraphics("");
    game.startDirectory = programDirectory();
    game.settings.players[1].robotName = "Blue";
    game.settings.players[2].robotName = "Gold";
    game.settings.gameSpeedSetting = 1;
    prepareMatch(0);
    s.r1 = game.robot1;
    s.r2 = game.robot2;
    s.floor = game.floor;
    s.stars = game.stars;
    s.camera = game.camera;
    while (s.camera.zoomLevel < level)
        zoomScene(s.r1, s.r2, s.floor, s.camera, 100, true);
    startFreshPicture(s.pages);
}

// Stars, floor, both robots and the status, as a frame draws them.
void drawScene(BenchScene& s) {
    plotStarfield(s.stars);
    drawFloor(s.floor);
    if (robotDepthKey(s.r2) <= robotDepthKey(s.r1)) {
        drawRobot(s.r2);
        drawRobot(s.r1);
    } else {
        drawRobot(s.r1);
        drawRobot(s.r2);
    }
    drawStatus(s.r1, s.r2);
}

void BM_DrawFrame(benchmark::State& state) {
    static BenchScene s;
    setUp(s, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        drawScene(s);
        benchmark::DoNotOptimize(screen.pages[screen.activePage][174][319]);
        benchmark::ClobberMemory();
    }
}

// One match frame as the game composes it.
void composeOne(BenchScene& s) {
    composeFrame(s.r1, s.r2, s.floor, s.stars, "", s.pages);
}

using Clock = std::chrono::steady_clock;

// The fastest mean time of one call of f, over several batches of calls.
template <typename F>
double bestSecondsPerCall(int calls, F f) {
    double best = 1e30;
    for (int batch = 0; batch < 9; ++batch) {
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < calls; ++i)
            f();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count() / calls);
    }
    return best;
}

// A run of pixels of one colour in one row.
struct Span {
    size_t offset;
    size_t length;
    uint8_t colour;
};

// A value no drawing stores: colours are 0..15.
constexpr uint8_t undrawn = 0xEE;

void addRuns(const Page& page, uint8_t skip, std::vector<Span>& spans) {
    for (int y = 0; y < screenHeight; ++y) {
        int x = 0;
        while (x < screenWidth) {
            const uint8_t c = page[y][x];
            int end = x + 1;
            while (end < screenWidth && page[y][end] == c)
                ++end;
            if (c != skip)
                spans.push_back(Span{static_cast<size_t>(y) * screenWidth + x, static_cast<size_t>(end - x), c});
            x = end;
        }
    }
}

// The runs one frame draws. Both frame pages start filled with a value no drawing stores;
// afterwards the shown page holds the frame (every other pixel still undrawn), and the page
// drawing moved on to was cleared and holds the help hint (every other pixel black).
std::vector<Span> drawnRuns(const BenchScene& s) {
    static Screen saved;
    saved = screen;
    BenchScene copy = s;
    std::memset(screen.pages[0], undrawn, sizeof(Page));
    std::memset(screen.pages[1], undrawn, sizeof(Page));
    markPageWritten(0);
    markPageWritten(1);
    composeOne(copy);
    std::vector<Span> spans;
    addRuns(screen.pages[screen.visiblePage], undrawn, spans);
    addRuns(screen.pages[screen.activePage], 0, spans);
    screen = saved;
    return spans;
}

// Stores each span with one memset. Kept out of line and on a cache-line boundary, so that its
// speed does not depend on where the code around it happens to lie.
[[gnu::noinline, gnu::aligned(64)]] void writeSpans(const Span* spans, size_t count, uint8_t* base) {
    for (size_t i = 0; i < count; ++i)
        std::memset(base + spans[i].offset, spans[i].colour, spans[i].length);
}

// Shows the other frame page and waits for the retrace: the twin records one frame.
void recordOne() {
    showPage(screen.visiblePage ^ 1);
    waitForRetrace();
}

void BM_ComposeFrame(benchmark::State& state) {
    static BenchScene s;
    setUp(s, static_cast<int>(state.range(0)));
    const std::vector<Span> spans = drawnRuns(s);
    static Page target;
    const double writeOnce = bestSecondsPerCall(2000, [&] {
        writeSpans(spans.data(), spans.size(), &target[0][0]);
        benchmark::ClobberMemory();
    });
    size_t pixels = 0;
    for (const Span& span : spans)
        pixels += span.length;

    const Clock::time_point start = Clock::now();
    for (auto _ : state) {
        composeOne(s);
        benchmark::ClobberMemory();
    }
    const double compose =
        std::chrono::duration<double>(Clock::now() - start).count() / static_cast<double>(state.iterations());

    const double record = bestSecondsPerCall(20000, recordOne);
    std::FILE* devNull = std::fopen("/dev/null", "w");
    logShownFrames(devNull);
    const double loggedRecord = bestSecondsPerCall(200, recordOne);
    logShownFrames(nullptr);
    if (devNull != nullptr)
        std::fclose(devNull);

    state.counters["touched_pixels"] = static_cast<double>(pixels);
    state.counters["spans"] = static_cast<double>(spans.size());
    state.counters["write_once_us"] = writeOnce * 1e6;
    state.counters["compose_per_write_once"] = compose / writeOnce;
    state.counters["record_us"] = record * 1e6;
    state.counters["record_share"] = record / compose;
    state.counters["logged_record_us"] = loggedRecord * 1e6;
}

// Seconds of drawing alone in one batch of calls, each after a page hash when hashFirst,
// else after the vector state is cleared.
double drawSeconds(BenchScene& s, int calls, bool hashFirst) {
    Clock::duration drawing{};
    for (int i = 0; i < calls; ++i) {
        if (hashFirst)
            benchmark::DoNotOptimize(frameHash(screen.visiblePage));
        else
            clearUpperVectorState();
        const Clock::time_point start = Clock::now();
        drawScene(s);
        benchmark::ClobberMemory();
        drawing += Clock::now() - start;
    }
    return std::chrono::duration<double>(drawing).count();
}

void BM_DrawAfterPageHash(benchmark::State& state) {
    static BenchScene s;
    setUp(s, static_cast<int>(state.range(0)));
    constexpr int callsPerBatch = 50;
    std::vector<double> plain, hashed;
    for (auto _ : state) {
        plain.push_back(drawSeconds(s, callsPerBatch, false));
        hashed.push_back(drawSeconds(s, callsPerBatch, true));
    }
    const auto median = [](std::vector<double>& v) {
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
        return v[v.size() / 2];
    };
    const double plainMedian = median(plain) / callsPerBatch;
    const double hashedMedian = median(hashed) / callsPerBatch;
    state.counters["draw_us"] = plainMedian * 1e6;
    state.counters["draw_after_hash_us"] = hashedMedian * 1e6;
    state.counters["after_hash_per_plain"] = hashedMedian / plainMedian;
}

// Writing the shown opening frame as a PNG file: in /dev/shm where there is one (a folder in
// memory, so that the figure is the encoding and not the disk), else the temporary folder.
void BM_FramePng(benchmark::State& state) {
    static BenchScene s;
    setUp(s, static_cast<int>(state.range(0)));
    composeOne(s);
    std::error_code error;
    const std::filesystem::path folder =
        std::filesystem::is_directory("/dev/shm", error) ? std::filesystem::path("/dev/shm")
                                                        : std::filesystem::temp_directory_path();
    const std::string path = (folder / "roboduel_bench_frame.png").string();
    bool ok = true;
    for (auto _ : state)
        ok = writePagePng(screen.visiblePage, path) && ok;
    if (!ok)
        state.SkipWithError("the PNG could not be written");
    std::error_code ignored;
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path, ignored));
    std::filesystem::remove(path, ignored);
}

} // namespace

BENCHMARK(BM_DrawFrame)->ArgName("zoom")->Arg(5)->Arg(11)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ComposeFrame)->ArgName("zoom")->Arg(5)->Arg(11)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawAfterPageHash)->ArgName("zoom")->Arg(5)->Arg(11)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FramePng)->ArgName("zoom")->Arg(5)->Arg(11)->Unit(benchmark::kMillisecond);
