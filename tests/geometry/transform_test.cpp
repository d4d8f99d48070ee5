/*
 * Checks the 4x4 matrix builders, the matrix product, rotation about any line in space, their use
 * on points, body parts and joints, and rounding with halves to even. Points are treated as rows
 * multiplied from the left, so a translation sits in row 3 and the product a x b applies a first.
 * The tests build a matrix, send points through it and compare them with hand-worked results or
 * with a rotation formula that uses no matrix. Output matrices are often filled with other numbers
 * beforehand, so that entries a builder fails to set show up.
 */
#include "geometry/transform.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// This tolerance is absolute, not relative. It leaves ample room for double rounding at the
// coordinates used here, which stay within a few hundred.
constexpr double eps = 1e-9;

void expectNear(const Point3& actual, const Point3& expected, double tolerance = eps)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

Point3 cross(const Point3& a, const Point3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Independent reference: Rodrigues' rotation of p about the line from a to b.
Point3 rodrigues(const Point3& a, const Point3& b, double degrees, const Point3& p)
{
    Point3 u{b.x - a.x, b.y - a.y, b.z - a.z};
    const double len = std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z);
    // The points a and b must differ, or this divides by zero. Axes with two equal points are
    // therefore tested separately, without this reference.
    u = {u.x / len, u.y / len, u.z / len};
    // The rotation is worked out relative to a, which is added back at the end, so the axis need
    // not pass through the origin.
    const Point3 v{p.x - a.x, p.y - a.y, p.z - a.z};
    const double c = std::cos(degrees * degreesToRadians);
    const double s = std::sin(degrees * degreesToRadians);
    const Point3 uxv = cross(u, v);
    const double dot = u.x * v.x + u.y * v.y + u.z * v.z;
    // The sum is v cos + (u x v) sin + u (u . v)(1 - cos). For the z axis, 90 degrees and v = (1,
    // 0, 0), the cosine is 0 and u x v is (0, 1, 0), so the point lands on (0, 1, 0).
    return {a.x + v.x * c + uxv.x * s + u.x * dot * (1 - c),
            a.y + v.y * c + uxv.y * s + u.y * dot * (1 - c),
            a.z + v.z * c + uxv.z * s + u.z * dot * (1 - c)};
}

// Gives 16 different entries with no symmetry, so a swapped row and column is noticed: sample(1)
// has 1.75 at [0][1] and 5.25 at [1][0]. All are multiples of 0.25, which doubles hold exactly.
Matrix4 sample(double base)
{
    Matrix4 m;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            m.m[r][c] = base + r * 4 + c + 0.25 * (r - c);
        }
    }
    return m;
}

// Compares without tolerance, so use it only where both sides must come out bit for bit equal in
// value.
void expectSame(const Matrix4& a, const Matrix4& b)
{
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(a.m[r][c], b.m[r][c]) << "entry " << r << "," << c;
        }
    }
}

} // namespace

TEST(TransformBuilders, IdentityAndTranslationLayout)
{
    Matrix4 m = sample(7);
    setIdentity(m);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(m.m[r][c], r == c ? 1.0 : 0.0);
        }
    }
    makeTranslation(m, 3, -4, 5);
    EXPECT_EQ(m.m[3][0], 3);
    EXPECT_EQ(m.m[3][1], -4);
    EXPECT_EQ(m.m[3][2], 5);
    EXPECT_EQ(m.m[3][3], 1);
    EXPECT_EQ(m.m[0][3], 0);
    expectNear(transformPoint({1, 1, 1}, m), {4, -3, 6});
}

TEST(TransformBuilders, RotationSensesFollowRightHandRule)
{
    // The function pointer lets the three builders share one table. Positive angles turn x towards
    // y, y towards z and z towards x.
    struct Case {
        void (*build)(Matrix4&, double);
        double degrees;
        Point3 in;
        Point3 out;
    };
    const Case cases[] = {
        {makeRotationZ, 90, {1, 0, 0}, {0, 1, 0}},
        {makeRotationX, 90, {0, 1, 0}, {0, 0, 1}},
        {makeRotationY, 90, {0, 0, 1}, {1, 0, 0}},
        {makeRotationZ, -90, {1, 0, 0}, {0, -1, 0}},
        {makeRotationY, 90, {1, 0, 0}, {0, 0, -1}},
        {makeRotationX, 180, {0, 1, 0}, {0, -1, 0}},
        {makeRotationY, 0, {2, 3, 4}, {2, 3, 4}},
    };
    for (const Case& c : cases) {
        Matrix4 m;
        c.build(m, c.degrees);
        SCOPED_TRACE(c.degrees);
        expectNear(transformPoint(c.in, m), c.out);
        EXPECT_EQ(m.m[0][3], 0);
        EXPECT_EQ(m.m[3][3], 1);
    }
}

TEST(TransformProduct, AppliesLeftThenRightAndMayAliasEitherSide)
{
    const Matrix4 a = sample(1);
    const Matrix4 b = sample(-3);
    Matrix4 separate;
    multiplyMatrices(a, b, separate);
    // Exact comparison works here because products of quarters are small multiples of 1/16, which
    // add up without rounding in any order.
    EXPECT_EQ(separate.m[0][0], a.m[0][0] * b.m[0][0] + a.m[0][1] * b.m[1][0] + a.m[0][2] * b.m[2][0] +
                                    a.m[0][3] * b.m[3][0]);

    // The output is also an input here. A product written straight into it would read entries it
    // had already replaced.
    Matrix4 left = a;
    multiplyMatrices(left, b, left);
    expectSame(left, separate);

    Matrix4 right = b;
    multiplyMatrices(a, right, right);
    expectSame(right, separate);

    Matrix4 squared;
    multiplyMatrices(a, a, squared);
    Matrix4 both = a;
    multiplyMatrices(both, both, both);
    expectSame(both, squared);

    // Translate, then turn: a x b applies a first.
    Matrix4 t, r, m;
    makeTranslation(t, 1, 0, 0);
    makeRotationZ(r, 90);
    multiplyMatrices(t, r, m);
    // The origin moves to (1, 0, 0) and then turns to (0, 1, 0). In the other order it would end
    // at (1, 0, 0).
    expectNear(transformPoint({0, 0, 0}, m), {0, 1, 0});
}

TEST(TransformAxisRotation, AxisAlongPlusAndMinusX)
{
    Matrix4 m;
    makeAxisRotation(Joint{{0, 0, 0}, {5, 0, 0}}, 90, m);
    expectNear(transformPoint({0, 1, 0}, m), {0, 0, 1});
    makeAxisRotation(Joint{{0, 0, 0}, {-5, 0, 0}}, 90, m);
    expectNear(transformPoint({0, 1, 0}, m), {0, 0, -1});
    // An axis along x has no y or z part, so a method that divides by the length of that part
    // would produce NaN here.
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_TRUE(std::isfinite(m.m[r][c]));
        }
    }
}

TEST(TransformAxisRotation, MatchesRodriguesAndKeepsAxisPointsInPlace)
{
    // The axes include ones parallel to x, y and z, reversed ones, ones away from the origin, and
    // one almost parallel to x. The angles include negative ones and one beyond a full turn.
    const Joint axes[] = {
        {{0, 0, 0}, {0, 0, 3}},        {{1, 2, 3}, {1, 9, 3}},       {{-4, 7, 2}, {6, -1, 5}},
        {{10, 20, 30}, {10, 20, -30}}, {{2, -3, 1}, {-8, -3, 1}},    {{-36, 122, 0}, {-26, 122, 0.5}},
    };
    const double angles[] = {90, -25, 55, 180, 0.75, -400};
    const Point3 probes[] = {{0, 0, 0}, {3, -2, 7}, {-15, 40, 12.5}};
    for (const Joint& axis : axes) {
        for (double a : angles) {
            Matrix4 m;
            makeAxisRotation(axis, a, m);
            SCOPED_TRACE(a);
            expectNear(transformPoint(axis.axisFrom, m), axis.axisFrom);
            expectNear(transformPoint(axis.axisTo, m), axis.axisTo);
            for (const Point3& p : probes) {
                expectNear(transformPoint(p, m), rodrigues(axis.axisFrom, axis.axisTo, a, p));
            }
            EXPECT_EQ(m.m[0][3], 0);
            EXPECT_EQ(m.m[1][3], 0);
            EXPECT_EQ(m.m[2][3], 0);
            EXPECT_NEAR(m.m[3][3], 1, eps);
        }
    }
}

TEST(TransformAxisRotation, OverwritesOutputAndDegenerateAxesStayFinite)
{
    // The output's old contents play no part.
    Matrix4 m = sample(9);
    makeAxisRotation(Joint{{0, 0, 0}, {0, 0, 1}}, 90, m);
    expectNear(transformPoint({1, 0, 0}, m), {0, 1, 0});

    // Two equal points: the identity, never NaN.
    m = sample(9);
    makeAxisRotation(Joint{{4, 5, 6}, {4, 5, 6}}, 30, m);
    Matrix4 id;
    setIdentity(id);
    // The match must be exact although an angle of 30 is given: without a direction there is
    // nothing to turn about.
    expectSame(m, id);

    // Components whose squares underflow: treated as the x axis, still finite.
    makeAxisRotation(Joint{{0, 0, 0}, {1, 1e-200, 0}}, 90, m);
    // The square of 1e-200 is 1e-400, below the smallest double, so it becomes 0 even though the
    // component itself is not.
    expectNear(transformPoint({0, 1, 0}, m), {0, 0, 1});
}

TEST(TransformApply, PartsAndJointsUseOldCoordinates)
{
    BodyPart part{};
    for (int c = 1; c <= 8; ++c) {
        part.corners[c] = {double(c), double(2 * c), double(-c)};
    }
    // Corners are numbered from 1 to 8. Element 0 gets a value that any transformation would
    // visibly change.
    part.corners[0] = {99, 99, 99};
    Matrix4 m;
    makeTranslation(m, 1, -2, 3);
    BodyPart moved = part;
    transformBodyPart(moved, m);
    for (int c = 1; c <= 8; ++c) {
        expectNear(moved.corners[c], {part.corners[c].x + 1, part.corners[c].y - 2, part.corners[c].z + 3});
    }
    EXPECT_EQ(moved.corners[0].x, 99); // the unused element is left alone

    // About z by 90: (x, y, z) -> (-y, x, z); y' must use the old x.
    makeRotationZ(m, 90);
    BodyPart turned = part;
    transformBodyPart(turned, m);
    for (int c = 1; c <= 8; ++c) {
        expectNear(turned.corners[c], {-part.corners[c].y, part.corners[c].x, part.corners[c].z});
    }

    Joint j{{1, 2, 3}, {4, 5, 6}};
    transformJoint(j, m);
    // (1, 2, 3) becomes (-2, 1, 3). Using the new x for y would give (-2, -2, 3).
    expectNear(j.axisFrom, {-2, 1, 3});
    expectNear(j.axisTo, {-5, 4, 6});
}

// Ordinary rounding away from zero would turn 0.5 into 1 and 2.5 into 3. Near 1e15 a double still
// holds the half exactly, and since 1e15 is even the tie goes down to it.
TEST(TransformRounding, HalvesGoToEven)
{
    const struct {
        double in;
        double out;
    } cases[] = {{0.5, 0},   {1.5, 2},   {2.5, 2},     {-0.5, 0},  {-1.5, -2}, {-2.5, -2},
                 {2.4999, 2}, {2.5001, 3}, {-2.6, -3},  {3, 3},     {0, 0},     {1e15 + 0.5, 1e15}};
    for (const auto& c : cases) {
        // A negative zero from -0.5 also passes, because it compares equal to 0.
        EXPECT_EQ(roundHalfEven(c.in), c.out) << c.in;
    }
}
