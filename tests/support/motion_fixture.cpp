/*
 * Builds two figures for the motion tests, one read from Rob.crd and one made of boxes with round
 * coordinates, and measures how figures stand or differ after a move. Parts, corners, faces and
 * joints count from 1. Corners 1 to 4 are the bottom of a part and 5 to 8 its top; partDirection,
 * and through it swingAngle, depends on that order. sameGeometry allows for rounding, while the
 * identical functions compare bytes.
 */
#include "tests/support/motion_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "robot/motion.h"

namespace {

// A cuboid from x0..x1, y0..y1 (y0 the top), z0..z1 in the fixed corner arrangement.
BodyPart box(double x0, double x1, double y0, double y1, double z0, double z1) {
    // The braces zero the entry at index 0 too, which identicalPart compares along with the rest.
    // Corner c + 4 lies straight above corner c.
    BodyPart b{};
    b.corners[1] = {x0, y1, z1};
    b.corners[2] = {x0, y1, z0};
    b.corners[3] = {x1, y1, z0};
    b.corners[4] = {x1, y1, z1};
    b.corners[5] = {x0, y0, z1};
    b.corners[6] = {x0, y0, z0};
    b.corners[7] = {x1, y0, z0};
    b.corners[8] = {x1, y0, z1};
    return b;
}

Point3 mean(const Point3& a, const Point3& b, const Point3& c, const Point3& d) {
    return {(a.x + b.x + c.x + d.x) / 4, (a.y + b.y + c.y + d.y) / 4, (a.z + b.z + c.z + d.z) / 4};
}

double largestCoordinate(const Robot& r) {
    // Starting at 1 rather than 0 keeps the tolerance in sameGeometry from shrinking to nothing on
    // a tiny or collapsed figure.
    double m = 1.0;
    for (int p = 1; p <= partCount; ++p) {
        for (int c = 1; c <= 8; ++c) {
            const Point3& q = r.parts[p].corners[c];
            m = std::max({m, std::fabs(q.x), std::fabs(q.y), std::fabs(q.z)});
        }
    }
    return m;
}

double pointDistance(const Point3& a, const Point3& b) {
    // The largest difference along one axis, not the straight-line distance: (3, 4, 0) against the
    // origin gives 4, not 5.
    return std::max({std::fabs(a.x - b.x), std::fabs(a.y - b.y), std::fabs(a.z - b.z)});
}

}  // namespace

Robot shippedFigure() {
    Robot r{};
    loadRobot(r, "Rob.crd");
    // A missing or empty file gives a figure collapsed to a point, on which every
    // "returns to its start" comparison would pass for nothing.
    if (r.parts[2].corners[8].x == r.parts[2].corners[5].x) {
        ADD_FAILURE() << "Rob.crd gave no torso";
    }
    setStartPose(r);
    return r;
}

Robot blockFigure() {
    Robot r{};
    // Row 0 and column 0 only fill the unused index 0. Element type and shape must match
    // faceCorners, because the copy below moves raw bytes.
    const int16_t faces[7][5] = {{0}, {0, 1, 2, 3, 4}, {0, 5, 6, 7, 8}, {0, 1, 2, 6, 5},
                                 {0, 2, 3, 7, 6}, {0, 3, 4, 8, 7}, {0, 4, 1, 5, 8}};
    std::memcpy(r.faceCorners, faces, sizeof faces);
    for (int f = 1; f <= faceCount; ++f) {
        r.faceColours[f] = static_cast<int16_t>(f);
    }
    r.parts[1] = box(-10, 10, -100, -80, -10, 10);  // head
    r.parts[2] = box(-20, 20, -80, -20, -10, 10);   // torso
    r.parts[3] = box(-20, 20, -20, 0, -10, 10);     // pelvis
    r.parts[4] = box(-30, -20, -80, -50, -5, 5);    // first upper arm
    r.parts[5] = box(-30, -20, -50, -20, -5, 5);    // first forearm
    r.parts[6] = box(20, 30, -80, -50, -5, 5);      // second upper arm
    r.parts[7] = box(20, 30, -50, -20, -5, 5);      // second forearm
    r.parts[8] = box(-20, -5, 0, 40, -5, 5);        // first thigh
    r.parts[9] = box(-20, -5, 40, 80, -5, 5);       // first shin
    r.parts[10] = box(5, 20, 0, 40, -5, 5);         // second thigh
    r.parts[11] = box(5, 20, 40, 80, -5, 5);        // second shin
    r.joints[1] = {{-20, -10, 0}, {20, -10, 0}};
    r.joints[2] = {{-20, 40, 0}, {-5, 40, 0}};
    r.joints[3] = {{-30, -75, 0}, {-20, -75, 0}};
    r.joints[4] = {{20, -75, 0}, {30, -75, 0}};
    r.joints[5] = {{-30, -50, 0}, {-20, -50, 0}};
    r.joints[6] = {{20, -50, 0}, {30, -50, 0}};
    r.joints[7] = r.joints[2];
    // Unlike the other axes this one runs along z, through the middle of the torso, whose y goes
    // from -80 to -20.
    r.joints[8] = {{0, -50, -10}, {0, -50, 10}};
    r.guard = 2;
    r.savedGuard = 2;
    r.health = 200;
    r.name = "Block";
    r.computerPlayed = false;
    r.retreatCount = 1;
    r.computerSpeed = 10;
    r.hitFlash = 0;
    return r;
}

Point3 partDirection(const Robot& robot, int part) {
    const Point3* c = robot.parts[part].corners;
    const Point3 bottom = mean(c[1], c[2], c[3], c[4]);
    const Point3 top = mean(c[5], c[6], c[7], c[8]);
    return {bottom.x - top.x, bottom.y - top.y, bottom.z - top.z};
}

double swingAngle(const Robot& robot, int part) {
    const Point3 v = partDirection(robot, part);
    // y grows downward, so a hanging part has a positive v.y. The first upper arm of the block
    // figure gives (0, 30, 0), hence 0 degrees; pointing along +z it would give (0, 0, 30), hence
    // 90. x is left out, so a sideways lean does not show.
    return std::atan2(v.z, v.y) / degreesToRadians;
}

double angleBetween(const Point3& a, const Point3& b) {
    const double dot = a.x * b.x + a.y * b.y + a.z * b.z;
    const double la = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
    const double lb = std::sqrt(b.x * b.x + b.y * b.y + b.z * b.z);
    // Rounding can take the quotient for parallel vectors just past 1, where acos has no value, so
    // it is clamped first. Both vectors need a length above 0.
    return std::acos(std::clamp(dot / (la * lb), -1.0, 1.0)) / degreesToRadians;
}

testing::AssertionResult sameGeometry(const Robot& a, const Robot& b, double relTol) {
    // One tolerance serves corners and joints alike. The block figure reaches 100 at the top of
    // its head, so the default relTol of 1e-9 allows 1e-7.
    const double tol = relTol * std::max(largestCoordinate(a), largestCoordinate(b));
    for (int p = 1; p <= partCount; ++p) {
        for (int c = 1; c <= 8; ++c) {
            const double d = pointDistance(a.parts[p].corners[c], b.parts[p].corners[c]);
            if (!(d <= tol)) {
                return testing::AssertionFailure() << "part " << p << " corner " << c << " differs by " << d
                                                   << " (tolerance " << tol << ")";
            }
        }
    }
    for (int j = 1; j <= jointCount; ++j) {
        const double d = std::max(pointDistance(a.joints[j].axisFrom, b.joints[j].axisFrom),
                                  pointDistance(a.joints[j].axisTo, b.joints[j].axisTo));
        if (!(d <= tol)) {
            return testing::AssertionFailure() << "joint " << j << " differs by " << d << " (tolerance " << tol << ")";
        }
    }
    return testing::AssertionSuccess();
}

bool identicalPart(const Robot& a, const Robot& b, int p) {
    // Stricter than ==, since 0.0 and -0.0 have different bytes.
    return std::memcmp(&a.parts[p], &b.parts[p], sizeof(BodyPart)) == 0;
}

bool identicalJoint(const Robot& a, const Robot& b, int j) {
    return std::memcmp(&a.joints[j], &b.joints[j], sizeof(Joint)) == 0;
}

bool identicalGeometry(const Robot& a, const Robot& b) {
    for (int p = 1; p <= partCount; ++p) {
        if (!identicalPart(a, b, p)) {
            return false;
        }
    }
    for (int j = 1; j <= jointCount; ++j) {
        if (!identicalJoint(a, b, j)) {
            return false;
        }
    }
    return true;
}
