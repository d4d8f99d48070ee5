#include "render/projection.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace {

// The screen centre that perspective is taken about: (319, 174) on this display.
double centreX() { return static_cast<double>(maxScreenX() / 2); }
double centreY() { return static_cast<double>(maxScreenY() / 2); }

// Adding and taking away 1.5 * 2^52 rounds a double of magnitude below 2^51 to a whole
// number under the default rounding (halves to even), without a library call.
constexpr double roundingShift = 6755399441055744.0;

int16_t toScreenCoordinate(double v) {
    // Far-off points are clamped to what a 16-bit coordinate holds; the rasterizer clips.
    // Clamping before rounding gives the same result (a value rounding to the limit or
    // beyond it is clamped either way) and keeps the shift exact; NaN goes to the low end.
    if (!(v > -32768.0))
        return -32768;
    if (v >= 32767.0)
        return 32767;
    const double r = (v + roundingShift) - roundingShift;
    return static_cast<int16_t>(r);
}

} // namespace

Point3 projectPoint(const Point3& p) {
    double w = p.z / (-500.0) + 1.0;
    // A point exactly at the eye has no picture; projecting it as a hair in front of the
    // eye keeps every result finite (faces through such points are never drawn).
    if (w == 0.0)
        w = 1e-9;
    const double cx = centreX();
    const double cy = centreY();
    return Point3{(p.x - cx) / w + cx, (p.y - cy) / w + cy, p.z / w};
}

namespace {

// Two doubles worked on at once: the divisions, which dominate projection, then run in pairs.
// Each lane does exactly projectPoint's operations in its order, so results are the same doubles.
typedef double DoublePair __attribute__((vector_size(16)));

// The divisor w of two points at depths z, as projectPoint takes it.
DoublePair pairDivisor(const DoublePair& z) {
    const DoublePair w = z / (-500.0) + 1.0;
    const DoublePair hair = {1e-9, 1e-9};
    return w == 0.0 ? hair : w;
}

// Projected x and y of points a and b with their divisor w, as projectPoint gives them.
void projectPairXY(const Point3& a, const Point3& b, const DoublePair& w, DoublePair& px, DoublePair& py) {
    const double cx = centreX();
    const double cy = centreY();
    const DoublePair x = {a.x, b.x};
    const DoublePair y = {a.y, b.y};
    px = (x - cx) / w + cx;
    py = (y - cy) / w + cy;
}

// Points a and b projected, as projectPoint does each, lane 0 for a and lane 1 for b.
struct ProjectedPair {
    DoublePair x;
    DoublePair y;
    DoublePair z;
};

ProjectedPair projectPair(const Point3& a, const Point3& b) {
    const DoublePair z = {a.z, b.z};
    const DoublePair w = pairDivisor(z);
    ProjectedPair out;
    projectPairXY(a, b, w, out.x, out.y);
    out.z = z / w;
    return out;
}

// Writes a projected pair out as two points.
void storePair(const ProjectedPair& pair, Point3& outA, Point3& outB) {
    outA = Point3{pair.x[0], pair.y[0], pair.z[0]};
    outB = Point3{pair.x[1], pair.y[1], pair.z[1]};
}

typedef int32_t IntLanes __attribute__((vector_size(16)));
typedef int16_t ShortLanes __attribute__((vector_size(16)));

// The ends of a screen coordinate, read once per batch: kept in registers, the clamps below
// become single max and min instructions (GCC makes masks and blends of vector constants).
volatile const double lowestCoordinate = -32768.0;
volatile const double highestCoordinate = 32767.0;

// The ends of a screen coordinate in both lanes.
struct CoordinateRange {
    DoublePair low;
    DoublePair high;
};

CoordinateRange coordinateRange() {
    const double lowest = lowestCoordinate;
    const double highest = highestCoordinate;
    return CoordinateRange{{lowest, lowest}, {highest, highest}};
}

// toScreenCoordinate of both lanes without a branch, returned in 16-bit lanes 0 and 1: clamped
// to low..high (NaN to low), then v + 1.5 * 2^52 is 1.5 * 2^52 + round(v) exactly, whose low
// 32 bits are round(v) in two's complement (the lanes read on a little-endian machine).
static_assert(std::endian::native == std::endian::little);
ShortLanes screenCoordinatePair(DoublePair v, const DoublePair& low, const DoublePair& high) {
    v = v > low ? v : low;
    v = v < high ? v : high;
    const IntLanes bits = reinterpret_cast<IntLanes>(v + roundingShift);
    const ShortLanes lows = reinterpret_cast<ShortLanes>(__builtin_shufflevector(bits, bits, 0, 2, 0, 2));
    return __builtin_shufflevector(lows, lows, 0, 2, 1, 3, 4, 5, 6, 7);
}

// The screen positions of two projected points, x in px and y in py, as toScreenPoint gives
// each: x and y of the first in 16-bit lanes 0 and 1, of the second in lanes 2 and 3.
ShortLanes screenPairLanes(const DoublePair& px, const DoublePair& py, const CoordinateRange& range) {
    const ShortLanes sx = screenCoordinatePair(px, range.low, range.high);
    const ShortLanes sy = screenCoordinatePair(py, range.low, range.high);
    return __builtin_shufflevector(sx, sy, 0, 8, 1, 9, 2, 10, 3, 11);
}

// The screen positions of two projected points, as screenPairLanes gives them: into out[0]
// and out[1].
void screenPair(const DoublePair& px, const DoublePair& py, const CoordinateRange& range, ScreenPoint out[2]) {
    const ShortLanes both = screenPairLanes(px, py, range);
    std::memcpy(out, &both, 2 * sizeof out[0]);
}

} // namespace

void projectPoints(const Point3 points[], int count, Point3 out[]) {
    int i = 0;
    for (; i + 2 <= count; i += 2)
        storePair(projectPair(points[i], points[i + 1]), out[i], out[i + 1]);
    if (i < count)
        out[i] = projectPoint(points[i]);
}

ProjectedPart projectPart(const BodyPart& part) {
    ProjectedPart out{};
    projectPoints(&part.corners[1], 8, &out.corners[1]);
    return out;
}

namespace {

// Projects corners 1..8 of a part, as projectPart does, and takes their screen positions, as
// toScreenPoint does, two corners at a time.
void projectPartToScreen(const BodyPart& part, ProjectedPart& projected, ScreenPoint screen[9]) {
    const CoordinateRange range = coordinateRange();
    projected.corners[0] = Point3{0, 0, 0};
    screen[0] = ScreenPoint{0, 0};
    for (int c = 1; c <= 8; c += 2) {
        const ProjectedPair pair = projectPair(part.corners[c], part.corners[c + 1]);
        storePair(pair, projected.corners[c], projected.corners[c + 1]);
        screenPair(pair.x, pair.y, range, &screen[c]);
    }
}

// The mean of corners 1..8, each coordinate summed and divided by 8.
Point3 meanOfCorners(const Point3 corners[9]) {
    Point3 sum{0, 0, 0};
    for (int c = 1; c <= 8; ++c) {
        sum.x += corners[c].x;
        sum.y += corners[c].y;
        sum.z += corners[c].z;
    }
    return Point3{sum.x / 8, sum.y / 8, sum.z / 8};
}
// True when the face row names corners 1..8 only; a faulty table leaves the face undrawn.
bool validFace(const int16_t corners[5]) {
    // All four at once: each 16-bit lane less one must be below 8. A lane of 0 borrows from the
    // next, but its own lane then fails, so the answer stays right.
    uint64_t lanes;
    std::memcpy(&lanes, &corners[1], sizeof lanes);
    return ((lanes - 0x0001000100010001ull) & 0xFFF8FFF8FFF8FFF8ull) == 0;
}

// A face with a corner at or behind the eye (w <= 0) has no picture and is not drawn.
bool faceBeforeEye(const int16_t corners[5], const BodyPart& part) {
    for (int k = 1; k <= 4; ++k)
        if (!(part.corners[corners[k]].z < 500.0))
            return false;
    return true;
}

} // namespace

Point3 partCentre(const BodyPart& part) { return meanOfCorners(part.corners); }

Point3 partCentre(const ProjectedPart& part) { return meanOfCorners(part.corners); }

ScreenPoint toScreenPoint(const Point3& projected) {
    return ScreenPoint{toScreenCoordinate(projected.x), toScreenCoordinate(projected.y)};
}

void projectToScreen(const Point3 points[], int count, double dz, double nearLimit, ScreenPoint out[]) {
    // Only x and y are needed: the division for z is left out.
    const CoordinateRange range = coordinateRange();
    int i = 0;
    for (; i + 2 <= count; i += 2) {
        const DoublePair z = DoublePair{points[i].z, points[i + 1].z} + dz;
        const DoublePair w = pairDivisor(z);
        DoublePair px;
        DoublePair py;
        projectPairXY(points[i], points[i + 1], w, px, py);
        // All bits set in both coordinates of a point beyond the limit: (-1, -1).
        const IntLanes beyond = reinterpret_cast<IntLanes>(z > nearLimit);
        const ShortLanes hidden = reinterpret_cast<ShortLanes>(__builtin_shufflevector(beyond, beyond, 0, 2, 0, 2));
        const ShortLanes both = screenPairLanes(px, py, range) | hidden;
        std::memcpy(&out[i], &both, 2 * sizeof out[i]);
    }
    if (i < count) {
        const Point3 p{points[i].x, points[i].y, points[i].z + dz};
        out[i] = p.z > nearLimit ? ScreenPoint{-1, -1} : toScreenPoint(projectPoint(p));
    }
}

void findVisibleFaces(const int16_t faceCorners[7][5], const ProjectedPart& part, bool visible[7]) {
    const Point3 m = partCentre(part);
    visible[0] = false;
    for (int f = 1; f <= 6; ++f) {
        if (!validFace(faceCorners[f])) {
            visible[f] = false;
            continue;
        }
        const Point3& a = part.corners[faceCorners[f][1]];
        const Point3& b = part.corners[faceCorners[f][2]];
        const Point3& c = part.corners[faceCorners[f][3]];
        const double ux = a.x - b.x, uy = a.y - b.y, uz = a.z - b.z;
        const double vx = c.x - b.x, vy = c.y - b.y, vz = c.z - b.z;
        const double nx = uy * vz - uz * vy;
        const double ny = uz * vx - ux * vz;
        double nz = ux * vy - uy * vx;
        const double dx = a.x - m.x, dy = a.y - m.y, dz = a.z - m.z;
        // A normal pointing into the part is turned round; only its z is used.
        if (dx * nx + dy * ny + dz * nz < 0)
            nz = -nz;
        visible[f] = nz > 0;
    }
}

namespace {

// For each pair of faces f < g, the edges of f (bit k: corner k + 1 to the next) that g has
// too. Only faces whose rows name corners 1..8 take part: no other face is drawn.
struct SharedEdges {
    uint8_t of[7][7];
};

// A face's four edges as sets of corners, edge k in byte k with bit c - 1 set for each of its
// corners c (1..8).
uint32_t faceEdgeKeys(const int16_t corners[5]) {
    uint32_t keys = 0;
    for (int k = 0; k < 4; ++k) {
        const unsigned a = static_cast<unsigned>(corners[k + 1]);
        const unsigned b = static_cast<unsigned>(corners[(k + 1) % 4 + 1]);
        keys |= ((1u << (a - 1)) | (1u << (b - 1))) << (8 * k);
    }
    return keys;
}

// The edges of one face (bit k for edge k) that are also among another face's edges.
unsigned edgesAlsoIn(uint32_t keys, uint32_t others) {
    unsigned shared = 0;
    for (int k = 0; k < 4; ++k) {
        // A byte of v is zero where the other face has this edge.
        const uint32_t v = others ^ (((keys >> (8 * k)) & 0xFFu) * 0x01010101u);
        if (((v - 0x01010101u) & ~v & 0x80808080u) != 0)
            shared |= 1u << k;
    }
    return shared;
}

SharedEdges findSharedEdges(const int16_t faceCorners[7][5]) {
    SharedEdges shared{};
    uint32_t keys[7] = {};
    for (int f = 1; f <= 6; ++f)
        keys[f] = validFace(faceCorners[f]) ? faceEdgeKeys(faceCorners[f]) : 0;
    for (int f = 1; f <= 6; ++f)
        for (int g = f + 1; g <= 6; ++g)
            if (keys[f] != 0 && keys[g] != 0)
                shared.of[f][g] = static_cast<uint8_t>(edgesAlsoIn(keys[f], keys[g]));
    return shared;
}

void drawPart(const int16_t faceCorners[7][5], const SharedEdges& shared, const BodyPart& part,
              const int16_t faceColours[7]) {
    // Each corner's screen position is taken once, though up to three faces share it.
    ProjectedPart projected;
    ScreenPoint screenCorners[9];
    projectPartToScreen(part, projected, screenCorners);
    bool visible[7];
    findVisibleFaces(faceCorners, projected, visible);
    bool drawn[7];
    for (int f = 1; f <= 6; ++f)
        drawn[f] = visible[f] && faceBeforeEye(faceCorners[f], part);
    for (int f = 1; f <= 6; ++f) {
        if (!drawn[f])
            continue;
        // An edge that a later face outlines too is left to that face. Its outline comes after
        // everything drawn over this face's, in the same colour and over the same pixels (a line
        // and its reverse set the same pixels), so the picture is the same with one drawing less.
        unsigned later = 0;
        for (int g = f + 1; g <= 6; ++g)
            later |= drawn[g] ? shared.of[f][g] : 0u;
        ScreenPoint polygon[4];
        for (int k = 0; k < 4; ++k)
            polygon[k] = screenCorners[faceCorners[f][k + 1]];
        setSolidFill(faceColours[f]);
        fillPolygon(polygon, 0xFu & ~later);
    }
}

} // namespace

void drawPartSolid(const int16_t faceCorners[7][5], const BodyPart& part, const int16_t faceColours[7]) {
    drawPart(faceCorners, findSharedEdges(faceCorners), part, faceColours);
}

void orderPartsByDepth(const Robot& robot, int16_t order[12]) {
    double key[12];
    order[0] = 0;
    key[0] = 0;
    for (int r = 1; r <= partCount; ++r) {
        order[r] = static_cast<int16_t>(r);
        key[r] = partCentre(robot.parts[r]).z;
    }
    for (int r = 1; r <= partCount - 1; ++r) {
        for (int s = partCount; s >= r + 1; --s) {
            if (key[s] < key[r]) {
                const double k = key[r];
                key[r] = key[s];
                key[s] = k;
                const int16_t o = order[r];
                order[r] = order[s];
                order[s] = o;
            }
        }
    }
}

void drawRobot(const Robot& robot) {
    if (robot.hitFlash > 0) setDrawColor(colourRed);
    int16_t order[12];
    orderPartsByDepth(robot, order);
    // Every part has the robot's face rows: which edges faces share is found once.
    const SharedEdges shared = findSharedEdges(robot.faceCorners);
    for (int i = 1; i <= partCount; ++i)
        drawPart(robot.faceCorners, shared, robot.parts[order[i]], robot.faceColours);
    setDrawColor(colourWhite);
}

double robotDepthKey(const Robot& robot) { return robot.parts[1].corners[5].z; }
