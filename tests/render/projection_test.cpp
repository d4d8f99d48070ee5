// Perspective, screen rounding, the face test, drawing one part, the depth order of the
// parts and the red flash of a robot that was hit.

#include "render/projection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/graphics.h"
#include "platform/screen.h"
#include "robot/motion.h"
#include "tests/support/render_scene.h"

namespace {

// The screen centre of the 640 x 350 display.
constexpr double cx = 319;
constexpr double cy = 174;

class ProjectionTest : public ::testing::Test {
protected:
    void SetUp() override { openHeadlessDisplay(); }
};

bool isFinite(const Point3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

TEST_F(ProjectionTest, PerspectiveAboutTheScreenCentre) {
    const struct {
        Point3 in;
        Point3 out;
    } cases[] = {
        {{419, 174, 0}, {419, 174, 0}},
        {{419, 174, 250}, {519, 174, 500}},
        {{419, 174, -500}, {369, 174, -250}},
        {{319, 274, 250}, {319, 374, 500}},
        {{219, 74, -1500}, {294, 149, -375}},
        {{cx, cy, -12345}, {cx, cy, -12345 / (12345.0 / 500 + 1)}},
    };
    for (const auto& c : cases) {
        const Point3 p = projectPoint(c.in);
        EXPECT_DOUBLE_EQ(p.x, c.out.x) << c.in.x << " " << c.in.y << " " << c.in.z;
        EXPECT_DOUBLE_EQ(p.y, c.out.y) << c.in.x << " " << c.in.y << " " << c.in.z;
        EXPECT_DOUBLE_EQ(p.z, c.out.z) << c.in.x << " " << c.in.y << " " << c.in.z;
    }
}

TEST_F(ProjectionTest, PointsAtOrBehindTheEyeStayFinite) {
    for (double z : {500.0, 499.9999999, 500.0000001, 600.0, 1e6}) {
        EXPECT_TRUE(isFinite(projectPoint({100, 50, z}))) << z;
        EXPECT_TRUE(isFinite(projectPoint({cx, cy, z}))) << z;
    }
}

TEST_F(ProjectionTest, ScreenPointsRoundHalvesToEvenAndClampTo16Bits) {
    const struct {
        double v;
        int16_t expected;
    } cases[] = {
        {0.5, 0},        {1.5, 2},        {2.5, 2},         {-0.5, 0},        {-1.5, -2},
        {-2.5, -2},      {2.4999, 2},     {2.5001, 3},      {-2.5001, -3},    {318.5, 318},
        {319.5, 320},    {32767.4, 32767}, {40000, 32767},  {1e300, 32767},   {-32768, -32768},
        {-40000, -32768}, {-1e300, -32768},
        {32766.5, 32766}, {32767.5, 32767}, {-32766.5, -32766}, {-32767.5, -32768}, {-32768.5, -32768},
        {0.49999999999999994, 0}, {-0.49999999999999994, 0}, {4503599627370497.0, 32767},
        {HUGE_VAL, 32767}, {-HUGE_VAL, -32768}, {NAN, -32768},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(toScreenPoint({c.v, 7, 0}).x, c.expected) << c.v;
        EXPECT_EQ(toScreenPoint({7, c.v, 0}).y, c.expected) << c.v;
        EXPECT_EQ(toScreenPoint({c.v, 7, 0}).y, 7) << c.v;
    }
}

TEST_F(ProjectionTest, ScreenPointsMatchNearbyintThenClampEverywhere) {
    // Every half and quarter step across the coordinate range and beyond, and values at
    // random scales, against rounding by the library and clamping afterwards.
    const auto expected = [](double v) -> int16_t {
        const double r = std::nearbyint(v);
        if (!(r > -32768.0))
            return -32768;
        return r > 32767.0 ? int16_t{32767} : static_cast<int16_t>(r);
    };
    std::vector<double> values;
    for (double v = -33000.0; v <= 33000.0; v += 0.25)
        values.push_back(v);
    uint64_t state = 0x9e3779b97f4a7c15ull;
    for (int i = 0; i < 200000; ++i) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        const double unit = static_cast<double>(state >> 11) / 9007199254740992.0; // [0, 1)
        const double scale = std::ldexp(1.0, static_cast<int>(state % 70) - 10);
        values.push_back((unit * 2.0 - 1.0) * scale);
    }
    for (const double v : values) {
        ASSERT_EQ(toScreenPoint({v, 7, 0}).x, expected(v)) << v;
        ASSERT_EQ(toScreenPoint({7, v, 0}).y, expected(v)) << v;
    }
}

TEST_F(ProjectionTest, ScreenPositionsOfManyPointsAreThoseOfEachPointInTurn) {
    // Whole points over and around the screen at every whole depth the stars reach and more,
    // points built to land on or a few steps either side of a half (rounding ties), and odd
    // points: fractions, the eye itself, huge, infinite and NaN values.
    std::vector<Point3> points;
    for (int z = -1010; z <= 510; ++z)
        for (int i = -100; i <= 739; ++i)
            points.push_back({double(i), double((i * 7 + 700) % 551 - 100), double(z)});
    uint64_t state = 0x2545f4914f6cdd1dull;
    const auto next = [&state](int n) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<int>((state >> 33) % static_cast<uint64_t>(n));
    };
    for (int k = 0; k < 200000; ++k) {
        const double z = -1000 + next(1500);
        const double w = z / -500.0 + 1.0;
        const double hx = (next(1600) - 500 + 0.5 - cx) * w + cx;
        const double hy = (next(1600) - 500 + 0.5 - cy) * w + cy;
        double x = hx, y = hy;
        for (int s = next(7) - 3; s != 0; s += s > 0 ? -1 : 1)
            x = std::nextafter(x, s > 0 ? HUGE_VAL : -HUGE_VAL);
        for (int s = next(7) - 3; s != 0; s += s > 0 ? -1 : 1)
            y = std::nextafter(y, s > 0 ? HUGE_VAL : -HUGE_VAL);
        points.push_back({x, y, z});
        points.push_back({hx, double(next(350)), z});
    }
    for (double z : {-0.5, 10.25, -1000.5, 499.5, 500.0, 1e9, -1e9, HUGE_VAL, -HUGE_VAL, double(NAN)})
        points.push_back({100, 200, z});
    for (double v : {1e6, -1e6, 4095.0, -4095.0, 1e300, HUGE_VAL, -HUGE_VAL, double(NAN)}) {
        points.push_back({v, 200, -300});
        points.push_back({100, v, 499});
    }
    // At z = 0 a point projects onto itself: the ends of the 16-bit range and halves by them.
    for (double v : {32766.5, 32767.0, 32767.5, 32768.0, -32767.5, -32768.0, -32768.5, -32769.0})
        points.push_back({v, -v, 0});
    // Projected as they are, and moved along z first (as the stars are, by a step), with points
    // beyond a near limit put off the screen.
    const struct {
        double dz;
        double nearLimit;
    } runs[] = {{0.0, HUGE_VAL}, {25.0, 380.0}, {-0.5, -200.0}};
    for (const auto& run : runs) {
        const double dz = run.dz;
        std::vector<ScreenPoint> got(points.size());
        projectToScreen(points.data(), static_cast<int>(points.size()), dz, run.nearLimit, got.data());
        for (size_t i = 0; i < points.size(); ++i) {
            const Point3& p = points[i];
            const Point3 moved{p.x, p.y, p.z + dz};
            const ScreenPoint expected =
                moved.z > run.nearLimit ? ScreenPoint{-1, -1} : toScreenPoint(projectPoint(moved));
            ASSERT_TRUE(got[i].x == expected.x && got[i].y == expected.y)
                << i << ": " << p.x << " " << p.y << " " << p.z << " + " << dz << " gives " << got[i].x << " "
                << got[i].y << ", not " << expected.x << " " << expected.y;
        }
    }
}

TEST_F(ProjectionTest, PartsProjectCornerByCornerAndCentresAreMeans) {
    BodyPart part{};
    for (int c = 1; c <= 8; ++c)
        part.corners[c] = {10.0 * c, -3.0 * c * c, 40.0 - 15.0 * c};
    const ProjectedPart projected = projectPart(part);
    for (int c = 1; c <= 8; ++c) {
        const Point3 expected = projectPoint(part.corners[c]);
        EXPECT_EQ(projected.corners[c].x, expected.x) << c;
        EXPECT_EQ(projected.corners[c].y, expected.y) << c;
        EXPECT_EQ(projected.corners[c].z, expected.z) << c;
    }
    // Corners at, beside and behind the eye, or not numbers at all, as projectPoint takes them.
    BodyPart odd{};
    const double zs[9] = {0, 500.0, 499.9999999999999, 500.0000000000001, 1e300, double(NAN), -HUGE_VAL, 0.0, 499.0};
    for (int c = 1; c <= 8; ++c)
        odd.corners[c] = {100.0 + c, 50.0 - c, zs[c]};
    const ProjectedPart oddProjected = projectPart(odd);
    for (int c = 1; c <= 8; ++c) {
        const Point3 expected = projectPoint(odd.corners[c]);
        for (int k = 0; k < 3; ++k) {
            const double got = k == 0 ? oddProjected.corners[c].x : k == 1 ? oddProjected.corners[c].y : oddProjected.corners[c].z;
            const double want = k == 0 ? expected.x : k == 1 ? expected.y : expected.z;
            EXPECT_TRUE(std::memcmp(&got, &want, sizeof got) == 0 || (std::isnan(got) && std::isnan(want)))
                << "corner " << c << ", coordinate " << k << ": " << got << ", not " << want;
        }
    }
    // Corner 0 is not a corner: whatever it holds does not count.
    part.corners[0] = {1e6, 1e6, 1e6};
    const Point3 m = partCentre(part);
    EXPECT_DOUBLE_EQ(m.x, 45.0);
    EXPECT_DOUBLE_EQ(m.y, -3.0 * 204 / 8);
    EXPECT_DOUBLE_EQ(m.z, 40.0 - 15.0 * 4.5);

    ProjectedPart flat{};
    for (int c = 1; c <= 8; ++c)
        flat.corners[c] = {static_cast<double>(c), 2.0, c % 2 ? 8.0 : -8.0};
    flat.corners[0] = {-1e6, 0, 0};
    const Point3 pm = partCentre(flat);
    EXPECT_DOUBLE_EQ(pm.x, 4.5);
    EXPECT_DOUBLE_EQ(pm.y, 2.0);
    EXPECT_DOUBLE_EQ(pm.z, 0.0);
}

// The projected corners of a part, taken as they are (no projection), for the face test.
ProjectedPart asProjected(const BodyPart& part) {
    ProjectedPart p{};
    for (int c = 1; c <= 8; ++c)
        p.corners[c] = part.corners[c];
    return p;
}

// The face table with every row's corners in the opposite order round the face.
void reversedFaces(int16_t out[7][5]) {
    for (int f = 0; f <= 6; ++f) {
        out[f][0] = 0;
        for (int k = 1; k <= 4; ++k)
            out[f][k] = renderFaces[f][5 - k];
    }
}

// Turns every corner of a part about the point (0, 0, 0): a degrees about y, then b about x.
BodyPart turned(const BodyPart& part, double a, double b) {
    Matrix4 ry, rx, m;
    makeRotationY(ry, a);
    makeRotationX(rx, b);
    multiplyMatrices(ry, rx, m);
    BodyPart out = part;
    transformBodyPart(out, m);
    return out;
}

TEST_F(ProjectionTest, VisibleFacesTurnTowardsTheViewerWhateverTheWinding) {
    int16_t reversed[7][5];
    reversedFaces(reversed);
    const BodyPart box = cuboid(-20, 20, -10, 10, -30, 30);
    // Faces: 1 bottom, 2 top, 3 left, 4 back, 5 right, 6 front.
    const struct {
        double aboutY, aboutX;
        bool visible[7];
    } cases[] = {
        // Square on: only the front; the four sides are seen edge-on (Nz = 0).
        {0, 0, {false, false, false, false, false, false, true}},
        // Turned about y so that +z goes towards +x: the left side comes into view.
        {30, 0, {false, false, false, true, false, false, true}},
        {-30, 0, {false, false, false, false, false, true, true}},
        // Tipped about x so that +y goes towards +z: the bottom (larger y) comes into view.
        {0, 20, {false, true, false, false, false, false, true}},
        {30, -20, {false, false, true, true, false, false, true}},
        // Turned well round: the back and the left face the viewer, the front does not.
        {150, 0, {false, false, false, true, true, false, false}},
    };
    for (const auto& c : cases) {
        const ProjectedPart p = asProjected(turned(box, c.aboutY, c.aboutX));
        bool visible[7];
        bool visibleReversed[7];
        findVisibleFaces(renderFaces, p, visible);
        findVisibleFaces(reversed, p, visibleReversed);
        for (int f = 1; f <= 6; ++f) {
            EXPECT_EQ(visible[f], c.visible[f]) << c.aboutY << " " << c.aboutX << " face " << f;
            EXPECT_EQ(visibleReversed[f], c.visible[f]) << c.aboutY << " " << c.aboutX << " face " << f;
        }
    }
}

TEST_F(ProjectionTest, OnlyTheFirstThreeCornersOfARowDecide) {
    int16_t faces[7][5];
    for (int f = 0; f <= 6; ++f)
        for (int k = 0; k <= 4; ++k)
            faces[f][k] = renderFaces[f][k];
    bool visible[7];

    // The front face listed as 4, 1, 8, 5 with corner 8 moved onto the line from corner 4
    // to corner 1: its first three corners are collinear, N = 0, and it is hidden although
    // the rest of it faces the viewer.
    ProjectedPart p = asProjected(cuboid(-20, 20, -10, 10, -30, 30));
    p.corners[8] = {0, 10, 30};
    faces[6][1] = 4;
    faces[6][2] = 1;
    faces[6][3] = 8;
    faces[6][4] = 5;
    findVisibleFaces(faces, p, visible);
    EXPECT_FALSE(visible[6]);

    // The fourth corner far off the face's plane changes nothing.
    ProjectedPart q = asProjected(cuboid(-20, 20, -10, 10, -30, 30));
    q.corners[8].z = -1000;
    findVisibleFaces(renderFaces, q, visible);
    EXPECT_TRUE(visible[6]);
}

TEST_F(ProjectionTest, WhenTheNormalLiesAlongTheFaceTheWindingDecides) {
    // A flat square at z = 0: every corner and the centre lie in one plane, so D.N is
    // exactly 0 and Nz keeps the sign the row's winding gives it.
    ProjectedPart flat{};
    flat.corners[1] = {0, 0, 0};
    flat.corners[2] = {10, 0, 0};
    flat.corners[3] = {10, 10, 0};
    flat.corners[4] = {0, 10, 0};
    for (int c = 5; c <= 8; ++c)
        flat.corners[c] = flat.corners[c - 4];
    int16_t faces[7][5] = {{0}, {0, 1, 2, 3, 4}, {0, 3, 2, 1, 4}, {0, 1, 2, 3, 4},
                           {0, 3, 2, 1, 4}, {0, 5, 6, 7, 8}, {0, 7, 6, 5, 8}};
    bool visible[7];
    findVisibleFaces(faces, flat, visible);
    // 1, 2, 3: U = (-10, 0), V = (0, 10), Nz = -100. 3, 2, 1: Nz = +100.
    const bool expected[7] = {false, false, true, false, true, false, true};
    for (int f = 1; f <= 6; ++f)
        EXPECT_EQ(visible[f], expected[f]) << f;
}

TEST_F(ProjectionTest, FaceRowsNamingNoCornerAreNeverVisible) {
    const ProjectedPart p = asProjected(cuboid(-20, 20, -10, 10, -30, 30));
    int16_t faces[7][5];
    for (int f = 0; f <= 6; ++f)
        for (int k = 0; k <= 4; ++k)
            faces[f][k] = renderFaces[f][k];
    faces[6][2] = 9;
    faces[2][4] = 0;
    bool visible[7];
    findVisibleFaces(faces, p, visible);
    for (int f = 1; f <= 6; ++f)
        EXPECT_FALSE(visible[f]) << f;
}

TEST_F(ProjectionTest, AnyCornerOutsideOneToEightHidesAFaceThatWouldShow) {
    // Turned so that faces 2, 3 and 6 show; each bad row below replaces face f's corners.
    const ProjectedPart p = asProjected(turned(cuboid(-20, 20, -10, 10, -30, 30), 30, -20));
    const struct {
        int face;
        int16_t corners[4];
    } cases[] = {
        {3, {0, 4, 8, 7}},           {3, {3, 9, 8, 7}},       {3, {3, 4, 8, -1}},
        {2, {5, 6, 7, 32767}},       {2, {-32768, 6, 7, 8}},  {2, {5, 6, 16, 8}},
        // A 0 beside a 9 or a negative number, in either order.
        {6, {1, 0, 9, 5}},           {6, {1, 9, 0, 5}},       {6, {0, -1, 7, 5}},
        {6, {1, 3, 7, 0}},
    };
    bool shown[7];
    findVisibleFaces(renderFaces, p, shown);
    ASSERT_TRUE(shown[2] && shown[3] && shown[6]);
    for (const auto& c : cases) {
        int16_t faces[7][5];
        for (int f = 0; f <= 6; ++f)
            for (int k = 0; k <= 4; ++k)
                faces[f][k] = renderFaces[f][k];
        for (int k = 0; k < 4; ++k)
            faces[c.face][k + 1] = c.corners[k];
        bool visible[7];
        findVisibleFaces(faces, p, visible);
        for (int f = 1; f <= 6; ++f)
            EXPECT_EQ(visible[f], f == c.face ? false : shown[f]) << "face " << c.face << ": " << c.corners[0] << " " << c.corners[1] << " " << c.corners[2] << " " << c.corners[3];
    }
}

const int16_t colours[7] = {0, 1, 2, 3, 9, 5, 6};

TEST_F(ProjectionTest, APartIsFilledInItsFaceColoursAndOutlinedInTheDrawingColour) {
    // Front face at z = 20: w = 0.96, so x 300..340 -> 299.2..340.9, y 150..190 -> 149..190.7.
    const BodyPart part = cuboid(300, 340, 150, 190, -20, 20);
    setDrawColor(14);
    drawPartSolid(renderFaces, part, colours);
    EXPECT_EQ(pixelAt(0, 299, 149), 14);
    EXPECT_EQ(pixelAt(0, 341, 191), 14);
    EXPECT_EQ(pixelAt(0, 341, 149), 14);
    EXPECT_EQ(pixelAt(0, 320, 170), 6);
    EXPECT_EQ(countColour(0, 14) + countColour(0, 6), 43 * 43);
    EXPECT_EQ(countColourIn(0, 14, 299, 149, 341, 191) + countColourIn(0, 6, 299, 149, 341, 191), 43 * 43);
    EXPECT_EQ(getDrawColor(), 14);
}

TEST_F(ProjectionTest, TurnedPartShowsExactlyItsVisibleFaces) {
    BodyPart part = turned(cuboid(-30, 30, -20, 20, -25, 25), 35, 25);
    for (int c = 1; c <= 8; ++c) {
        part.corners[c].x += cx;
        part.corners[c].y += cy;
    }
    setDrawColor(15);
    drawPartSolid(renderFaces, part, colours);
    bool visible[7];
    findVisibleFaces(renderFaces, projectPart(part), visible);
    int shown = 0;
    for (int f = 1; f <= 6; ++f) {
        shown += visible[f] ? 1 : 0;
        EXPECT_EQ(countColour(0, colours[f]) > 0, visible[f]) << f;
    }
    EXPECT_EQ(shown, 3);
}

// One part drawn the plain way: each face that shows, filled and outlined whole, in face order.
void drawPartFaceByFace(const int16_t faces[7][5], const BodyPart& part, const int16_t faceColours[7]) {
    const ProjectedPart projected = projectPart(part);
    bool visible[7];
    findVisibleFaces(faces, projected, visible);
    for (int f = 1; f <= 6; ++f) {
        // A row naming a corner outside 1..8 is never visible.
        if (!visible[f])
            continue;
        bool beforeEye = true;
        for (int k = 1; k <= 4; ++k)
            beforeEye = beforeEye && part.corners[faces[f][k]].z < 500.0;
        if (!beforeEye)
            continue;
        ScreenPoint polygon[4];
        for (int k = 0; k < 4; ++k)
            polygon[k] = toScreenPoint(projected.corners[faces[f][k + 1]]);
        setSolidFill(faceColours[f]);
        fillPolygon(polygon);
    }
}

TEST_F(ProjectionTest, PartsLookTheSameAsWhenEveryFaceIsOutlinedWhole) {
    // Edges that two faces share are drawn once; the pictures must not change. Turned parts
    // on and partly off the screen, with the shipped face table, its reverse and shuffled
    // tables whose rows share edges in either direction, repeat corners or name bad ones.
    int16_t reversed[7][5];
    reversedFaces(reversed);
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    for (int trial = 0; trial < 400; ++trial) {
        int16_t faces[7][5] = {};
        for (int f = 1; f <= 6; ++f)
            for (int k = 1; k <= 4; ++k) {
                if (trial % 3 == 0)
                    faces[f][k] = renderFaces[f][k];
                else if (trial % 3 == 1)
                    faces[f][k] = reversed[f][k];
                else
                    faces[f][k] = static_cast<int16_t>(next(40) == 0 ? 9 : 1 + next(8));
            }
        int16_t faceColours[7] = {};
        for (int f = 1; f <= 6; ++f)
            faceColours[f] = static_cast<int16_t>(next(16));
        const double size = 5.0 + next(200);
        BodyPart part = turned(cuboid(-size, size * 0.7, -size * 0.5, size, -size * 0.8, size * 0.6),
                               next(360), next(360));
        const double dx = static_cast<double>(next(900)) - 130.0;
        const double dy = static_cast<double>(next(600)) - 125.0;
        const double dz = static_cast<double>(next(700)) - 500.0;
        for (int c = 1; c <= 8; ++c) {
            part.corners[c].x += dx;
            part.corners[c].y += dy;
            part.corners[c].z += dz;
        }
        const int pen = static_cast<int>(next(16));
        drawOnPage(0);
        clearPage();
        setDrawColor(pen);
        drawPartSolid(faces, part, faceColours);
        drawOnPage(1);
        clearPage();
        setDrawColor(pen);
        drawPartFaceByFace(faces, part, faceColours);
        ASSERT_EQ(std::memcmp(screen.pages[0], screen.pages[1], sizeof(Page)), 0) << "trial " << trial;
    }
    drawOnPage(0);
}

TEST_F(ProjectionTest, FacesReachingTheEyeAreLeftOut) {
    // The front face lies exactly at the eye (w = 0), the back face faces away.
    drawPartSolid(renderFaces, cuboid(300, 340, 150, 190, 400, 500), colours);
    EXPECT_EQ(countColour(0, 0), screenWidth * screenHeight);
    // Wholly behind the eye.
    drawPartSolid(renderFaces, cuboid(300, 340, 150, 190, 600, 700), colours);
    EXPECT_EQ(countColour(0, 0), screenWidth * screenHeight);
}

TEST_F(ProjectionTest, AFaceJustBeforeTheEyeCoversTheScreen) {
    // w = 0.0002: the projected corners lie far beyond 16 bits and are clamped.
    setDrawColor(15);
    drawPartSolid(renderFaces, cuboid(300, 340, 150, 190, 0, 499.9), colours);
    EXPECT_EQ(countColour(0, 6), screenWidth * screenHeight);
}

// A robot whose part r has every corner at z = keys[r].
Robot robotWithKeys(const double keys[12]) {
    Robot r = blockRobot(cuboid(0, 1, 0, 1, 0, 0), 2);
    for (int p = 1; p <= partCount; ++p)
        for (int c = 1; c <= 8; ++c)
            r.parts[p].corners[c] = {static_cast<double>(p), static_cast<double>(c), keys[p]};
    return r;
}

TEST_F(ProjectionTest, PartsAreOrderedFarthestFirstAndEqualKeysAreNeverExchanged) {
    const struct {
        double keys[12];
        int16_t order[12];
    } cases[] = {
        {{0, 5, 0, 0, 14, 15, 16, 17, 18, 19, 20, 21}, {0, 3, 2, 1, 4, 5, 6, 7, 8, 9, 10, 11}},
        {{0, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}, {0, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}},
        {{0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {{0, -3, 7, -3.5, 0, 7, -100, 2, 2, 9, -3, 0.5},
         {0, 6, 3, 10, 1, 4, 11, 7, 8, 2, 5, 9}},
    };
    for (const auto& c : cases) {
        int16_t order[12];
        orderPartsByDepth(robotWithKeys(c.keys), order);
        for (int i = 1; i <= partCount; ++i)
            EXPECT_EQ(order[i], c.order[i]) << "position " << i << " of case starting " << c.keys[1];
    }
}

TEST_F(ProjectionTest, DepthKeysAreCentresOfTheUnprojectedCorners) {
    const double keys[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    Robot r = robotWithKeys(keys);
    // Part 1's corners average to 20: farther than nothing, so it goes last.
    for (int c = 1; c <= 8; ++c)
        r.parts[1].corners[c].z = c <= 4 ? 0 : 40;
    int16_t order[12];
    orderPartsByDepth(r, order);
    EXPECT_EQ(order[1], 2);
    EXPECT_EQ(order[11], 1);
}

TEST_F(ProjectionTest, ReorderingFromAnEarlierOrderGivesTheFreshOrder) {
    // An earlier order is kept only where its keys rise strictly: otherwise (a part moved past
    // another, equal keys whose fresh order differs, NaN) the result is orderPartsByDepth's.
    const int16_t numbered[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    const int16_t backwards[12] = {0, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1};
    const int16_t tiesSwapped[12] = {0, 2, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    const double rising[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    const double twoEqual[12] = {0, 1, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    const double zeros[12] = {0, 0.0, -0.0, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    const double withNaN[12] = {0, 1, 2, 3, 4, double(NAN), 6, 7, 8, 9, 10, 11};
    const double mixed[12] = {0, -3, 7, -3.5, 0, 7, -100, 2, 2, 9, -3, 0.5};
    const double moved[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 7.5};
    const struct {
        const double* keys;
        const int16_t* earlier;
    } cases[] = {
        {rising, numbered},  {rising, backwards}, {twoEqual, numbered}, {twoEqual, tiesSwapped},
        {zeros, numbered},   {zeros, tiesSwapped}, {withNaN, numbered}, {mixed, numbered},
        {mixed, backwards},  {moved, numbered},
    };
    for (const auto& c : cases) {
        const Robot robot = robotWithKeys(c.keys);
        int16_t fresh[12];
        orderPartsByDepth(robot, fresh);
        int16_t order[12];
        std::memcpy(order, c.earlier, sizeof order);
        reorderPartsByDepth(robot, order);
        for (int i = 1; i <= partCount; ++i)
            EXPECT_EQ(order[i], fresh[i]) << "position " << i << " of case " << (&c - cases);
    }
}

TEST_F(ProjectionTest, AKeptDrawingFollowsChangesOfTheFaceTableAndTheDepthOrder) {
    // Drawn frame after frame with what the earlier drawings kept, a robot looks as drawn
    // afresh, while its face table changes (rows exchanged, so other colours show; reversed;
    // a row made bad; back) and parts move.
    int16_t reversed[7][5];
    reversedFaces(reversed);
    int16_t exchanged[7][5];
    std::memcpy(exchanged, renderFaces, sizeof exchanged);
    std::memcpy(exchanged[1], renderFaces[4], sizeof exchanged[1]);
    std::memcpy(exchanged[4], renderFaces[1], sizeof exchanged[4]);
    Robot robot = blockRobot(cuboid(300, 340, 150, 190, -20, 20), 2);
    for (int p = 1; p <= partCount; ++p) {
        robot.parts[p] = turned(cuboid(-30, 30, -20, 20, -10, 10), 17.0 * p, 9.0 * p);
        for (int c = 1; c <= 8; ++c) {
            robot.parts[p].corners[c].x += 60.0 + 45.0 * p;
            robot.parts[p].corners[c].y += 170.0 + 4.0 * p;
            robot.parts[p].corners[c].z += 7.0 * ((p * 5) % 11);
        }
    }
    for (int f = 1; f <= 6; ++f)
        robot.faceColours[f] = static_cast<int16_t>(8 + f);
    RobotDrawing kept{};
    for (int frame = 0; frame < 8; ++frame) {
        if (frame == 1)
            std::memcpy(robot.faceCorners, exchanged, sizeof robot.faceCorners);
        if (frame == 2)
            std::memcpy(robot.faceCorners, reversed, sizeof robot.faceCorners);
        if (frame == 4)
            robot.faceCorners[3][2] = 9;
        if (frame == 6)
            std::memcpy(robot.faceCorners, renderFaces, sizeof robot.faceCorners);
        // Parts 1 and 11 pass each other over the frames, and two parts come to equal depths.
        for (int c = 1; c <= 8; ++c) {
            robot.parts[1].corners[c].z += 12;
            robot.parts[11].corners[c].z -= 12;
        }
        if (frame == 5)
            robot.parts[4] = robot.parts[7];
        drawOnPage(0);
        clearPage();
        setDrawColor(15);
        drawRobot(robot, kept);
        drawOnPage(1);
        clearPage();
        setDrawColor(15);
        drawRobot(robot);
        ASSERT_EQ(std::memcmp(screen.pages[0], screen.pages[1], sizeof(Page)), 0) << "frame " << frame;
        int16_t fresh[12];
        orderPartsByDepth(robot, fresh);
        for (int i = 1; i <= partCount; ++i)
            EXPECT_EQ(kept.order[i], fresh[i]) << "frame " << frame << ", position " << i;
    }
    drawOnPage(0);
}

TEST_F(ProjectionTest, RobotDepthKeyIsTheHeadsFifthCorner) {
    const double keys[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    Robot r = robotWithKeys(keys);
    r.parts[1].corners[5].z = -77.25;
    r.parts[2].corners[5].z = -1000;
    EXPECT_EQ(robotDepthKey(r), -77.25);
}

// Red pixels after drawing a green block robot once on a cleared page, counted off its flash
// as a frame does.
int redAfterDrawing(Robot& robot) {
    clearPage();
    const Robot before = robot;
    drawRobot(robot);
    EXPECT_EQ(robot.hitFlash, before.hitFlash); // drawing changes nothing of the robot
    fadeHitFlash(robot);
    return countColour(0, 4);
}

TEST_F(ProjectionTest, AHitRobotIsOutlinedInRedForTwoDrawings) {
    Robot robot = blockRobot(cuboid(300, 340, 150, 190, -20, 20), 2);
    robot.hitFlash = 2;
    setDrawColor(15);
    EXPECT_GT(redAfterDrawing(robot), 0);
    EXPECT_EQ(robot.hitFlash, 1);
    EXPECT_EQ(getDrawColor(), 15);
    EXPECT_GT(redAfterDrawing(robot), 0);
    EXPECT_EQ(robot.hitFlash, 0);
    EXPECT_EQ(redAfterDrawing(robot), 0);
    EXPECT_EQ(robot.hitFlash, 0);
    EXPECT_GT(countColour(0, 15), 0);
    EXPECT_GT(countColour(0, 2), 0);
}

TEST_F(ProjectionTest, ARobotNotFlashingKeepsTheDrawingColourInForce) {
    for (int16_t flash : {0, -1, -32768}) {
        Robot robot = blockRobot(cuboid(300, 340, 150, 190, -20, 20), 2);
        robot.hitFlash = flash;
        clearPage();
        setDrawColor(4);
        drawRobot(robot);
        EXPECT_EQ(robot.hitFlash, flash);
        EXPECT_GT(countColour(0, 4), 0) << flash; // a carried red outline
        setDrawColor(14);
        clearPage();
        drawRobot(robot);
        EXPECT_EQ(countColour(0, 4), 0) << flash;
        EXPECT_GT(countColour(0, 14), 0) << flash;
        EXPECT_EQ(getDrawColor(), 15);
    }
}

TEST_F(ProjectionTest, NearerPartsCoverFartherOnes) {
    // Part 1, the head, stands in front of the ten others, which all lie in one place:
    // drawn in number order its outline would vanish under their front faces.
    Robot robot = blockRobot(cuboid(300, 340, 150, 190, -20, 20), 3);
    robot.parts[1] = cuboid(310, 330, 160, 180, 30, 40);
    setDrawColor(15);
    drawRobot(robot);
    EXPECT_EQ(pixelAt(0, 302, 152), 3);
    const ScreenPoint headCorner = toScreenPoint(projectPoint({310, 160, 40}));
    EXPECT_EQ(pixelAt(0, headCorner.x, headCorner.y), 15);
    EXPECT_EQ(pixelAt(0, 320, 170), 3);
}

} // namespace
