// Match placement: face colours, the two robots turned to face each other 110 apart,
// and the forward lean of the upper body about the hips.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <tuple>

#include "robot/robot.h"
#include "shell/placement.h"

namespace {

Robot shipped()
{
    Robot r{};
    loadRobot(r, "Rob.crd");
    return r;
}

// Averages corners 1 to 8; slot 0 is skipped because the corner arrays are counted from 1 here.
Point3 centre(const BodyPart& part)
{
    Point3 c{0, 0, 0};
    for (int k = 1; k <= 8; ++k) {
        c.x += part.corners[k].x;
        c.y += part.corners[k].y;
        c.z += part.corners[k].z;
    }
    return {c.x / 8, c.y / 8, c.z / 8};
}

// The vector runs from axisFrom to axisTo and keeps the axis length, so a caller that wants a pure
// direction has to compare against that length.
Point3 direction(const Joint& j)
{
    return {j.axisTo.x - j.axisFrom.x, j.axisTo.y - j.axisFrom.y, j.axisTo.z - j.axisFrom.z};
}

// Compares raw bytes without tolerance: a part that was turned and turned back with a rounding
// error in the last bit already counts as changed.
bool samePart(const Robot& a, const Robot& b, int p)
{
    return std::memcmp(&a.parts[p], &b.parts[p], sizeof a.parts[p]) == 0;
}

bool sameJoint(const Robot& a, const Robot& b, int j)
{
    return std::memcmp(&a.joints[j], &b.joints[j], sizeof a.joints[j]) == 0;
}

// Forward tilt in degrees of a point about the hips of a robot facing +x (sign = +1) or
// -x (sign = -1), seen in the x-y plane with y downward: 0 straight above the hip axis.
double tiltAboutHips(const Robot& r, const Point3& p, int sign)
{
    // Only x and y of the hip point matter, since the tilt is measured with the hip line seen
    // end-on.
    const Point3 hip = r.joints[1].axisFrom;
    return std::atan2(sign * (p.x - hip.x), hip.y - p.y) / degreesToRadians;
}

// Difference of two tilts, brought into -180..180.
double tiltChange(double after, double before)
{
    // A plain subtraction breaks where atan2 wraps: from 175 to -176 it gives -351, which
    // remainder turns into the true change of 9.
    return std::remainder(after - before, 360.0);
}

} // namespace

TEST(Placement, FaceColoursAreOneToSix)
{
    Robot r{};
    for (int f = 0; f <= 6; ++f) {
        // 15 lies outside 1 to 6, so a slot that resetFaceColours leaves alone shows up below.
        r.faceColours[f] = 15;
    }
    resetFaceColours(r);
    for (int f = 1; f <= 6; ++f) {
        EXPECT_EQ(r.faceColours[f], f);
    }
}

TEST(Placement, RobotsFaceEachOther110Apart)
{
    const Robot start = shipped();
    Robot a = start;
    Robot b = start;
    placeRobots(a, b);

    const Point3 ha = direction(a.joints[8]);
    const Point3 hb = direction(b.joints[8]);
    const double length = std::hypot(ha.x, ha.y, ha.z);
    // Without this a zero-length axis would pass all the heading checks that follow.
    EXPECT_GT(length, 0);
    // An x component equal to the whole length means the axis points along +x; the second robot
    // must show the same length along -x.
    EXPECT_NEAR(ha.x, length, 1e-9);
    EXPECT_NEAR(hb.x, -length, 1e-9);
    EXPECT_NEAR(ha.z, 0, 1e-9);
    EXPECT_NEAR(hb.z, 0, 1e-9);

    // Each point turned about the rounded pelvis centre, then moved 55 to its side.
    const Point3 c0 = centre(start.parts[3]);
    // nearbyint follows the current rounding mode, by default ties to even, so a centre at 2.5
    // gives a pivot of 2.
    const Point3 pivot{std::nearbyint(c0.x), std::nearbyint(c0.y), std::nearbyint(c0.z)};
    for (int p = 1; p <= partCount; ++p) {
        for (int k = 1; k <= 8; ++k) {
            // The robots make opposite quarter turns. A corner with rx = 3 and rz = 10 lands at
            // pivot.x - 45, pivot.z - 3 for a, and at pivot.x + 45, pivot.z + 3 for b.
            const Point3& s = start.parts[p].corners[k];
            const double rx = s.x - pivot.x;
            const double rz = s.z - pivot.z;
            EXPECT_NEAR(a.parts[p].corners[k].x, pivot.x + rz - 55, 1e-9);
            EXPECT_NEAR(a.parts[p].corners[k].z, pivot.z - rx, 1e-9);
            EXPECT_NEAR(b.parts[p].corners[k].x, pivot.x - rz + 55, 1e-9);
            EXPECT_NEAR(b.parts[p].corners[k].z, pivot.z + rx, 1e-9);
            EXPECT_NEAR(a.parts[p].corners[k].y, s.y, 1e-9);
        }
    }
    const Point3 ca = centre(a.parts[3]);
    const Point3 cb = centre(b.parts[3]);
    // The turn uses the rounded pivot, so the centres miss 110 by twice the rounding remainder:
    // c0.z = 4.25 gives pivot.z = 4 and a gap of 109.5.
    EXPECT_NEAR(cb.x - ca.x, 110 - 2 * (c0.z - pivot.z), 1e-9);
    EXPECT_LT(ca.x, cb.x);
}

TEST(Placement, LeanTurnsOnlyUpperBodyForward)
{
    Robot a = shipped();
    Robot b = shipped();
    placeRobots(a, b);
    // The copies are taken after placement, so the comparison below sees the lean alone.
    const Robot beforeA = a;
    const Robot beforeB = b;
    leanUpperBody(a);
    leanUpperBody(b);

    for (const auto& [before, after, sign] : {std::tuple{&beforeA, &a, 1}, std::tuple{&beforeB, &b, -1}}) {
        SCOPED_TRACE(sign);
        for (int p : {8, 9, 10, 11}) {
            EXPECT_TRUE(samePart(*before, *after, p)) << "part " << p;
        }
        // Joint 1 must stay put for the later checks too: its axisFrom is the origin of both the
        // before and the after tilt.
        for (int j : {1, 2, 7, 8}) {
            EXPECT_TRUE(sameJoint(*before, *after, j)) << "joint " << j;
        }
        for (int p : {1, 2, 4, 5, 6, 7}) {
            for (int k = 1; k <= 8; ++k) {
                const double tilt = tiltChange(tiltAboutHips(*after, after->parts[p].corners[k], sign),
                                               tiltAboutHips(*before, before->parts[p].corners[k], sign));
                EXPECT_NEAR(tilt, 9, 1e-9) << "part " << p << " corner " << k;
            }
        }
        // Only the far end of each axis is measured here; axisFrom is not checked.
        for (int j : {3, 4, 5, 6}) {
            const double tilt = tiltChange(tiltAboutHips(*after, after->joints[j].axisTo, sign),
                                           tiltAboutHips(*before, before->joints[j].axisTo, sign));
            EXPECT_NEAR(tilt, 9, 1e-9) << "joint " << j;
        }
        // The pelvis takes half the lean, 4.5 of the 9 degrees.
        for (int k = 1; k <= 8; ++k) {
            const double tilt = tiltChange(tiltAboutHips(*after, after->parts[3].corners[k], sign),
                                           tiltAboutHips(*before, before->parts[3].corners[k], sign));
            // Points on the hip line itself have no tilt to speak of.
            const double reach = std::hypot(before->parts[3].corners[k].x - before->joints[1].axisFrom.x,
                                            before->parts[3].corners[k].y - before->joints[1].axisFrom.y);
            // At the hip line atan2 gets two values near zero, so its angle is either 0 or
            // rounding noise and could not show the 4.5 degrees.
            if (reach > 1e-6) {
                EXPECT_NEAR(tilt, 4.5, 1e-9) << "pelvis corner " << k;
            }
        }
    }
}
