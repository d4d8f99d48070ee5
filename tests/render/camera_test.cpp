// The camera moves the scene: fight centre, floor, orbit axis, zoom with its limits,
// orbit, tilt and the opening view.

#include "render/camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "robot/motion.h"
#include "shell/placement.h"
#include "tests/support/render_scene.h"

namespace {

// The camera the tests move, as a match keeps it.
Camera camera{};

// Compares each component separately, so the tolerance bounds each axis and not the distance
// between the points. A tolerance of 0 demands equal values.
void expectNear(const Point3& a, const Point3& b, double tolerance, const std::string& what) {
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

Point3 minus(const Point3& a, const Point3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double dot(const Point3& a, const Point3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double length(const Point3& a) { return std::sqrt(dot(a, a)); }

// Two block robots whose first shins have distinct bottom back corners.
void twoBlockRobots(Robot& r1, Robot& r2) {
    r1 = blockRobot(cuboid(-80, -40, 0, 100, -10, 10), 2);
    r2 = blockRobot(cuboid(40, 80, 0, 100, -10, 10), 3);
    // These corners are set by hand, after the blocks are built, so that all three components of
    // the mean depend on both robots. The fight centre comes out at (-1, 101, -3).
    r1.parts[9].corners[2] = {-71, 100, -12};
    r1.parts[9].corners[3] = {-49, 104, -8};
    r2.parts[9].corners[2] = {47, 98, 6};
    r2.parts[9].corners[3] = {69, 102, 2};
}

// Every corner and joint point of both robots and the floor, for whole-scene comparisons.
void expectSameScene(const Robot& a1, const Robot& a2, const ArenaFloor& fa, const Robot& b1, const Robot& b2,
                     const ArenaFloor& fb, double tolerance) {
    // Parts, joints and corners count from 1; slot 0 of each array is not compared.
    for (int p = 1; p <= partCount; ++p)
        for (int c = 1; c <= 8; ++c) {
            expectNear(a1.parts[p].corners[c], b1.parts[p].corners[c], tolerance, "robot 1 part " + std::to_string(p));
            expectNear(a2.parts[p].corners[c], b2.parts[p].corners[c], tolerance, "robot 2 part " + std::to_string(p));
        }
    for (int j = 1; j <= jointCount; ++j) {
        expectNear(a1.joints[j].axisFrom, b1.joints[j].axisFrom, tolerance, "robot 1 joint " + std::to_string(j));
        expectNear(a1.joints[j].axisTo, b1.joints[j].axisTo, tolerance, "robot 1 joint " + std::to_string(j));
        expectNear(a2.joints[j].axisFrom, b2.joints[j].axisFrom, tolerance, "robot 2 joint " + std::to_string(j));
        expectNear(a2.joints[j].axisTo, b2.joints[j].axisTo, tolerance, "robot 2 joint " + std::to_string(j));
    }
    for (int c = 1; c <= 4; ++c)
        expectNear(fa.corners[c], fb.corners[c], tolerance, "floor corner " + std::to_string(c));
}

TEST(CameraTest, FightCentreIsTheMeanOfTheFirstShinsBottomBackCorners) {
    Robot r1{}, r2{};
    twoBlockRobots(r1, r2);
    const Point3 c = fightCentre(r1, r2);
    EXPECT_DOUBLE_EQ(c.x, (-71 - 49 + 47 + 69) / 4.0);
    EXPECT_DOUBLE_EQ(c.y, (100 + 104 + 98 + 102) / 4.0);
    EXPECT_DOUBLE_EQ(c.z, (-12 - 8 + 6 + 2) / 4.0);
}

TEST(CameraTest, FloorIsASquareOf600AroundTheFightCentre) {
    Robot r1{}, r2{};
    twoBlockRobots(r1, r2);
    ArenaFloor floor{};
    makeFloor(r1, r2, floor);
    const Point3 c = fightCentre(r1, r2);
    // The empty first entry keeps the indices equal to the floor's own corner numbers, 1 to 4.
    // Corners 1 and 2 share the left edge, corners 3 and 4 the right one.
    const Point3 expected[5] = {{}, {c.x - 300, c.y, c.z - 300}, {c.x - 300, c.y, c.z + 300},
                                {c.x + 300, c.y, c.z + 300}, {c.x + 300, c.y, c.z - 300}};
    for (int k = 1; k <= 4; ++k)
        expectNear(floor.corners[k], expected[k], 0, "corner " + std::to_string(k));

    // The axis joins the midpoints of the left and right edges, so it runs along x through the
    // fight centre.
    const Joint tilt = floorTiltAxis(floor);
    expectNear(tilt.axisFrom, {c.x - 300, c.y, c.z}, 0, "tilt axis from");
    expectNear(tilt.axisTo, {c.x + 300, c.y, c.z}, 0, "tilt axis to");

    // This writes to the camera shared by the tests in this file, so a test that depends on its
    // state has to set it first.
    makeOrbitAxis(r1, r2, camera);
    expectNear(camera.orbitAxis.axisFrom, c, 0, "orbit axis from");
    expectNear(camera.orbitAxis.axisTo, {c.x, c.y + 10, c.z}, 0, "orbit axis to");
}

TEST(CameraTest, TiltAxisIsTheMeanOfEachFloorEdge) {
    ArenaFloor floor{};
    // Uneven corners show that all three components are averaged: corners 1 and 2 give (3, -3, 5),
    // corners 3 and 4 give (-1, 8, -4.5).
    floor.corners[1] = {1, 2, 3};
    floor.corners[2] = {5, -8, 7};
    floor.corners[3] = {-4, 10, 0.5};
    floor.corners[4] = {2, 6, -9.5};
    const Joint a = floorTiltAxis(floor);
    expectNear(a.axisFrom, {3, -3, 5}, 0, "from");
    expectNear(a.axisTo, {-1, 8, -4.5}, 0, "to");
}

TEST(CameraTest, TransformFloorMovesEachCorner) {
    ArenaFloor floor{};
    for (int k = 1; k <= 4; ++k)
        floor.corners[k] = {10.0 * k, -k * 1.0, 3.0 * k};
    floor.corners[0] = {99, 99, 99};
    Matrix4 m;
    makeRotationZ(m, 90);
    // Points multiply the matrix as row vectors, so the fourth row holds the shift. The quarter
    // turn takes (10k, -k, 3k) to (k, 10k, 3k), and this adds 5 to x.
    m.m[3][0] = 5;
    m.m[3][3] = 7; // the last column takes no part
    m.m[0][3] = 7;
    transformFloor(floor, m);
    for (int k = 1; k <= 4; ++k)
        expectNear(floor.corners[k], {k + 5.0, 10.0 * k, 3.0 * k}, 1e-12, "corner " + std::to_string(k));
    expectNear(floor.corners[0], {99, 99, 99}, 0, "corner 0 untouched");
}

// Starts each test from a complete match scene and keeps the opening orbit axis for comparison.
// Tests that try several runs call SetUp again to get back to the opening view, so it must be
// repeatable within one test.
class OpeningView : public ::testing::Test {
protected:
    void SetUp() override {
        openHeadlessDisplay();
        setUpMatchScene(r1, r2, floor, camera);
        // A copy is needed because zooming moves the camera's own axis along with the scene.
        axis = camera.orbitAxis;
    }
    Robot r1{}, r2{};
    ArenaFloor floor{};
    OrbitAxis axis{};
};

TEST(CameraTest, TheMatchFloorLiesAtTheSolesOfTheFirstLegs) {
    // The shipped figure, set up as a match does up to the floor.
    Robot r1{}, r2{};
    loadRobot(r1, "Rob.crd");
    loadRobot(r2, "Rob.crd");
    resetFaceColours(r1);
    resetFaceColours(r2);
    setStartPose(r1);
    setStartPose(r2);
    placeRobots(r1, r2);
    leanUpperBody(r1);
    leanUpperBody(r2);
    ArenaFloor floor{};
    makeFloor(r1, r2, floor);
    // The floor lies at the mean height of these four corners. Comparing each one with it shows
    // that both robots stand on the floor, which the mean alone would not.
    for (const Robot* r : {&r1, &r2})
        for (int c : {2, 3})
            EXPECT_DOUBLE_EQ(r->parts[9].corners[c].y, floor.corners[1].y) << c;
    for (int k = 1; k <= 4; ++k)
        EXPECT_EQ(floor.corners[k].y, floor.corners[1].y) << k;
    EXPECT_EQ(floor.corners[4].x - floor.corners[1].x, 600);
    EXPECT_EQ(floor.corners[2].z - floor.corners[1].z, 600);
}

TEST(CameraTest, OpeningViewMovesAwayThenTiltsAboutTheFloorsCentreLine) {
    Robot r1{}, r2{};
    twoBlockRobots(r1, r2);
    ArenaFloor floor{};
    makeFloor(r1, r2, floor);
    const Point3 c = fightCentre(r1, r2);
    // setUpCamera moves the robots in place, so the corners are saved first as input for the
    // expected positions.
    const Robot before1 = r1;
    camera.zoomLevel = 11; // the opening move is not counted, and the level ends at 5
    setUpCamera(r1, r2, floor, camera);
    EXPECT_EQ(camera.zoomLevel, 5);

    const double s = std::sin(10 * degreesToRadians);
    const double k = std::cos(10 * degreesToRadians);
    // 1000 away, then -10 degrees about +x through (C.x, C.y, C.z - 1000): +y goes towards -z.
    auto tilted = [&](const Point3& p) {
        const double dy = p.y - c.y, dz = p.z - c.z;
        // With the centre at (-1, 101, -3), floor corner 2 has dy 0 and dz 300. It ends about 52.1
        // lower on the screen, at y 153.1, and at z -3 - 1000 + 295.4 = -707.6.
        return Point3{p.x, c.y + dy * k + dz * s, c.z - 1000 - dy * s + dz * k};
    };
    expectNear(camera.orbitAxis.axisFrom, {c.x, c.y, c.z - 1000}, 1e-9, "axis from");
    expectNear(camera.orbitAxis.axisTo, {c.x, c.y + 10 * k, c.z - 1000 - 10 * s}, 1e-9, "axis to");
    // The near edge (larger z) goes down the screen, the far edge up.
    expectNear(floor.corners[2], {c.x - 300, c.y + 300 * s, c.z - 1000 + 300 * k}, 1e-9, "near corner 2");
    expectNear(floor.corners[3], {c.x + 300, c.y + 300 * s, c.z - 1000 + 300 * k}, 1e-9, "near corner 3");
    expectNear(floor.corners[1], {c.x - 300, c.y - 300 * s, c.z - 1000 - 300 * k}, 1e-9, "far corner 1");
    for (int p : {1, 5, 9})
        for (int q = 1; q <= 8; ++q)
            expectNear(r1.parts[p].corners[q], tilted(before1.parts[p].corners[q]), 1e-9, "robot 1 part " + std::to_string(p));
    // The orbit axis stays upright to the floor.
    const Point3 up = minus(camera.orbitAxis.axisTo, camera.orbitAxis.axisFrom);
    // Corner 2 is where two floor edges meet. An axis at right angles to both of them is at right
    // angles to the whole floor.
    EXPECT_NEAR(dot(up, minus(floor.corners[3], floor.corners[2])), 0, 1e-9);
    EXPECT_NEAR(dot(up, minus(floor.corners[1], floor.corners[2])), 0, 1e-9);
}

// Presses "+" (+1) and "-" (-1) as the zoom keys do: 100 units, counted.
void press(Robot& r1, Robot& r2, ArenaFloor& floor, int sign) {
    zoomScene(r1, r2, floor, camera, static_cast<int16_t>(100 * sign), true);
}

TEST_F(OpeningView, ZoomKeysStopAtLevels11And1) {
    const double z = r1.parts[2].corners[1].z;
    const double z2 = r2.parts[7].corners[3].z;
    const double floorZ = floor.corners[3].z;
    const double jointZ = r1.joints[1].axisTo.z;
    int moves = 0;
    // From level 5 six presses reach level 11. The seventh must leave the scene where it is, so
    // just six of them change z.
    for (int i = 0; i < 7; ++i) {
        const double before = r1.parts[2].corners[1].z;
        press(r1, r2, floor, +1);
        moves += r1.parts[2].corners[1].z != before ? 1 : 0;
    }
    EXPECT_EQ(moves, 6);
    EXPECT_EQ(camera.zoomLevel, 11);
    EXPECT_DOUBLE_EQ(r1.parts[2].corners[1].z, z + 600);
    EXPECT_DOUBLE_EQ(r2.parts[7].corners[3].z, z2 + 600);
    EXPECT_DOUBLE_EQ(floor.corners[3].z, floorZ + 600);
    EXPECT_DOUBLE_EQ(r1.joints[1].axisTo.z, jointZ + 600);
    EXPECT_DOUBLE_EQ(camera.orbitAxis.axisFrom.z, axis.axisFrom.z + 600);

    // Back to level 5 for the other direction. The z saved at the top still serves as the
    // reference, since the set-up gives the same scene again.
    SetUp();
    moves = 0;
    // Four presses reach level 1, 400 units further away; the fifth must do nothing.
    for (int i = 0; i < 5; ++i) {
        const double before = floor.corners[1].z;
        press(r1, r2, floor, -1);
        moves += floor.corners[1].z != before ? 1 : 0;
    }
    EXPECT_EQ(moves, 4);
    EXPECT_EQ(camera.zoomLevel, 1);
    EXPECT_DOUBLE_EQ(r1.parts[2].corners[1].z, z - 400);
    EXPECT_DOUBLE_EQ(camera.orbitAxis.axisTo.z, axis.axisTo.z - 400);
}

TEST_F(OpeningView, AnySequenceOfZoomKeysKeepsTheAxis100PerLevelNearer) {
    // Most of these run past a limit and then turn back, to show that presses ignored at the limit
    // are not remembered. In "-------+" the level falls from 5 to 1, stays there, then rises to 2,
    // so the axis ends 300 further away than at the start.
    const char* sequences[] = {"+++++++++++--", "-------+", "+-+-+-", "++++++++-------------+++", "-+++++++++++++-"};
    for (const char* seq : sequences) {
        SetUp();
        for (const char* k = seq; *k; ++k)
            press(r1, r2, floor, *k == '+' ? 1 : -1);
        EXPECT_GE(camera.zoomLevel, 1) << seq;
        EXPECT_LE(camera.zoomLevel, 11) << seq;
        const double nearer = 100.0 * (camera.zoomLevel - 5);
        EXPECT_DOUBLE_EQ(camera.orbitAxis.axisFrom.z, axis.axisFrom.z + nearer) << seq;
        EXPECT_DOUBLE_EQ(camera.orbitAxis.axisTo.z, axis.axisTo.z + nearer) << seq;
        EXPECT_DOUBLE_EQ(camera.orbitAxis.axisFrom.x, axis.axisFrom.x) << seq;
    }
}

TEST_F(OpeningView, UncountedZoomIsNeitherLimitedNorCounted) {
    for (int16_t level : {int16_t{1}, int16_t{5}, int16_t{11}}) {
        SetUp();
        // Setting the level by hand does not move the scene, so the distances below still count
        // from the opening view.
        camera.zoomLevel = level;
        const double z = r2.parts[4].corners[6].z;
        int total = 0;
        for (int i = 1; i <= 100; ++i) {
            // The division drops the fraction towards zero at each step, so i = 1 moves by -16.
            // The hundred steps add up to -84133, where exact sixths would give about -84166.7.
            // The sum does not fit in 16 bits, so it is kept in an int.
            const int16_t amount = static_cast<int16_t>(static_cast<int16_t>(-100 * i) / 6);
            total += amount;
            zoomScene(r1, r2, floor, camera, amount, false);
        }
        EXPECT_EQ(total, -84133);
        EXPECT_EQ(camera.zoomLevel, level);
        EXPECT_DOUBLE_EQ(r2.parts[4].corners[6].z, z - 84133);
        EXPECT_DOUBLE_EQ(camera.orbitAxis.axisFrom.z, axis.axisFrom.z - 84133);
        // Uncounted moves towards the eye past level 11 happen too.
        camera.zoomLevel = 11;
        zoomScene(r1, r2, floor, camera, 700, false);
        EXPECT_DOUBLE_EQ(r2.parts[4].corners[6].z, z - 84133 + 700);
        EXPECT_EQ(camera.zoomLevel, 11);
    }
}

TEST_F(OpeningView, ThirtySixOrbitsComeFullCircle) {
    const Robot s1 = r1, s2 = r2;
    const ArenaFloor sf = floor;
    orbitScene(r1, r2, floor, camera);
    // One turn moves the near side (larger z) to the right and leaves the axis alone.
    EXPECT_GT(floor.corners[2].x, sf.corners[2].x);
    EXPECT_LT(floor.corners[4].x, sf.corners[4].x);
    // The tolerance is 0 because the orbit must not touch its own axis; small errors there would
    // build up from turn to turn.
    expectNear(camera.orbitAxis.axisFrom, axis.axisFrom, 0, "axis from");
    expectNear(camera.orbitAxis.axisTo, axis.axisTo, 0, "axis to");
    for (int i = 2; i <= 36; ++i)
        orbitScene(r1, r2, floor, camera);
    // Each turn starts from the already rounded result of the one before, so the comparison after
    // 360 degrees allows for the accumulated error.
    expectSameScene(r1, r2, floor, s1, s2, sf, 1e-6);
}

TEST_F(OpeningView, OrbitTurnsEverythingTenDegreesAboutTheAxis) {
    const Robot s1 = r1;
    const ArenaFloor sf = floor;
    orbitScene(r1, r2, floor, camera);
    const Point3 a = camera.orbitAxis.axisFrom;
    Point3 u = minus(camera.orbitAxis.axisTo, a);
    const double len = length(u);
    // Made one unit long, so that a dot product with u gives the height along the axis directly.
    u = {u.x / len, u.y / len, u.z / len};
    // Each point keeps its distance from the axis and its height along it, and its
    // offset from the axis turns by 10 degrees.
    auto check = [&](const Point3& before, const Point3& after, const std::string& what) {
        const Point3 b = minus(before, a), c = minus(after, a);
        const double hb = dot(b, u), hc = dot(c, u);
        EXPECT_NEAR(hb, hc, 1e-9) << what;
        // Taking away the part along the axis leaves the offset at right angles to it, and that is
        // what turns.
        const Point3 rb = {b.x - hb * u.x, b.y - hb * u.y, b.z - hb * u.z};
        const Point3 rc = {c.x - hc * u.x, c.y - hc * u.y, c.z - hc * u.z};
        EXPECT_NEAR(length(rb), length(rc), 1e-9) << what;
        // Close to the axis the offset is too short to give a reliable angle, and at length 0 the
        // division would fail. The cosine does not tell the direction of the turn;
        // ThirtySixOrbitsComeFullCircle checks that.
        if (length(rb) > 1) {
            EXPECT_NEAR(dot(rb, rc) / (length(rb) * length(rc)), std::cos(10 * degreesToRadians), 1e-9) << what;
        }
    };
    for (int k = 1; k <= 4; ++k)
        check(sf.corners[k], floor.corners[k], "floor " + std::to_string(k));
    // One corner of each part and one end of each joint stand for the rest.
    for (int p = 1; p <= partCount; ++p)
        check(s1.parts[p].corners[7], r1.parts[p].corners[7], "part " + std::to_string(p));
    for (int j = 1; j <= jointCount; ++j)
        check(s1.joints[j].axisTo, r1.joints[j].axisTo, "joint " + std::to_string(j));
}

TEST(CameraTest, ZeroCountedZoomChangesNothing) {
    Robot r1{}, r2{};
    twoBlockRobots(r1, r2);
    ArenaFloor floor{};
    makeFloor(r1, r2, floor);
    // Level 7 lies between the limits, so a zero move that was wrongly counted as a step either
    // way would show in the level.
    camera.zoomLevel = 7;
    const Robot s1 = r1, s2 = r2;
    const ArenaFloor sf = floor;
    zoomScene(r1, r2, floor, camera, 0, true);
    EXPECT_EQ(camera.zoomLevel, 7);
    expectSameScene(r1, r2, floor, s1, s2, sf, 0);
}

} // namespace
