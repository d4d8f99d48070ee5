/*
 * Produces shape file text, puts it in a scratch folder and checks what a reader made of it. The
 * face table and referenceCorner are the common source: referenceShapeText writes them out and
 * expectReferenceShape compares a loaded robot with the same values. runtimeStatus covers the
 * input that must stop the program instead.
 */
#include "tests/support/robot_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/system.h"

ScratchDir::ScratchDir()
{
    std::string pattern = testing::TempDir() + "shapeXXXXXX";
    // mkdtemp replaces the six X characters inside pattern itself, so pattern holds the real
    // folder name afterwards.
    if (mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "cannot make a scratch folder from " << pattern;
    }
    path = pattern + "/";
}

ScratchDir::~ScratchDir()
{
    std::error_code ignored;
    // The overload with an error code does not throw for file system errors, which would be fatal
    // in a destructor.
    std::filesystem::remove_all(path, ignored);
}

std::string ScratchDir::write(const std::string& name, const std::string& bytes) const
{
    const std::string full = path + name;
    // Binary mode keeps CR LF and lone LF exactly as given. The stream closes when the function
    // returns, so the file is complete before the caller opens it.
    std::ofstream out(full, std::ios::binary);
    out << bytes;
    return full;
}

const int referenceFaces[7][5] = {
    {0, 0, 0, 0, 0}, {0, 1, 2, 3, 4}, {0, 5, 6, 7, 8}, {0, 1, 2, 6, 5},
    {0, 2, 3, 7, 6}, {0, 3, 4, 8, 7}, {0, 4, 1, 5, 8},
};

Point3 referenceCorner(int p, int c)
{
    // Part 1 corner 1 is (11.25, -7.5, 2.5) and corner 2 is (12.25, -8, -4). Halves and quarters
    // are exact in binary, so the text can be read back and compared without a tolerance.
    return {p * 10.0 + c + 0.25, -(p * 7.0) - c * 0.5, (c % 2 == 0 ? -1.0 : 1.0) * (p + c * 1.5)};
}

namespace {

std::string number(double v)
{
    std::ostringstream out;
    // Seventeen significant digits are enough to read any finite double back unchanged.
    out.precision(17);
    out << v;
    return out.str();
}

} // namespace

std::string referenceShapeText(const ShapeLayout& layout)
{
    std::string text;
    int onLine = 0;
    for (int f = 1; f <= 6; ++f) {
        for (int k = 1; k <= 4; ++k) {
            text += std::to_string(referenceFaces[f][k]);
            ++onLine;
            const bool last = f == 6 && k == 4;
            // The count runs on across faces, so a line may hold several faces or part of one. The
            // last number ends its line even when the line is not full; with 5 per line, the fifth
            // line holds only 4.
            if (onLine == layout.faceNumbersPerLine || last) {
                if (last) {
                    text += layout.afterBlock;
                }
                text += layout.eol;
                onLine = 0;
            } else {
                text += ' ';
            }
        }
    }
    for (int p = 1; p <= partCount; ++p) {
        // The title holds numbers of its own, so a reader that does not skip the whole line takes
        // them for coordinates.
        text += "part " + std::to_string(p) + " title 1 2 3" + layout.eol;
        for (int c = 1; c <= 8; ++c) {
            const Point3 q = referenceCorner(p, c);
            text += number(q.x) + " " + number(q.y) + "\t" + number(q.z);
            if (c == 8) {
                text += layout.afterBlock;
            }
            text += layout.eol;
        }
    }
    return text;
}

std::string shapeTextFor(const Robot& robot)
{
    std::string text;
    for (int f = 1; f <= 6; ++f) {
        for (int k = 1; k <= 4; ++k) {
            text += std::to_string(robot.faceCorners[f][k]) + (k < 4 ? " " : "\r\n");
        }
    }
    for (int p = 1; p <= partCount; ++p) {
        text += "part " + std::to_string(p) + "\r\n";
        for (int c = 1; c <= 8; ++c) {
            const Point3& q = robot.parts[p].corners[c];
            text += number(q.x) + " " + number(q.y) + " " + number(q.z) + "\r\n";
        }
    }
    return text;
}

void expectReferenceShape(const Robot& robot, int lastPart)
{
    for (int f = 1; f <= 6; ++f) {
        for (int k = 1; k <= 4; ++k) {
            EXPECT_EQ(robot.faceCorners[f][k], referenceFaces[f][k]) << "face " << f << " corner " << k;
        }
    }
    for (int p = 1; p <= partCount; ++p) {
        for (int c = 1; c <= 8; ++c) {
            // A lastPart below partCount suits a file that breaks off early: the parts after it
            // must still be zero.
            const Point3 want = p <= lastPart ? referenceCorner(p, c) : Point3{0, 0, 0};
            const Point3& got = robot.parts[p].corners[c];
            EXPECT_EQ(got.x, want.x) << "part " << p << " corner " << c;
            EXPECT_EQ(got.y, want.y) << "part " << p << " corner " << c;
            EXPECT_EQ(got.z, want.z) << "part " << p << " corner " << c;
        }
    }
}

int runtimeStatus(const std::function<void()>& action, std::string& message)
{
    testing::internal::CaptureStderr();
    int status = -1;
    try {
        action();
        // Reached only when the action returns normally. The status then stays -1, and the capture
        // is still ended below, as a later capture needs.
        ADD_FAILURE() << "the program did not stop";
    } catch (const ProgramExit& exit) {
        status = exit.status;
    }
    message = testing::internal::GetCapturedStderr();
    return status;
}

BodyPart boxPart(double left, double right, double top, double bottom, double back, double front)
{
    BodyPart b{};
    b.corners[1] = {left, bottom, front};
    b.corners[2] = {left, bottom, back};
    b.corners[3] = {right, bottom, back};
    b.corners[4] = {right, bottom, front};
    for (int c = 1; c <= 4; ++c) {
        b.corners[c + 4] = {b.corners[c].x, top, b.corners[c].z};
    }
    return b;
}

