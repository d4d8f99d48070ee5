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
typedef int64_t LongLanes __attribute__((vector_size(16)));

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

// Projected corners 1..8 of a part, each coordinate in its own row (element 0 unused): a corner
// is read by its number alone, and pairs of corners are stored whole.
struct ProjectedCorners {
    double x[9];
    double y[9];
    double z[9];
};

// Projects corners 1..8 of a part, as projectPart does, and takes their screen positions, as
// toScreenPoint does, two corners at a time. Returns the corners before the eye (z < 500):
// bit c - 1 for corner c.
unsigned projectPartToScreen(const BodyPart& part, ProjectedCorners& projected, ScreenPoint screen[9]) {
    const CoordinateRange range = coordinateRange();
    // The corners' bits are gathered in the lanes and joined once at the end.
    LongLanes beforeEye = {0, 0};
    for (int c = 1; c <= 8; c += 2) {
        const ProjectedPair pair = projectPair(part.corners[c], part.corners[c + 1]);
        std::memcpy(&projected.x[c], &pair.x, sizeof pair.x);
        std::memcpy(&projected.y[c], &pair.y, sizeof pair.y);
        std::memcpy(&projected.z[c], &pair.z, sizeof pair.z);
        screenPair(pair.x, pair.y, range, &screen[c]);
        const LongLanes cornerBits = {1 << (c - 1), 1 << c};
        beforeEye |= (DoublePair{part.corners[c].z, part.corners[c + 1].z} < 500.0) & cornerBits;
    }
    return static_cast<unsigned>(beforeEye[0] | beforeEye[1]);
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

// Bit f - 1 set for each drawable face f that turns towards the viewer.
unsigned visibleFaceSet(const FacePlan& plan, const ProjectedCorners& part) {
    // The mean of corners 1..8, as meanOfCorners takes it.
    double mx = 0, my = 0, mz = 0;
    for (int c = 1; c <= 8; ++c) {
        mx += part.x[c];
        my += part.y[c];
        mz += part.z[c];
    }
    mx /= 8;
    my /= 8;
    mz /= 8;
    unsigned visible = 0;
    // Every row is worked out, so that the loop has no exits; one not drawable is masked off.
    for (int i = 0; i < 6; ++i) {
        const int a = plan.corners[i][0];
        const int b = plan.corners[i][1];
        const int c = plan.corners[i][2];
        const double ux = part.x[a] - part.x[b], uy = part.y[a] - part.y[b], uz = part.z[a] - part.z[b];
        const double vx = part.x[c] - part.x[b], vy = part.y[c] - part.y[b], vz = part.z[c] - part.z[b];
        const double nx = uy * vz - uz * vy;
        const double ny = uz * vx - ux * vz;
        const double nz = ux * vy - uy * vx;
        const double dx = part.x[a] - mx, dy = part.y[a] - my, dz = part.z[a] - mz;
        // A normal pointing into the part is turned round: the face turns towards the viewer
        // when the outward normal's z is above 0.
        const bool inward = dx * nx + dy * ny + dz * nz < 0;
        const bool towards = inward ? nz < 0 : nz > 0;
        visible |= static_cast<unsigned>(towards) << i;
    }
    return visible & plan.drawable;
}

void drawPart(const FacePlan& plan, const BodyPart& part, const int16_t faceColours[7]) {
    // Each corner's screen position is taken once, though up to three faces share it.
    ProjectedCorners projected;
    ScreenPoint screenCorners[9];
    const unsigned beforeEye = projectPartToScreen(part, projected, screenCorners);
    unsigned drawn = visibleFaceSet(plan, projected);
    // A face with a corner at or behind the eye (w <= 0) has no picture and is not drawn.
    if (beforeEye != 0xFFu)
        for (int i = 0; i < 6; ++i)
            if ((plan.cornerSet[i] & ~beforeEye) != 0)
                drawn &= ~(1u << i);
    while (drawn != 0) {
        const int i = std::countr_zero(drawn);
        drawn &= drawn - 1;
        // An edge that a later face outlines too is left to that face. Its outline comes after
        // everything drawn over this face's, in the same colour and over the same pixels (a line
        // and its reverse set the same pixels), so the picture is the same with one drawing less.
        unsigned later = 0;
        for (unsigned rest = drawn; rest != 0; rest &= rest - 1)
            later |= plan.sharedEdges[i][std::countr_zero(rest)];
        ScreenPoint polygon[4];
        for (int k = 0; k < 4; ++k)
            polygon[k] = screenCorners[plan.corners[i][k]];
        setSolidFill(faceColours[i + 1]);
        fillPolygon(polygon, 0xFu & ~later);
    }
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

void makeFacePlan(const int16_t faceCorners[7][5], FacePlan& plan) {
    plan = FacePlan{};
    std::memcpy(plan.table, faceCorners, sizeof plan.table);
    uint32_t keys[6] = {};
    for (int i = 0; i < 6; ++i) {
        const int16_t* row = faceCorners[i + 1];
        if (!validFace(row)) {
            // Four times the same corner: a face of no area, never visible, and masked off anyway.
            for (int k = 0; k < 4; ++k)
                plan.corners[i][k] = 1;
            continue;
        }
        plan.drawable = static_cast<uint8_t>(plan.drawable | (1u << i));
        for (int k = 0; k < 4; ++k) {
            plan.corners[i][k] = static_cast<uint8_t>(row[k + 1]);
            plan.cornerSet[i] = static_cast<uint8_t>(plan.cornerSet[i] | (1u << (row[k + 1] - 1)));
        }
        keys[i] = faceEdgeKeys(row);
    }
    for (int i = 0; i < 6; ++i)
        for (int j = i + 1; j < 6; ++j)
            if (keys[i] != 0 && keys[j] != 0)
                plan.sharedEdges[i][j] = static_cast<uint8_t>(edgesAlsoIn(keys[i], keys[j]));
}

void findVisibleFaces(const int16_t faceCorners[7][5], const ProjectedPart& part, bool visible[7]) {
    FacePlan plan;
    makeFacePlan(faceCorners, plan);
    ProjectedCorners corners{};
    for (int c = 1; c <= 8; ++c) {
        corners.x[c] = part.corners[c].x;
        corners.y[c] = part.corners[c].y;
        corners.z[c] = part.corners[c].z;
    }
    const unsigned set = visibleFaceSet(plan, corners);
    visible[0] = false;
    for (int f = 1; f <= 6; ++f)
        visible[f] = ((set >> (f - 1)) & 1u) != 0;
}

void drawPartSolid(const int16_t faceCorners[7][5], const BodyPart& part, const int16_t faceColours[7]) {
    FacePlan plan;
    makeFacePlan(faceCorners, plan);
    drawPart(plan, part, faceColours);
}

namespace {

// The depth key of each part r, keys[r]: its centre's z (keys[0] unused).
void partDepthKeys(const Robot& robot, double keys[12]) {
    keys[0] = 0;
    for (int r = 1; r <= partCount; ++r)
        keys[r] = partCentre(robot.parts[r]).z;
}

// Writes parts 1..11 into order[1..11] by rising key, as the exchange sort below places them.
void orderByKeys(const double keys[12], int16_t order[12]) {
    // Keys in pairs, key 0 an infinity that is never below another.
    DoublePair key[6];
    key[0][0] = __builtin_inf();
    for (int r = 1; r <= partCount; ++r)
        key[r / 2][r % 2] = keys[r];
    order[0] = 0;
    // With all keys different, a part's place is one more than the number of keys below its
    // own: no comparison branches. Equal keys (or NaN) share a count and leave a place empty;
    // then the exchange sort below decides, whose choice among equal keys is kept.
    unsigned places = 0;
    for (int r = 1; r <= partCount; ++r) {
        LongLanes below = {0, 0};
        for (int p = 0; p < 6; ++p)
            below -= key[p] < keys[r];
        const int64_t count = below[0] + below[1];
        order[count + 1] = static_cast<int16_t>(r);
        places |= 1u << count;
    }
    if (places == (1u << partCount) - 1)
        return;
    double sorted[12];
    for (int r = 1; r <= partCount; ++r) {
        order[r] = static_cast<int16_t>(r);
        sorted[r] = keys[r];
    }
    for (int r = 1; r <= partCount - 1; ++r) {
        for (int s = partCount; s >= r + 1; --s) {
            if (sorted[s] < sorted[r]) {
                const double k = sorted[r];
                sorted[r] = sorted[s];
                sorted[s] = k;
                const int16_t o = order[r];
                order[r] = order[s];
                order[s] = o;
            }
        }
    }
}

} // namespace

void orderPartsByDepth(const Robot& robot, int16_t order[12]) {
    double keys[12];
    partDepthKeys(robot, keys);
    orderByKeys(keys, order);
}

void reorderPartsByDepth(const Robot& robot, int16_t order[12]) {
    double keys[12];
    partDepthKeys(robot, keys);
    // Keys rising strictly along the order leave no other: every key differs, none is NaN.
    double previous = -__builtin_inf();
    for (int i = 1; i <= partCount; ++i) {
        const int r = order[i];
        if (r < 1 || r > partCount || !(previous < keys[r])) {
            orderByKeys(keys, order);
            return;
        }
        previous = keys[r];
    }
}

namespace {

// The parts in depth order, outlined in red while hitFlash is above 0.
void drawRobotParts(const Robot& robot, const FacePlan& plan, const int16_t order[12]) {
    if (robot.hitFlash > 0) setDrawColor(colourRed);
    for (int i = 1; i <= partCount; ++i)
        drawPart(plan, robot.parts[order[i]], robot.faceColours);
    setDrawColor(colourWhite);
}

} // namespace

void drawRobot(const Robot& robot) {
    FacePlan plan;
    makeFacePlan(robot.faceCorners, plan);
    int16_t order[12];
    orderPartsByDepth(robot, order);
    drawRobotParts(robot, plan, order);
}

void drawRobot(const Robot& robot, RobotDrawing& kept) {
    if (!kept.made) {
        makeFacePlan(robot.faceCorners, kept.faces);
        orderPartsByDepth(robot, kept.order);
        kept.made = true;
    } else {
        if (std::memcmp(kept.faces.table, robot.faceCorners, sizeof kept.faces.table) != 0)
            makeFacePlan(robot.faceCorners, kept.faces);
        reorderPartsByDepth(robot, kept.order);
    }
    drawRobotParts(robot, kept.faces, kept.order);
}

double robotDepthKey(const Robot& robot) { return robot.parts[1].corners[5].z; }
