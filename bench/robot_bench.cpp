// Costs of the transform math and the robot record: building an axis rotation, moving and
// turning a whole robot (the per-frame work of motions and the camera), and loading the
// shipped figure at match start, from Rob.crd beside the program.

#include <benchmark/benchmark.h>

#include "platform/system.h"
#include "geometry/transform.h"
#include "robot/robot.h"
#include "shell/startup.h"

namespace {

Robot shipped()
{
    Robot r{};
    try {
        loadRobot(r, programDirectory() + "Rob.crd");
    } catch (const ProgramExit&) {
        // Without the file the numbers still measure the arithmetic on an all-zero figure.
    }
    return r;
}

void BM_AxisRotation(benchmark::State& state)
{
    const Joint axis{{-36, 122, 0.5}, {-26, 121, -3}};
    Matrix4 m;
    double angle = 0.0;
    for (auto _ : state) {
        makeAxisRotation(axis, angle, m);
        benchmark::DoNotOptimize(m);
        angle += 0.25;
    }
}
BENCHMARK(BM_AxisRotation);

// One robot's 88 corners and 8 joints through one matrix, as orbit and tilt do per robot.
void BM_TransformWholeRobot(benchmark::State& state)
{
    Robot r = shipped();
    Matrix4 m;
    makeAxisRotation(Joint{{319, 262, -1000}, {319, 272, -1000}}, 10, m);
    for (auto _ : state) {
        for (int p = 1; p <= partCount; ++p) {
            transformBodyPart(r.parts[p], m);
        }
        for (int j = 1; j <= jointCount; ++j) {
            transformJoint(r.joints[j], m);
        }
        benchmark::DoNotOptimize(r.parts[1].corners[1]);
    }
}
BENCHMARK(BM_TransformWholeRobot);

void BM_TurnRobot(benchmark::State& state)
{
    Robot r = shipped();
    for (auto _ : state) {
        turnRobot(r, 90, 1);
        benchmark::DoNotOptimize(r.parts[3].corners[1]);
    }
}
BENCHMARK(BM_TurnRobot);

void BM_LoadShippedFigure(benchmark::State& state)
{
    Robot r{};
    const std::string path = programDirectory() + "Rob.crd";
    try {
        loadRobot(r, path);
    } catch (const ProgramExit&) {
        state.SkipWithError("Rob.crd is not beside the program");
        return;
    }
    for (auto _ : state) {
        loadRobot(r, path);
        benchmark::DoNotOptimize(r.joints[8]);
    }
}
BENCHMARK(BM_LoadShippedFigure);

} // namespace
