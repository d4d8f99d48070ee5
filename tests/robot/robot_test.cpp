// The robot record: joints derived at load, the fields load sets and keeps, whole-robot
// moves and turns, and the shipped figure's build.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "robot/motion.h"
#include "robot/robot.h"
#include "shell/placement.h"
#include "tests/support/robot_files.h"

namespace {

void expectPoint(const Point3& actual, const Point3& expected, double tolerance = 0)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// A small figure with a few corners out of true, so that each rule's choice of corners shows.
Robot fixtureFigure()
{
    Robot r{};
    for (int f = 1; f <= 6; ++f) {
        for (int k = 1; k <= 4; ++k) {
            r.faceCorners[f][k] = static_cast<int16_t>(referenceFaces[f][k]);
        }
    }
    r.parts[1] = boxPart(-11, 11, 62, 88, -11, 11);
    r.parts[2] = boxPart(-24, 26, 88, 152, -15, 17);
    r.parts[3] = boxPart(-19, 21, 150, 167, -11, 13);
    r.parts[4] = boxPart(-36, -26, 92, 152, -5, 5);
    r.parts[5] = boxPart(-36, -26, 142, 197, -5, 5);
    r.parts[6] = boxPart(26, 36, 92, 152, -5, 5);
    r.parts[7] = boxPart(26, 36, 142, 197, -6, 4);
    r.parts[8] = boxPart(-18, -4, 152, 212, -7, 7);
    r.parts[9] = boxPart(-18, -4, 205, 255, -7, 7);
    r.parts[10] = boxPart(4, 18, 152, 212, -7, 7);
    r.parts[11] = boxPart(4, 18, 205, 255, -7, 7);
    r.parts[9].corners[3].z = -9; // right bottom back: the limb rule's back z
    r.parts[9].corners[8].y = 204; // the limb rule takes its height from corner 5 only
    r.parts[3].corners[1].z = 15;  // left bottom front: in the hip's left face mean
    return r;
}

Robot loadedFixture(const ScratchDir& dir)
{
    Robot r{};
    loadRobot(r, dir.write("fig.crd", shapeTextFor(fixtureFigure())));
    return r;
}

bool sameJoint(const Joint& a, const Joint& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

TEST(RobotJoints, DerivedFromTheParts)
{
    ScratchDir dir;
    const Robot r = loadedFixture(dir);

    // Hips: left face centre (5, 6, 1, 2) to right face centre (8, 7, 3, 4) of the pelvis.
    expectPoint(r.joints[1].axisFrom, {-19, 158.5, (13 - 11 + 15 - 11) / 4.0});
    expectPoint(r.joints[1].axisTo, {21, 158.5, 1});

    // Limb rule on the first shin: w = 14, hinge 7 below corner 5, z from (5, 6) and (8, 3).
    expectPoint(r.joints[2].axisFrom, {-18, 212, 0});
    expectPoint(r.joints[2].axisTo, {-4, 212, -1});
    EXPECT_TRUE(sameJoint(r.joints[7], r.joints[2]));

    // Shoulders and elbows from parts 4, 6, 5, 7.
    expectPoint(r.joints[3].axisFrom, {-36, 97, 0});
    expectPoint(r.joints[3].axisTo, {-26, 97, 0});
    expectPoint(r.joints[4].axisFrom, {26, 97, 0});
    expectPoint(r.joints[5].axisFrom, {-36, 147, 0});
    expectPoint(r.joints[6].axisFrom, {26, 147, -1});
    expectPoint(r.joints[6].axisTo, {36, 147, -1});

    // Heading: torso back face centre to front face centre.
    expectPoint(r.joints[8].axisFrom, {1, 120, -15});
    expectPoint(r.joints[8].axisTo, {1, 120, 17});

    // The operations alone give the same joints.
    EXPECT_TRUE(sameJoint(computeHipJoint(r), r.joints[1]));
    EXPECT_TRUE(sameJoint(computeLimbJoint(r, 9), r.joints[2]));
    EXPECT_TRUE(sameJoint(computeLimbJoint(r, 4), r.joints[3]));
    EXPECT_TRUE(sameJoint(computeLimbJoint(r, 7), r.joints[6]));
    Robot copy = r;
    copy.joints[8] = {};
    computeHeadingJoint(copy);
    EXPECT_TRUE(sameJoint(copy.joints[8], r.joints[8]));
}

TEST(RobotLoad, SetsFightStateAndKeepsTheRest)
{
    ScratchDir dir;
    const std::string path = dir.write("fig.crd", shapeTextFor(fixtureFigure()));
    Robot r{};
    r.guard = 3;
    r.savedGuard = 1;
    r.health = -20;
    r.hitFlash = 2;
    r.retreatCount = 9;
    r.name = "Kept";
    r.computerPlayed = true;
    r.computerSpeed = 42;
    for (int f = 1; f <= 6; ++f) {
        r.faceColours[f] = 14;
    }
    loadRobot(r, path);
    EXPECT_EQ(r.guard, 0);
    EXPECT_EQ(r.health, 200);
    EXPECT_EQ(r.hitFlash, 0);
    EXPECT_EQ(r.retreatCount, 1);
    EXPECT_EQ(r.savedGuard, 1);
    EXPECT_EQ(r.name, "Kept");
    EXPECT_TRUE(r.computerPlayed);
    EXPECT_EQ(r.computerSpeed, 42);
    for (int f = 1; f <= 6; ++f) {
        EXPECT_EQ(r.faceColours[f], 14);
    }
    const Robot fixture = fixtureFigure();
    EXPECT_EQ(std::memcmp(r.parts, fixture.parts, sizeof r.parts), 0);
}

TEST(RobotLoad, FaceTableOnlyCollapsesEverythingToTheOrigin)
{
    ScratchDir dir;
    Robot r{};
    r.joints[5] = {{1, 2, 3}, {4, 5, 6}};
    loadRobot(r, dir.write("faces.crd", "1 2 3 4\r\n5 6 7 8\r\n1 2 6 5\r\n2 3 7 6\r\n3 4 8 7\r\n4 1 5 8\r\n"));
    for (int j = 1; j <= jointCount; ++j) {
        expectPoint(r.joints[j].axisFrom, {0, 0, 0});
        expectPoint(r.joints[j].axisTo, {0, 0, 0});
    }
    EXPECT_EQ(r.health, 200);
}

TEST(RobotMove, ShiftsEveryPointAndKeepsTheHeading)
{
    ScratchDir dir;
    const Robot start = loadedFixture(dir);
    Robot r = start;
    moveRobot(r, 0, 0, 0);
    EXPECT_EQ(std::memcmp(r.parts, start.parts, sizeof r.parts), 0);
    EXPECT_EQ(std::memcmp(r.joints, start.joints, sizeof r.joints), 0);

    moveRobot(r, -55, 2.5, -1000);
    for (int p = 1; p <= partCount; ++p) {
        for (int c = 1; c <= 8; ++c) {
            const Point3& a = start.parts[p].corners[c];
            expectPoint(r.parts[p].corners[c], {a.x - 55, a.y + 2.5, a.z - 1000});
        }
    }
    for (int j = 1; j <= jointCount; ++j) {
        expectPoint(r.joints[j].axisFrom,
                    {start.joints[j].axisFrom.x - 55, start.joints[j].axisFrom.y + 2.5, start.joints[j].axisFrom.z - 1000});
    }
    const Joint& h0 = start.joints[8];
    const Joint& h1 = r.joints[8];
    expectPoint({h1.axisTo.x - h1.axisFrom.x, h1.axisTo.y - h1.axisFrom.y, h1.axisTo.z - h1.axisFrom.z},
                {h0.axisTo.x - h0.axisFrom.x, h0.axisTo.y - h0.axisFrom.y, h0.axisTo.z - h0.axisFrom.z});
}

TEST(RobotTurn, PivotIsThePelvisCentreRoundedHalvesToEven)
{
    // Pelvis centres (0.5, 10, 0) and (1.5, 10, 0): pivots (0, 10, 0) and (2, 10, 0).
    const struct {
        double pelvisLeft;
        Point3 pivot;
    } cases[] = {{-9.5, {0, 10, 0}}, {-8.5, {2, 10, 0}}, {-10.5, {0, 10, 0}}, {-7.5, {2, 10, 0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pelvisLeft);
        Robot r{};
        r.parts[3] = boxPart(c.pelvisLeft, c.pelvisLeft + 20, 5, 15, -4, 4);
        r.parts[1] = boxPart(3, 4, 10, 10, 0, 0); // all corners at (3, 10, 0) or (4, 10, 0)
        r.joints[8] = {{3, 10, 0}, {3, 10, 1}};
        turnRobot(r, 90, 1);
        // +90 about y: (x, z) relative to the pivot becomes (z, -x).
        const Point3 p = c.pivot;
        expectPoint(r.parts[1].corners[1], {p.x, 10, p.z - (3 - p.x)}, 1e-12);
        expectPoint(r.parts[1].corners[4], {p.x, 10, p.z - (4 - p.x)}, 1e-12);
        expectPoint(r.joints[8].axisTo, {p.x + 1, 10, p.z - (3 - p.x)}, 1e-12);
    }
}

TEST(RobotTurn, AxesSensesAndFullCircle)
{
    ScratchDir dir;
    const Robot start = loadedFixture(dir);
    // Pelvis centre of the fixture: (1, 158.5, 1.25) -> pivot (1, 158, 1).
    const struct {
        int16_t angle;
        int axis;
        Point3 headingTo; // direction of joint 8 afterwards (it starts along +z, 32 long)
    } cases[] = {
        {90, 1, {32, 0, 0}}, {-90, 1, {-32, 0, 0}}, {90, 0, {0, -32, 0}}, {90, 2, {0, 0, 32}}, {180, 1, {0, 0, -32}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.angle << " about " << c.axis);
        Robot r = start;
        turnRobot(r, c.angle, c.axis);
        const Joint& h = r.joints[8];
        expectPoint({h.axisTo.x - h.axisFrom.x, h.axisTo.y - h.axisFrom.y, h.axisTo.z - h.axisFrom.z}, c.headingTo,
                    1e-9);
        // The pivot stays put: a point placed on it would not move; distances to it are kept.
        const Point3 pivot{1, 158, 1};
        for (int p : {1, 9}) {
            const Point3& a = start.parts[p].corners[3];
            const Point3& b = r.parts[p].corners[3];
            const double da = std::hypot(a.x - pivot.x, a.y - pivot.y, a.z - pivot.z);
            const double db = std::hypot(b.x - pivot.x, b.y - pivot.y, b.z - pivot.z);
            EXPECT_NEAR(da, db, 1e-9);
        }
    }
    for (int axis : {-1, 3, 7}) {
        Robot same = start;
        turnRobot(same, 90, axis);
        EXPECT_EQ(std::memcmp(same.parts, start.parts, sizeof same.parts), 0) << "axis " << axis;
        EXPECT_EQ(std::memcmp(same.joints, start.joints, sizeof same.joints), 0) << "axis " << axis;
    }
    Robot r = start;
    for (int i = 0; i < 4; ++i) {
        turnRobot(r, 90, 1);
    }
    for (int p = 1; p <= partCount; ++p) {
        for (int c = 1; c <= 8; ++c) {
            expectPoint(r.parts[p].corners[c], start.parts[p].corners[c], 1e-9);
        }
    }
}

TEST(RobotFigure, ShippedPartsKeepTheCornerArrangement)
{
    Robot r{};
    loadRobot(r, "Rob.crd");
    const int faces[7][5] = {{0}, {0, 1, 2, 3, 4}, {0, 5, 6, 7, 8}, {0, 1, 2, 6, 5},
                             {0, 2, 3, 7, 6}, {0, 3, 4, 8, 7}, {0, 4, 1, 5, 8}};
    for (int f = 1; f <= 6; ++f) {
        for (int k = 1; k <= 4; ++k) {
            EXPECT_EQ(r.faceCorners[f][k], faces[f][k]);
        }
    }
    for (int p = 1; p <= partCount; ++p) {
        SCOPED_TRACE(testing::Message() << "part " << p);
        const Point3* c = r.parts[p].corners;
        for (int k = 1; k <= 4; ++k) {
            EXPECT_LT(c[k + 4].y, c[k].y); // corner k + 4 above corner k
        }
        EXPECT_LT(c[1].x, c[4].x); // left of right
        EXPECT_LT(c[2].x, c[3].x);
        EXPECT_GT(c[1].z, c[2].z); // front before back
        EXPECT_GT(c[4].z, c[3].z);
    }
    // Head on top, first arm and first leg on the left, limbs hanging below their hinges.
    EXPECT_LT(r.parts[1].corners[5].y, r.parts[2].corners[5].y);
    EXPECT_LT(r.parts[4].corners[1].x, r.parts[6].corners[1].x);
    EXPECT_LT(r.parts[8].corners[1].x, r.parts[10].corners[1].x);
    for (int j = 2; j <= 6; ++j) {
        EXPECT_GT(r.joints[j].axisTo.x, r.joints[j].axisFrom.x) << "joint " << j;
    }
    EXPECT_GT(r.joints[8].axisTo.z, r.joints[8].axisFrom.z);
}

TEST(RobotFigure, FullPunchesAndKicksMeetTheOpponentsSurface)
{
    // Both robots as a match sets them up; robot 1 faces +x, robot 2 stands 110 away.
    Robot a{};
    Robot b{};
    loadRobot(a, "Rob.crd");
    loadRobot(b, "Rob.crd");
    setStartPose(a);
    setStartPose(b);
    placeRobots(a, b);
    leanUpperBody(a);
    leanUpperBody(b);

    const int16_t d = 3;
    const struct {
        const char* what;
        int16_t limb;   // upper arm or thigh
        int16_t kind;   // 0 punch, else the kick kind
        int target;     // opponent part the attack lands on
    } attacks[] = {
        {"punch, first arm", 4, 0, 1},   {"punch, second arm", 6, 0, 1}, {"low kick, first leg", 8, 1, 3},
        {"low kick, second leg", 10, 1, 3}, {"middle kick, first leg", 8, 2, 2}, {"middle kick, second leg", 10, 2, 2},
    };
    for (const auto& attack : attacks) {
        SCOPED_TRACE(attack.what);
        Robot r = a;
        int16_t step = 1;
        bool hit = false;
        for (int i = 0; i < (attack.kind == 0 ? d : 3 * d); ++i) {
            hit = attack.kind == 0 ? punchStep(r, 0, attack.limb, d, step)
                                   : kickStep(r, 0, attack.limb, attack.kind, d, step);
        }
        ASSERT_TRUE(hit); // at full reach
        // The far end of the striking part: the middle and the foremost x of its bottom face.
        const BodyPart& end = r.parts[attack.limb + 1];
        double y = 0, z = 0, front = -1e9;
        for (int c = 1; c <= 4; ++c) {
            y += end.corners[c].y / 4;
            z += end.corners[c].z / 4;
            front = std::max(front, end.corners[c].x);
        }
        double surface = 0;
        ASSERT_TRUE(entryAlongX(b.parts[attack.target], y, z, surface)) << "misses the target";
        for (int p = 1; p <= 3; ++p) {
            double other = 0;
            if (p != attack.target && entryAlongX(b.parts[p], y, z, other)) {
                EXPECT_GE(other, surface) << "part " << p << " stands in front of the target";
            }
        }
        // Reaches the surface, without passing deep into the body.
        EXPECT_GE(front - surface, 0.0);
        EXPECT_LE(front - surface, 5.0);
    }
}
