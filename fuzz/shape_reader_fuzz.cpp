// Feeds arbitrary bytes to the shape-file reader, from memory. A runtime error is a normal
// outcome and prints nothing; a crash, a sanitizer report or a broken result is a finding.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/system.h"
#include "robot/robot.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    echoRuntimeErrors(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Robot robot;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        readShapeBytes(robot, bytes, "Rob.crd");
    } catch (const ProgramExit& exit) {
        // Only the reader's own error codes may come out of the bytes.
        if (exit.status != 106 && exit.status != 201) {
            __builtin_trap();
        }
        return 0;
    }
    // Accepted bytes hold face corners 1..8 and finite coordinates only.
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
