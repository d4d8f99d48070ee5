// Cost of drawing one match-like frame in software, and of presenting a page.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/graphics.h"
#include "platform/headless/headless.h"
#include "platform/present.h"
#include "platform/random.h"
#include "platform/screen.h"

namespace {

// Fixed quads and stars so every iteration draws the same picture.
struct FrameScene {
    ScreenPoint floor[4];
    ScreenPoint parts[66][4];
    int stars[150][2];
};

// Seeds the generator before the first draw, so the scene depends on the order of the randomInt
// calls below; adding, dropping or swapping one changes the picture and makes timings hard to
// compare with earlier runs.
FrameScene makeScene()
{
    FrameScene scene{};
    scene.floor[0] = {60, 230};
    scene.floor[1] = {580, 230};
    scene.floor[2] = {639, 349};
    scene.floor[3] = {0, 349};
    seedRandom(2024);
    for (auto& quad : scene.parts) {
        const int cx = 150 + randomInt(340);
        const int cy = 80 + randomInt(200);
        const int w = 8 + randomInt(30);
        const int h = 8 + randomInt(40);
        const int skew = randomInt(9) - 4;
        // Corners run round the outline, with skew pulling two opposite ones off the rectangle.
        // With cx 200, cy 100, w 20, h 30 and skew 4 they are (180,70), (224,74), (220,130) and
        // (176,126).
        quad[0] = {static_cast<int16_t>(cx - w), static_cast<int16_t>(cy - h)};
        quad[1] = {static_cast<int16_t>(cx + w + skew), static_cast<int16_t>(cy - h + skew)};
        quad[2] = {static_cast<int16_t>(cx + w), static_cast<int16_t>(cy + h)};
        quad[3] = {static_cast<int16_t>(cx - w - skew), static_cast<int16_t>(cy + h - skew)};
    }
    for (auto& star : scene.stars) {
        star[0] = randomInt(639);
        star[1] = randomInt(349);
    }
    return scene;
}

// Paints back to front on a cleared page: stars, floor, parts, then names and bars, so later
// shapes cover earlier ones.
void drawFrame(const FrameScene& scene)
{
    clearPage();
    for (const auto& star : scene.stars) {
        plotPixel(star[0], star[1], 15);
    }
    setDrawColor(15);
    setSolidFill(1);
    fillPolygon(scene.floor);
    for (int i = 0; i < 66; ++i) {
        // Fills cycle through 2 to 13, clear of the 0, 1 and 14 used for the floor and bars; part
        // 12 is back at 2.
        setSolidFill(2 + i % 12);
        fillPolygon(scene.parts[i]);
    }
    setTextSize(1);
    setTextAlignment(0, 0);
    setDrawColor(1);
    drawText(79, 25, "Robot One");
    setDrawColor(15);
    setSolidFill(0);
    // The full-length box goes first, as the shorter one drawn over it shows the level: 160 of 200
    // pixels here, 170 of 200 for the other robot.
    drawBox3D(79, 30, 279, 40, 5, true);
    setSolidFill(1);
    drawBox3D(79, 30, 239, 40, 5, true);
    setDrawColor(14);
    drawText(398, 25, "Robot Two");
    setDrawColor(15);
    setSolidFill(0);
    drawBox3D(398, 30, 598, 40, 5, true);
    setSolidFill(14);
    drawBox3D(398, 30, 568, 40, 5, true);
    drawText(10, 339, "Press 'h' for help");
}

void BM_DrawMatchFrame(benchmark::State& state)
{
    headlessReset();
    openGraphics("");
    // Built outside the loop, so only the drawing is timed.
    const FrameScene scene = makeScene();
    for (auto _ : state) {
        drawFrame(scene);
        benchmark::DoNotOptimize(screen.pages[0][175][320]);
    }
    state.counters["frames_per_second"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                             benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DrawMatchFrame)->Unit(benchmark::kMicrosecond);

void BM_PageToRgba(benchmark::State& state)
{
    headlessReset();
    openGraphics("");
    drawFrame(makeScene());
    std::vector<uint32_t> pixels(static_cast<size_t>(screenWidth) * screenHeight);
    for (auto _ : state) {
        pageToRgba(screen.pages[0], pixels.data(), screenWidth);
        benchmark::DoNotOptimize(pixels.data());
        // Makes the compiler treat the pixels as read, so it can't drop the writes of a pass that
        // the next one overwrites.
        benchmark::ClobberMemory();
    }
    // Counts output bytes, four to a pixel.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * screenWidth * screenHeight * 4);
}
BENCHMARK(BM_PageToRgba)->Unit(benchmark::kMicrosecond);

void BM_PageHash(benchmark::State& state)
{
    headlessReset();
    openGraphics("");
    drawFrame(makeScene());
    for (auto _ : state) {
        // Nothing else uses the hash, so it is handed over here to keep the call from being
        // optimised away.
        benchmark::DoNotOptimize(pageHash(0));
    }
}
BENCHMARK(BM_PageHash)->Unit(benchmark::kMicrosecond);

} // namespace
