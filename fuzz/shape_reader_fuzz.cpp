// Feeds arbitrary bytes to the shape-file reader. A runtime error is a normal outcome;
// a crash, a sanitizer report or a broken result is a finding.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "platform/system.h"
#include "robot/robot.h"

namespace {

const std::string& scratchPath()
{
    static const std::string path = "/tmp/shape_reader_fuzz_" + std::to_string(getpid()) + ".crd";
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = scratchPath();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        return 0;
    }
    if (size > 0) {
        std::fwrite(data, 1, size, f);
    }
    std::fclose(f);

    static Robot robot;
    try {
        loadRobot(robot, path);
    } catch (const ProgramExit& exit) {
        // Only the reader's own error codes may come out of a file that opened.
        if (exit.status != 106 && exit.status != 201) {
            __builtin_trap();
        }
        return 0;
    }
    // A file that was accepted holds face corners 1..8 and finite coordinates only.
    for (int face = 1; face <= faceCount; ++face) {
        for (int k = 1; k <= 4; ++k) {
            if (robot.faceCorners[face][k] < 1 || robot.faceCorners[face][k] > 8) {
                __builtin_trap();
            }
        }
    }
    for (int p = 1; p <= partCount; ++p) {
        for (int c = 1; c <= 8; ++c) {
            const Point3& q = robot.parts[p].corners[c];
            if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z)) {
                __builtin_trap();
            }
        }
    }
    return 0;
}
