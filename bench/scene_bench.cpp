// Time to compose one match frame on the headless twin: the shipped figure set up as a
// match starts, at the opening zoom (level 5) and at the closest (level 11).
// "Draw" is the drawing alone (stars, floor, both robots, status); "Compose" is the whole
// composeFrame, whose retrace wait only moves the twin's virtual clock.

#include <benchmark/benchmark.h>

#include "platform/graphics.h"
#include "platform/headless/headless.h"
#include "platform/screen.h"
#include "render/camera.h"
#include "render/projection.h"
#include "render/scene.h"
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

void BM_DrawFrame(benchmark::State& state) {
    static BenchScene s;
    setUp(s, static_cast<int>(state.range(0)));
    for (auto _ : state) {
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
        benchmark::DoNotOptimize(screen.pages[screen.activePage][174][319]);
        benchmark::ClobberMemory();
    }
}

void BM_ComposeFrame(benchmark::State& state) {
    static BenchScene s;
    setUp(s, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        composeFrame(s.r1, s.r2, s.floor, s.stars, "", s.pages);
        benchmark::ClobberMemory();
    }
}

} // namespace

BENCHMARK(BM_DrawFrame)->ArgName("zoom")->Arg(5)->Arg(11)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ComposeFrame)->ArgName("zoom")->Arg(5)->Arg(11)->Unit(benchmark::kMicrosecond);
