// The shape-file reader: layouts, line ends, the end-of-file rules, malformed numbers,
// open failures and the lookup of the file name ignoring letter case.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "robot/robot.h"
#include "tests/support/robot_files.h"

namespace {

// Line number (1-based) of the title line of part p, and of its corner c, in an LF layout
// with the face table on six lines.
int titleLine(int p) { return 7 + 9 * (p - 1); }
int cornerLine(int p, int c) { return titleLine(p) + c; }

std::string replaceLine(const std::string& text, int line, const std::string& content)
{
    size_t start = 0;
    for (int l = 1; l < line; ++l) {
        start = text.find('\n', start) + 1;
    }
    const size_t end = text.find('\n', start);
    return text.substr(0, start) + content + text.substr(end);
}

std::string lfText() { return referenceShapeText(ShapeLayout{"\n", 4, ""}); }

std::string bytesOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reads the file, and its bytes from memory too: both must give the same robot.
Robot readFile(const std::string& path)
{
    Robot r{};
    const std::string found = readShapeFile(r, path);
    Robot fromMemory{};
    readShapeBytes(fromMemory, bytesOf(found), found);
    EXPECT_EQ(std::memcmp(r.parts, fromMemory.parts, sizeof r.parts), 0) << "read from memory";
    EXPECT_EQ(std::memcmp(r.faceCorners, fromMemory.faceCorners, sizeof r.faceCorners), 0) << "read from memory";
    return r;
}

// Reads a bad file, and its bytes from memory: both must stop with the same error.
int errorOfFile(const std::string& path, std::string& message)
{
    Robot r{};
    const int status = runtimeStatus([&] { readShapeFile(r, path); }, message);
    std::string fromMemory;
    EXPECT_EQ(runtimeStatus([&] { readShapeBytes(r, bytesOf(path), path); }, fromMemory), status) << "read from memory";
    EXPECT_EQ(fromMemory, message) << "read from memory";
    return status;
}

} // namespace

TEST(ShapeFileLayout, LineEndsAndFaceTableLayoutsReadTheSame)
{
    const ShapeLayout layouts[] = {
        {"\r\n", 4, ""},
        {"\n", 4, ""},
        {"\r", 4, ""},
        {"\r\n", 24, ""},
        {"\n", 1, ""},
        {"\r", 1, ""},
        {"\r\n", 4, " 77 trailing text"},
        {"\n", 24, "\t; 1 2 3"},
        {"\r", 4, " x"},
    };
    ScratchDir dir;
    int n = 0;
    for (const ShapeLayout& layout : layouts) {
        SCOPED_TRACE("layout " + std::to_string(n));
        const std::string path = dir.write("shape" + std::to_string(n++), referenceShapeText(layout));
        expectReferenceShape(readFile(path));
    }
}

TEST(ShapeFileLayout, LineEndsAndNumbersAcrossReadChunks)
{
    // A long title line moves the following CR LF and numbers across the reader's 4096-byte
    // chunk boundary one byte at a time.
    ScratchDir dir;
    const std::string text = referenceShapeText();
    const size_t titleEnd = text.find("\r\n", text.find("part 1 title"));
    for (size_t pad = 4096 - titleEnd - 12; pad <= 4096 - titleEnd + 4; ++pad) {
        SCOPED_TRACE(pad);
        const std::string padded = text.substr(0, titleEnd) + std::string(pad, 'x') + text.substr(titleEnd);
        expectReferenceShape(readFile(dir.write("long", padded)));
        // Line ends are counted once across the boundary too.
        const std::string bad = padded.substr(0, padded.rfind("\r\n", padded.size() - 3) + 2) + "1 2 oops\r\n";
        const std::string path = dir.write("bad", bad);
        std::string message;
        EXPECT_EQ(errorOfFile(path, message), 106);
        EXPECT_EQ(message, "Runtime error 106 at " + path + " line " + std::to_string(cornerLine(11, 8)) + ".\n");
    }
}

TEST(ShapeFileLayout, NumberFormsAndSeparators)
{
    ScratchDir dir;
    const struct {
        std::string line;
        Point3 corner;
    } cases[] = {
        {"+1.5 -2.5e1 .5", {1.5, -25, 0.5}},
        {"5. 1E2 1e-400", {5, 100, 0}},
        {"-0 007 -32769", {0, 7, -32769}},
        {"\v1\f\x01 2\x1f  3e+0 ", {1, 2, 3}},
        {"  12345678901234567890 -1.25E-3 0.000", {12345678901234567890.0, -0.00125, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string path = dir.write("n", replaceLine(lfText(), cornerLine(3, 2), c.line));
        const Robot r = readFile(path);
        EXPECT_EQ(r.parts[3].corners[2].x, c.corner.x);
        EXPECT_EQ(r.parts[3].corners[2].y, c.corner.y);
        EXPECT_EQ(r.parts[3].corners[2].z, c.corner.z);
        EXPECT_EQ(r.parts[3].corners[3].x, referenceCorner(3, 3).x);
    }
    // Integers may carry a sign and leading zeros.
    expectReferenceShape(readFile(dir.write("i", replaceLine(lfText(), 1, "+1 02 003 0004"))));
}

TEST(ShapeFileEnd, EndOfDataAndCode26ReadAsZero)
{
    ScratchDir dir;
    const std::string text = lfText();
    const size_t part5 = text.find("part 5 title");

    // Only the face table (with or without its last line end).
    const std::string faces = text.substr(0, text.find("part 1 title"));
    expectReferenceShape(readFile(dir.write("a", faces)), 0);
    expectReferenceShape(readFile(dir.write("b", faces.substr(0, faces.size() - 1))), 0);

    // The data stops after part 4, or code 26 stands there: later numbers, even valid
    // ones, read as 0 and the line skips do nothing.
    expectReferenceShape(readFile(dir.write("c", text.substr(0, part5))), 4);
    expectReferenceShape(readFile(dir.write("d", text.substr(0, part5) + "\x1a" + text.substr(part5))), 4);
    expectReferenceShape(readFile(dir.write("e", text.substr(0, part5 - 1) + "\x1a\n9 9 9\n" + text.substr(part5))),
                         4);

    // Code 26 right after a number ends both the number and the file.
    const size_t corner3 = text.find('\n', text.find("part 2 title"));
    std::string cut = text.substr(0, corner3) + "\n1.5 2.5 3.5\x1a 4 5 6\n" + text.substr(corner3 + 1);
    const Robot r = readFile(dir.write("f", cut));
    EXPECT_EQ(r.parts[2].corners[1].z, 3.5);
    EXPECT_EQ(r.parts[2].corners[2].x, 0);
    EXPECT_EQ(r.parts[11].corners[8].z, 0);
    EXPECT_EQ(r.parts[1].corners[8].x, referenceCorner(1, 8).x);
}

TEST(ShapeFileErrors, MalformedNumbersAndBadCornersStopWithTheirLine)
{
    const struct {
        int line;
        std::string content;
        int status;
    } cases[] = {
        {1, "1 2 x 4", 106},
        {2, "5 6 7 8.0", 106},
        {3, "1 2 6 40000", 106},
        {3, "1 2 6 -32769", 106},
        {5, "3 4 8 32768", 106},
        {5, "3 4 + 7", 106},
        {4, "2 3 7 0", 201},
        {6, "4 1 5 9", 201},
        {2, "5 6 -7 8", 201},
        {cornerLine(3, 2), "1.2.3 0 0", 106},
        {cornerLine(3, 2), "0 1e999 0", 106},
        {cornerLine(3, 2), "0 0 -", 106},
        {cornerLine(1, 1), "1e 0 0", 106},
        {cornerLine(1, 1), "1e+ 0 0", 106},
        {cornerLine(11, 8), "0x10 0 0", 106},
        {cornerLine(11, 8), "1,5 0 0", 106},
        {cornerLine(6, 4), "nan 0 0", 106},
        {cornerLine(6, 4), "0 inf 0", 106},
        {cornerLine(6, 4), "0 0 .", 106},
        {cornerLine(6, 4), "0 0 --1", 106},
    };
    ScratchDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        const std::string path = dir.write("bad", replaceLine(lfText(), c.line, c.content));
        std::string message;
        EXPECT_EQ(errorOfFile(path, message), c.status);
        EXPECT_EQ(message, "Runtime error " + std::to_string(c.status) + " at " + path + " line " +
                               std::to_string(c.line) + ".\n");
    }
}

TEST(ShapeFileErrors, ShiftedTitleAndShortFaceTable)
{
    ScratchDir dir;
    std::string message;

    // An extra blank line before a title makes the title be read as numbers.
    const std::string text = lfText();
    const size_t title = text.find("part 2 title");
    const std::string shifted = dir.write("s", text.substr(0, title) + "\n" + text.substr(title));
    EXPECT_EQ(errorOfFile(shifted, message), 106);
    EXPECT_EQ(message, "Runtime error 106 at " + shifted + " line " + std::to_string(titleLine(2) + 1) + ".\n");

    // A face table cut short would leave corner numbers 0: rejected like any bad corner.
    const std::string empty = dir.write("empty", "");
    EXPECT_EQ(errorOfFile(empty, message), 201);
    EXPECT_EQ(message, "Runtime error 201 at " + empty + " line 1.\n");
    const std::string partial = dir.write("partial", "1 2 3 4\r\n5 6 7 8\r\n1 2");
    EXPECT_EQ(errorOfFile(partial, message), 201);
    EXPECT_EQ(message, "Runtime error 201 at " + partial + " line 3.\n");
}

TEST(ShapeFileOpen, MissingFileAndDirectory)
{
    ScratchDir dir;
    Robot r{};
    std::string message;
    const std::string missing = dir.path + "Rob.crd";
    EXPECT_EQ(runtimeStatus([&] { loadRobot(r, missing); }, message), 2);
    EXPECT_EQ(message, "Runtime error 2 at " + missing + ".\n");

    const std::string inMissingDir = dir.path + "nowhere/Rob.crd";
    EXPECT_EQ(runtimeStatus([&] { readShapeFile(r, inMissingDir); }, message), 2);

    // A name that is a folder opens but cannot be read: the system's error code (EISDIR).
    std::filesystem::create_directory(dir.path + "Folder");
    EXPECT_EQ(runtimeStatus([&] { readShapeFile(r, dir.path + "Folder"); }, message), EISDIR);
    EXPECT_EQ(message, "Runtime error " + std::to_string(EISDIR) + " at " + dir.path + "Folder.\n");

    // An exact name that exists but cannot be opened reports its own error, even when
    // another spelling would open: here a link to itself (ELOOP).
    dir.write("ROB.crd", referenceShapeText());
    std::filesystem::create_symlink("Rob.crd", dir.path + "Rob.crd");
    EXPECT_EQ(runtimeStatus([&] { readShapeFile(r, dir.path + "Rob.crd"); }, message), ELOOP);
    EXPECT_EQ(message, "Runtime error " + std::to_string(ELOOP) + " at " + dir.path + "Rob.crd.\n");
    expectReferenceShape(readFile(dir.path + "rob.CRD"));

    // Only names that match as a whole count.
    dir.write("Rob.crd.bak", referenceShapeText());
    EXPECT_EQ(runtimeStatus([&] { readShapeFile(r, dir.path + "Rob.crd.ba"); }, message), 2);
}

TEST(ShapeFileOpen, AnythingButARegularFileIsAnErrorAtOnce)
{
    // A pipe nobody writes to would block the open for ever, an endless device would
    // be read for ever; both must fail at once. The alarm ends a hang as a failure.
    ScratchDir dir;
    ASSERT_EQ(mkfifo((dir.path + "fifo").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", dir.path + "zero");
    Robot r{};
    std::string message;
    for (const char* name : {"fifo", "zero"}) {
        SCOPED_TRACE(name);
        const std::string path = dir.path + name;
        alarm(20);
        EXPECT_EQ(runtimeStatus([&] { loadRobot(r, path); }, message), 5);
        alarm(0);
        EXPECT_EQ(message, "Runtime error 5 at " + path + " (not a regular file).\n");
    }
}

TEST(ShapeFileOpen, BothNamesFindTheOneFile)
{
    ScratchDir dir;
    dir.write("Rob.crd", referenceShapeText());
    expectReferenceShape(readFile(dir.path + "Rob.crd"));
    expectReferenceShape(readFile(dir.path + "Rob.Crd"));
    expectReferenceShape(readFile(dir.path + "ROB.CRD"));

    // Several matches: the exact name if present, else the first in sorted order.
    ScratchDir many;
    const std::string faces = lfText().substr(0, lfText().find("part 1 title"));
    many.write("rob.crd", faces + "a\n1 1 1\n");
    many.write("ROB.crd", faces + "a\n2 2 2\n");
    many.write("Rob.cRd", faces + "a\n3 3 3\n");
    EXPECT_EQ(readFile(many.path + "rob.crd").parts[1].corners[1].x, 1);
    EXPECT_EQ(readFile(many.path + "Rob.cRd").parts[1].corners[1].x, 3);
    EXPECT_EQ(readFile(many.path + "Rob.Crd").parts[1].corners[1].x, 2); // "ROB.crd" sorts first
}

TEST(ShapeFileOpen, ShippedFigureUnderBothNames)
{
    // The working directory holds the shipped Rob.crd; a name without a folder is looked up there.
    const Robot a = readFile("Rob.crd");
    const Robot b = readFile("Rob.Crd");
    EXPECT_EQ(std::memcmp(a.parts, b.parts, sizeof a.parts), 0);
    EXPECT_EQ(std::memcmp(a.faceCorners, b.faceCorners, sizeof a.faceCorners), 0);
    for (int p = 1; p <= partCount; ++p) {
        EXPECT_NE(a.parts[p].corners[8].x, a.parts[p].corners[5].x) << "part " << p << " has no width";
    }
}
