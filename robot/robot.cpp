#include "robot/robot.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/system.h"

namespace {

// Runtime error for a shape file that is not a regular file (a pipe, a device, a socket).
constexpr int notRegularFileError = 5;

// An open file descriptor, closed when the reader is done with it.
struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0)
            close(fd);
    }
};

// The shape file's bytes, from an open file read in chunks as far as the numbers need
// it, or from memory as one chunk: the current chunk, the read position in it, and the
// line that position is on.
struct ShapeReader {
    std::string path;                 // the file's path, or the name of the bytes
    Descriptor file;                  // the open file; -1 when reading memory
    std::string_view memory;          // the bytes, when reading memory
    bool memoryTaken = false;         // the bytes were handed out as the chunk
    char buffer[4096];
    const char* chunk = buffer;
    size_t pos = 0;
    size_t len = 0;
    int line = 1;
    bool ended = false; // code 26 or the end of the data was reached
};

bool sameIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// File names here are case-sensitive, the figure's two names are not. Called when the
// exact name does not exist: the directory entry whose name matches ignoring ASCII case,
// the first in sorted (byte) order when several do; empty when none does.
std::string findIgnoringCase(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    DIR* d = opendir(dir.c_str());
    if (!d)
        return std::string();
    std::string best;
    while (dirent* e = readdir(d)) {
        const std::string entry = e->d_name;
        if (sameIgnoringCase(entry, name) && (best.empty() || entry < best))
            best = entry;
    }
    closedir(d);
    if (best.empty())
        return std::string();
    return slash == std::string::npos ? best : dir + best;
}

[[noreturn]] void failAt(const ShapeReader& in, int code) {
    runtimeError(code, in.path + " line " + std::to_string(in.line));
}

// Opens without waiting: a pipe with no writer would otherwise block the open for ever.
int openNow(const std::string& path) {
    return open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

void openShapeFile(ShapeReader& in, std::string_view requested) {
    in.path = std::string(requested);
    errno = 0;
    int fd = openNow(in.path);
    if (fd < 0 && errno == ENOENT) {
        // Only a name that does not exist is looked up again ignoring case; an exact
        // file that cannot be opened reports its own error.
        const std::string other = findIgnoringCase(in.path);
        if (!other.empty()) {
            in.path = other;
            errno = 0;
            fd = openNow(in.path);
        } else {
            errno = ENOENT;
        }
    }
    if (fd < 0) {
        const int code = errno != 0 ? errno : 2;
        // A signal that cut the open short is the end asked for, not a fault of the file.
        endIfRequested();
        runtimeError(code, in.path);
    }
    in.file.fd = fd;
    // Only a regular file has an end: a pipe, a device or a socket may never end.
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        const int code = errno != 0 ? errno : 5;
        runtimeError(code, in.path);
    }
    if (S_ISDIR(info.st_mode))
        runtimeError(EISDIR, in.path);
    if (!S_ISREG(info.st_mode))
        runtimeError(notRegularFileError, in.path + " (not a regular file)");
}

// The next chunk into in.chunk and in.len (0 at the end of the data).
void nextChunk(ShapeReader& in) {
    in.pos = 0;
    if (in.file.fd < 0) {
        in.chunk = in.memory.data();
        in.len = in.memoryTaken ? 0 : in.memory.size();
        in.memoryTaken = true;
        return;
    }
    // A long file may take a while: an end asked for meanwhile still ends the program.
    ssize_t got = -1;
    for (;;) {
        endIfRequested();
        errno = 0;
        got = read(in.file.fd, in.buffer, sizeof in.buffer);
        if (got >= 0 || errno != EINTR)
            break;
    }
    if (got < 0)
        runtimeError(errno != 0 ? errno : 5, in.path);
    in.chunk = in.buffer;
    in.len = static_cast<size_t>(got);
}

// The next byte (0..255) without taking it, or -1 once code 26 or the end of the data
// is reached: from then on the file has ended for good.
int peekByte(ShapeReader& in) {
    if (in.ended)
        return -1;
    if (in.pos == in.len) {
        nextChunk(in);
        if (in.len == 0) {
            in.ended = true;
            return -1;
        }
    }
    const int c = static_cast<unsigned char>(in.chunk[in.pos]);
    if (c == 26) {
        in.ended = true;
        return -1;
    }
    return c;
}

// Takes the byte just peeked, counting line ends (CR, LF alone, or CR LF as one).
void takeByte(ShapeReader& in) {
    const char c = in.chunk[in.pos++];
    if (c == '\n' || (c == '\r' && peekByte(in) != '\n'))
        ++in.line;
}

// Skips to just past the next line end: a CR (and an LF right after it), or an LF alone.
void skipLine(ShapeReader& in) {
    for (int c = peekByte(in); c >= 0; c = peekByte(in)) {
        takeByte(in);
        if (c == '\n')
            return;
        if (c == '\r') {
            if (peekByte(in) == '\n')
                takeByte(in);
            return;
        }
    }
}

// Reads the next run of characters above code 32, skipping codes 0..32 before it.
// Returns false when the file has ended.
bool nextWord(ShapeReader& in, std::string& word) {
    word.clear();
    int c = peekByte(in);
    while (c >= 0 && c <= 32) {
        takeByte(in);
        c = peekByte(in);
    }
    if (c < 0)
        return false;
    while (c > 32) {
        word.push_back(static_cast<char>(c));
        takeByte(in);
        c = peekByte(in);
    }
    return true;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// An optional sign and decimal digits, as a whole, within -32768..32767.
bool parseInteger(const std::string& w, int16_t& out) {
    size_t i = 0;
    bool negative = false;
    if (i < w.size() && (w[i] == '+' || w[i] == '-'))
        negative = w[i++] == '-';
    if (i == w.size())
        return false;
    long value = 0;
    for (; i < w.size(); ++i) {
        if (!isDigit(w[i]))
            return false;
        value = value * 10 + (w[i] - '0');
        if (value > 32768)
            return false;
    }
    if (negative)
        value = -value;
    if (value < -32768 || value > 32767)
        return false;
    out = static_cast<int16_t>(value);
    return true;
}

// Magnitude order of a valid real's text: the power of ten of its first nonzero digit,
// exponent included (saturated). Only asked when the value does not fit a double.
long decimalOrder(const std::string& w) {
    size_t i = (w[0] == '+' || w[0] == '-') ? 1 : 0;
    long order = 0;
    bool found = false;
    long intDigits = 0;
    size_t j = i;
    while (j < w.size() && isDigit(w[j])) { ++intDigits; ++j; }
    for (long k = 0; k < intDigits; ++k) {
        if (w[i + k] != '0') { order = intDigits - 1 - k; found = true; break; }
    }
    if (j < w.size() && w[j] == '.') {
        ++j;
        for (long k = 1; j < w.size() && isDigit(w[j]); ++j, ++k) {
            if (!found && w[j] != '0') { order = -k; found = true; }
        }
    }
    long exponent = 0;
    if (j < w.size() && (w[j] == 'e' || w[j] == 'E')) {
        ++j;
        bool negative = false;
        if (w[j] == '+' || w[j] == '-')
            negative = w[j++] == '-';
        for (; j < w.size(); ++j)
            exponent = std::min(exponent * 10 + (w[j] - '0'), 1000000L);
        if (negative)
            exponent = -exponent;
    }
    return order + exponent;
}

// An optional sign, digits with an optional fraction, and an optional exponent; finite.
// Too small to hold reads as zero; too large is malformed.
bool parseReal(const std::string& w, double& out) {
    size_t i = 0;
    if (i < w.size() && (w[i] == '+' || w[i] == '-'))
        ++i;
    const size_t unsignedStart = i;
    size_t digits = 0;
    while (i < w.size() && isDigit(w[i])) { ++i; ++digits; }
    if (i < w.size() && w[i] == '.') {
        ++i;
        while (i < w.size() && isDigit(w[i])) { ++i; ++digits; }
    }
    if (digits == 0)
        return false;
    if (i < w.size() && (w[i] == 'e' || w[i] == 'E')) {
        ++i;
        if (i < w.size() && (w[i] == '+' || w[i] == '-'))
            ++i;
        size_t expDigits = 0;
        while (i < w.size() && isDigit(w[i])) { ++i; ++expDigits; }
        if (expDigits == 0)
            return false;
    }
    if (i != w.size())
        return false;
    // from_chars reads '.' whatever the locale; it takes no '+', so the sign is applied here.
    const bool negative = w[0] == '-';
    double value = 0.0;
#if defined(__cpp_lib_to_chars)
    const auto result = std::from_chars(w.data() + unsignedStart, w.data() + w.size(), value);
#else
    // A standard library without from_chars for reals (the browser build's): strtod, in
    // the C locale the program never leaves, on the word already checked above.
    struct {
        std::errc ec;
        const char* ptr;
    } result{};
    char* end = nullptr;
    errno = 0;
    value = std::strtod(w.c_str() + unsignedStart, &end);
    result.ec = errno == ERANGE ? std::errc::result_out_of_range : std::errc();
    result.ptr = end;
#endif
    if (result.ec == std::errc::result_out_of_range) {
        if (decimalOrder(w) >= 0)
            return false;
        value = 0.0;
    } else if (result.ec != std::errc() || result.ptr != w.data() + w.size() || !std::isfinite(value)) {
        return false;
    }
    out = negative ? -value : value;
    return true;
}

int16_t readInteger(ShapeReader& in) {
    std::string w;
    if (!nextWord(in, w))
        return 0;
    int16_t v = 0;
    if (!parseInteger(w, v))
        failAt(in, 106);
    return v;
}

double readReal(ShapeReader& in) {
    std::string w;
    if (!nextWord(in, w))
        return 0.0;
    double v = 0.0;
    if (!parseReal(w, v))
        failAt(in, 106);
    return v;
}

Point3 mean4(const BodyPart& p, int a, int b, int c, int d) {
    return Point3{
        (p.corners[a].x + p.corners[b].x + p.corners[c].x + p.corners[d].x) / 4,
        (p.corners[a].y + p.corners[b].y + p.corners[c].y + p.corners[d].y) / 4,
        (p.corners[a].z + p.corners[b].z + p.corners[c].z + p.corners[d].z) / 4,
    };
}

// Reads the face table and the parts from the reader's bytes.
void readShape(Robot& robot, ShapeReader& in) {
    for (int f = 1; f <= faceCount; ++f) {
        for (int k = 1; k <= 4; ++k) {
            const int16_t corner = readInteger(in);
            // A corner outside 1..8 would index outside the part: a range-check error.
            if (corner < 1 || corner > 8)
                failAt(in, 201);
            robot.faceCorners[f][k] = corner;
        }
    }
    for (int p = 1; p <= partCount; ++p) {
        skipLine(in); // the rest of the line with the last number read
        skipLine(in); // the part's title line
        for (int c = 1; c <= 8; ++c) {
            Point3& pt = robot.parts[p].corners[c];
            pt.x = readReal(in);
            pt.y = readReal(in);
            pt.z = readReal(in);
        }
    }
}

} // namespace

std::string readShapeFile(Robot& robot, std::string_view path) {
    ShapeReader in;
    openShapeFile(in, path);
    readShape(robot, in);
    return in.path;
}

void readShapeBytes(Robot& robot, std::string_view bytes, std::string_view name) {
    ShapeReader in;
    in.path = std::string(name);
    in.memory = bytes;
    readShape(robot, in);
}

Joint computeHipJoint(const Robot& robot) {
    const BodyPart& pelvis = robot.parts[3];
    return Joint{mean4(pelvis, 5, 6, 1, 2), mean4(pelvis, 8, 7, 3, 4)};
}

Joint computeLimbJoint(const Robot& robot, int part) {
    const Point3* c = robot.parts[part].corners;
    const double w = c[8].x - c[5].x;
    return Joint{
        Point3{c[5].x, c[5].y + w / 2, (c[5].z + c[6].z) / 2},
        Point3{c[8].x, c[5].y + w / 2, (c[8].z + c[3].z) / 2},
    };
}

void computeHeadingJoint(Robot& robot) {
    const BodyPart& torso = robot.parts[2];
    robot.joints[8] = Joint{mean4(torso, 2, 6, 7, 3), mean4(torso, 1, 5, 8, 4)};
}

std::string loadRobot(Robot& robot, std::string_view path) {
    std::string file = readShapeFile(robot, path);
    robot.guard = 0;
    robot.joints[1] = computeHipJoint(robot);
    const Joint knee = computeLimbJoint(robot, 9);
    robot.joints[2] = knee;
    robot.joints[7] = knee;
    robot.joints[3] = computeLimbJoint(robot, 4);
    robot.joints[4] = computeLimbJoint(robot, 6);
    robot.joints[5] = computeLimbJoint(robot, 5);
    robot.joints[6] = computeLimbJoint(robot, 7);
    computeHeadingJoint(robot);
    robot.health = 200;
    robot.hitFlash = 0;
    robot.retreatCount = 1;
    return file;
}

void moveRobot(Robot& robot, double dx, double dy, double dz) {
    Matrix4 m;
    makeTranslation(m, dx, dy, dz);
    for (int p = 1; p <= partCount; ++p)
        transformBodyPart(robot.parts[p], m);
    for (int j = 1; j <= jointCount; ++j)
        transformJoint(robot.joints[j], m);
}

void turnRobot(Robot& robot, int16_t angle, int axis) {
    if (axis < 0 || axis > 2)
        return; // no such axis: nothing to turn about
    const BodyPart& pelvis = robot.parts[3];
    Point3 centre{0, 0, 0};
    for (int c = 1; c <= 8; ++c) {
        centre.x += pelvis.corners[c].x;
        centre.y += pelvis.corners[c].y;
        centre.z += pelvis.corners[c].z;
    }
    const double cx = roundHalfEven(centre.x / 8);
    const double cy = roundHalfEven(centre.y / 8);
    const double cz = roundHalfEven(centre.z / 8);
    Matrix4 m, r, t2;
    makeTranslation(m, -cx, -cy, -cz);
    if (axis == 0)
        makeRotationX(r, angle);
    else if (axis == 1)
        makeRotationY(r, angle);
    else
        makeRotationZ(r, angle);
    multiplyMatrices(m, r, m);
    makeTranslation(t2, cx, cy, cz);
    multiplyMatrices(m, t2, m);
    for (int p = 1; p <= partCount; ++p)
        transformBodyPart(robot.parts[p], m);
    for (int j = 1; j <= jointCount; ++j)
        transformJoint(robot.joints[j], m);
}
