// Soak run: many computer-against-computer matches on the headless twin. Checks that each
// match ends with a winner, and that at its end and at a moment inside the fight no
// coordinate of the robots or the floor is non-finite and every body part keeps its edge
// lengths within 0.1 % of the shipped figure's. Usage: soak [matches] (default 1000).

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/headless/headless.h"
#include "platform/system.h"
#include "render/scene.h"
#include "robot/robot.h"
#include "shell/match.h"
#include "shell/startup.h"
#include "tools/computer_match.h"

namespace {

// A match still running after this many frames counts as one that does not end.
constexpr uint32_t frameLimit = 200000;
constexpr double allowedDrift = 0.001;

bool pointIsFinite(const Point3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

bool robotIsFinite(const Robot& robot) {
    for (int p = 1; p <= partCount; ++p)
        for (int c = 1; c <= 8; ++c)
            if (!pointIsFinite(robot.parts[p].corners[c])) return false;
    for (int j = 1; j <= jointCount; ++j)
        if (!pointIsFinite(robot.joints[j].axisFrom) || !pointIsFinite(robot.joints[j].axisTo)) return false;
    return true;
}

double distance(const Point3& a, const Point3& b) {
    double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Largest relative change of any face edge of any part against the freshly loaded figure;
// infinite when a length is not a number.
double maxEdgeDrift(const Robot& robot, const Robot& reference) {
    double worst = 0.0;
    for (int p = 1; p <= partCount; ++p)
        for (int f = 1; f <= faceCount; ++f)
            for (int k = 1; k <= 4; ++k) {
                int a = reference.faceCorners[f][k];
                int b = reference.faceCorners[f][k % 4 + 1];
                if (a < 1 || a > 8 || b < 1 || b > 8) continue;
                double ref = distance(reference.parts[p].corners[a], reference.parts[p].corners[b]);
                if (ref <= 0.0) continue;
                double drift = std::fabs(distance(robot.parts[p].corners[a], robot.parts[p].corners[b]) - ref) / ref;
                if (std::isnan(drift)) return INFINITY;
                if (drift > worst) worst = drift;
            }
    return worst;
}

// Plays computer-against-computer match number m on a fresh twin, with Escape typed at
// retrace escapeAt; returns the number of frames shown.
uint32_t playMatch(long m, uint32_t escapeAt) {
    headlessReset();
    // The virtual clock starts alike for every match: a seed of its own per match.
    prepareComputerMatch(static_cast<uint32_t>(m + 1), 1, true, "One", "Two");
    scheduleKeysAtRetrace(escapeAt, "\x1b");
    runMatch();
    return retraceCount();
}

} // namespace

int main(int argc, char** argv) {
    long matches = 1000;
    if (argc > 1) {
        char* end = nullptr;
        matches = std::strtol(argv[1], &end, 10);
        if (!end || *end != '\0' || matches < 1) {
            std::fprintf(stderr, "usage: soak [matches]\n");
            return 2;
        }
    }

    try {
        headlessReset();
        const std::string directory = programDirectory();
        Robot reference;
        loadRobot(reference, directory + "Rob.crd");

        uint64_t totalFrames = 0;
        uint32_t minFrames = UINT32_MAX, maxFrames = 0;
        double maxDrift = 0.0;
        long notEnded = 0, nonFinite = 0, drifted = 0, wins1 = 0, wins2 = 0;

        // Each match is played twice from the same start: once to its end, and once cut
        // short by Escape at a frame inside the fight, so the checks also see a pose
        // caught in the middle of its motions.
        for (long m = 0; m < matches; ++m) {
            uint32_t frames = playMatch(m, frameLimit);
            totalFrames += frames;
            if (frames < minFrames) minFrames = frames;
            if (frames > maxFrames) maxFrames = frames;
            const MatchState& s = game.match;
            if (s.winnerText.empty()) {
                ++notEnded;
                std::fprintf(stderr, "match %ld: no winner after %u frames\n", m + 1, frames);
            }
            wins1 += s.robot2.health < 1;
            wins2 += s.robot1.health < 1;
            for (int run = 0; run < 2; ++run) {
                if (run == 1) {
                    uint32_t span = frames > 120 ? frames - 110 : 1;
                    playMatch(m, 2 + static_cast<uint32_t>((m * 7919) % span));
                }
                bool finite = robotIsFinite(s.robot1) && robotIsFinite(s.robot2);
                for (int c = 1; c <= 4; ++c) finite = finite && pointIsFinite(s.floor.corners[c]);
                if (!finite) {
                    ++nonFinite;
                    std::fprintf(stderr, "match %ld: a coordinate is not finite\n", m + 1);
                }
                double drift = std::fmax(maxEdgeDrift(s.robot1, reference), maxEdgeDrift(s.robot2, reference));
                if (drift > maxDrift) maxDrift = drift;
                if (!(drift <= allowedDrift)) {
                    ++drifted;
                    std::fprintf(stderr, "match %ld: edge drift %.3g\n", m + 1, drift);
                }
            }
        }

        std::printf("matches %ld\n", matches);
        std::printf("frames %llu\n", static_cast<unsigned long long>(totalFrames));
        std::printf("frames per match min %u max %u mean %.1f\n", minFrames, maxFrames,
                    static_cast<double>(totalFrames) / static_cast<double>(matches));
        std::printf("wins robot 1 %ld robot 2 %ld\n", wins1, wins2);
        std::printf("max edge drift %.3g\n", maxDrift);
        std::printf("not ended %ld, non-finite %ld, drift over 0.1%% %ld\n", notEnded, nonFinite, drifted);
        return (notEnded || nonFinite || drifted) ? 1 : 0;
    } catch (const ProgramExit& exit) {
        std::fprintf(stderr, "soak: the game ended with status %d\n", exit.status);
        return exit.status ? exit.status : 1;
    }
}
