// look_figure OUTDIR [SHAPEFILE]: draws the robot figure from the front, the side and in a
// match's opening view (start pose, full punch, full kicks) into PNG files, and prints its
// measurements: part sizes, height, and the reach of fists and feet against the opponent.

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

#include "platform/graphics.h"
#include "platform/headless/headless.h"
#include "platform/system.h"
#include "render/camera.h"
#include "render/projection.h"
#include "render/scene.h"
#include "robot/motion.h"
#include "robot/robot.h"
#include "shell/placement.h"
#include "tools/figure_geometry.h"

namespace {

// Duration of the motions looked at (steps per phase).
constexpr int16_t d = 4;

struct Box {
    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9, minZ = 1e9, maxZ = -1e9;
};

void grow(Box& b, const Point3& p)
{
    b.minX = std::min(b.minX, p.x);
    b.maxX = std::max(b.maxX, p.x);
    b.minY = std::min(b.minY, p.y);
    b.maxY = std::max(b.maxY, p.y);
    b.minZ = std::min(b.minZ, p.z);
    b.maxZ = std::max(b.maxZ, p.z);
}

Box boundsOf(const Robot& r, std::initializer_list<int> parts)
{
    Box b;
    for (int p : parts) {
        for (int c = 1; c <= 8; ++c) {
            grow(b, r.parts[p].corners[c]);
        }
    }
    return b;
}

Box boundsAll(const Robot& r)
{
    return boundsOf(r, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
}

// Draws one robot alone, moved so that its middle sits at the screen centre.
void drawAlone(Robot r, const std::string& path)
{
    const Box b = boundsAll(r);
    moveRobot(r, 319 - (b.minX + b.maxX) / 2, 174 - (b.minY + b.maxY) / 2, -(b.minZ + b.maxZ) / 2);
    drawOnPage(0);
    showPage(0);
    clearPage();
    drawRobot(r);
    writePagePng(0, path);
}

// Two robots set up for a match as the shell does it, before the camera.
void matchPair(const std::string& shape, Robot& a, Robot& b)
{
    loadRobot(a, shape);
    loadRobot(b, shape);
    resetFaceColours(a);
    resetFaceColours(b);
    setStartPose(a);
    setStartPose(b);
    placeRobots(a, b);
    leanUpperBody(a);
    leanUpperBody(b);
}

// Draws the pair in the opening view of a match; pose then moves robot a as a motion
// would during the match (motions turn about the robot's own joints, wherever it is).
void drawMatchView(Robot a, Robot b, const std::string& path, const std::function<void(Robot&)>& pose = nullptr)
{
    ArenaFloor floor;
    Camera camera{};
    makeFloor(a, b, floor);
    setUpCamera(a, b, floor, camera);
    if (pose) {
        pose(a);
    }
    // The opening view, the same from 800 units nearer to see the details, and that
    // turned 60 degrees by the camera.
    const char* suffix[] = {".png", "_near.png", "_turned.png"};
    for (int view = 0; view < 3; ++view) {
        if (view == 1) {
            zoomScene(a, b, floor, camera, 800, false);
        }
        if (view == 2) {
            for (int i = 0; i < 6; ++i) {
                orbitScene(a, b, floor, camera);
            }
        }
        drawOnPage(0);
        showPage(0);
        clearPage();
        drawFloor(floor);
        if (robotDepthKey(a) <= robotDepthKey(b)) {
            drawRobot(a);
            drawRobot(b);
        } else {
            drawRobot(b);
            drawRobot(a);
        }
        writePagePng(0, path.substr(0, path.size() - 4) + suffix[view]);
    }
}


// The attacking part's far end (its bottom face) against the opponent facing -x: how far
// its tip passes the opponent's surface along the line of attack.
void report(const char* what, const Robot& attacker, int part, const Robot& target)
{
    const BodyPart& limb = attacker.parts[part];
    Point3 tip{0, 0, 0};
    double tipX = -1e9;
    for (int c = 1; c <= 4; ++c) {
        tip.x += limb.corners[c].x / 4;
        tip.y += limb.corners[c].y / 4;
        tip.z += limb.corners[c].z / 4;
        tipX = std::max(tipX, limb.corners[c].x);
    }
    const double centre = attacker.joints[1].axisFrom.x;
    std::printf("%-20s tip %6.1f forward of the hips at height %6.1f, z %5.1f:", what, tipX - centre, tip.y, tip.z);
    // First against the whole opponent, then against its head, torso and pelvis alone.
    for (int lastPart : {partCount, 3}) {
        double best = 1e18;
        int bestPart = 0;
        for (int p = 1; p <= lastPart; ++p) {
            double x;
            if (entryAlongX(target.parts[p], tip.y, tip.z, x) && x < best) {
                best = x;
                bestPart = p;
            }
        }
        if (bestPart == 0) {
            std::printf(lastPart == 3 ? "; misses the body" : " misses the opponent");
        } else {
            std::printf("%s part %2d at %5.1f: %+5.1f into it", lastPart == 3 ? "; body" : " meets", bestPart,
                        best - centre, tipX - best);
        }
    }
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: look_figure OUTDIR [SHAPEFILE]\n");
        return 2;
    }
    const std::string out = std::string(argv[1]) + "/";
    std::string shape = argc > 2 ? argv[2] : "";
    try {
        if (shape.empty()) {
            const std::string self = runningProgramPath();
            shape = self.substr(0, self.rfind('/') + 1) + "Rob.crd";
        }
        headlessReset();
        openGraphics("");

        Robot r{};
        loadRobot(r, shape);
        resetFaceColours(r);
        const char* names[] = {"", "head", "torso", "pelvis", "upper arm 1", "forearm 1", "upper arm 2",
                               "forearm 2", "thigh 1", "shin 1", "thigh 2", "shin 2"};
        for (int p = 1; p <= partCount; ++p) {
            const Box b = boundsOf(r, {p});
            std::printf("%-12s x %6.1f..%6.1f  y %6.1f..%6.1f  z %6.1f..%6.1f  size %.0f x %.0f x %.0f\n", names[p],
                        b.minX, b.maxX, b.minY, b.maxY, b.minZ, b.maxZ, b.maxX - b.minX, b.maxY - b.minY,
                        b.maxZ - b.minZ);
        }
        const Box all = boundsAll(r);
        std::printf("figure: height %.1f (y %.1f..%.1f), width %.1f, depth %.1f\n", all.maxY - all.minY, all.minY,
                    all.maxY, all.maxX - all.minX, all.maxZ - all.minZ);

        drawAlone(r, out + "front.png");
        Robot side = r;
        turnRobot(side, 90, 1);
        drawAlone(side, out + "side.png");
        Robot posed = r;
        setStartPose(posed);
        drawAlone(posed, out + "pose_front.png");
        turnRobot(posed, 60, 1);
        drawAlone(posed, out + "pose_three_quarter.png");

        Robot a, b;
        matchPair(shape, a, b);
        drawMatchView(a, b, out + "match.png");
        report("start pose fist", a, 5, b);

        auto punchWith = [](int16_t arm) {
            return [arm](Robot& r) {
                int16_t step = 1;
                for (int i = 0; i < d; ++i) {
                    punchStep(r, 0, arm, d, step);
                }
            };
        };
        auto kickWith = [](int16_t thigh, int16_t kind) {
            return [thigh, kind](Robot& r) {
                int16_t step = 1;
                for (int i = 0; i < 3 * d; ++i) {
                    kickStep(r, 0, thigh, kind, d, step);
                }
            };
        };
        auto guardAt = [](int16_t g) { return [g](Robot& r) { setGuard(r, g); }; };
        auto measure = [&](const char* what, const std::function<void(Robot&)>& pose, int part) {
            Robot r = a;
            pose(r);
            report(what, r, part, b);
        };

        measure("punch at full reach", punchWith(4), 5);
        measure("second-arm punch", punchWith(6), 7);
        measure("low kick, leg 1", kickWith(8, 1), 9);
        measure("low kick, leg 2", kickWith(10, 1), 11);
        measure("middle kick, leg 1", kickWith(8, 2), 9);
        measure("middle kick, leg 2", kickWith(10, 2), 11);
        measure("high guard fist", guardAt(1), 5);
        measure("low guard fist", guardAt(3), 5);
        drawMatchView(a, b, out + "punch.png", punchWith(4));
        drawMatchView(a, b, out + "kick_low.png", kickWith(8, 1));
        drawMatchView(a, b, out + "kick_middle.png", kickWith(10, 2));
        drawMatchView(a, b, out + "guard_high.png", guardAt(1));
        drawMatchView(a, b, out + "guard_low.png", guardAt(3));
        closeGraphics();
    } catch (const ProgramExit& exit) {
        return exit.status;
    }
    return 0;
}
