/*
 * Builds matrices for shifts and turns, chains them, and applies the result to points, joint axes
 * and whole body parts. The make functions overwrite their matrix completely, so movements are
 * combined with multiplyMatrices, the left factor acting first. makeAxisRotation is such a chain
 * of up to seven steps, built up in its output matrix. No state is kept between calls.
 */
#include "geometry/transform.h"

#include <cmath>

void setIdentity(Matrix4& m) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m.m[r][c] = (r == c) ? 1.0 : 0.0;
}

void makeTranslation(Matrix4& m, double tx, double ty, double tz) {
    setIdentity(m);
    m.m[3][0] = tx;
    m.m[3][1] = ty;
    m.m[3][2] = tz;
}

// Row 1 is where +y ends up: at 90 degrees (0, 1, 0) becomes (0, 0, 1), up to rounding.
void makeRotationX(Matrix4& m, double degrees) {
    const double c = std::cos(degrees * degreesToRadians);
    const double s = std::sin(degrees * degreesToRadians);
    setIdentity(m);
    m.m[1][1] = c;
    m.m[1][2] = s;
    m.m[2][1] = -s;
    m.m[2][2] = c;
}

// The minus sign sits above the diagonal here, unlike in the x and z rotations, because a positive
// turn takes +z to +x.
void makeRotationY(Matrix4& m, double degrees) {
    const double c = std::cos(degrees * degreesToRadians);
    const double s = std::sin(degrees * degreesToRadians);
    setIdentity(m);
    m.m[0][0] = c;
    m.m[0][2] = -s;
    m.m[2][0] = s;
    m.m[2][2] = c;
}

void makeRotationZ(Matrix4& m, double degrees) {
    const double c = std::cos(degrees * degreesToRadians);
    const double s = std::sin(degrees * degreesToRadians);
    setIdentity(m);
    m.m[0][0] = c;
    m.m[0][1] = s;
    m.m[1][0] = -s;
    m.m[1][1] = c;
}

void multiplyMatrices(const Matrix4& a, const Matrix4& b, Matrix4& c) {
    // Into a separate result first, so that c may be a or b.
    Matrix4 result;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += a.m[i][k] * b.m[k][j];
            result.m[i][j] = sum;
        }
    }
    c = result;
}

void makeAxisRotation(const Joint& axis, double degrees, Matrix4& m) {
    const Point3& p = axis.axisFrom;
    double ux = axis.axisTo.x - p.x;
    double uy = axis.axisTo.y - p.y;
    double uz = axis.axisTo.z - p.z;
    const double len = std::sqrt(ux * ux + uy * uy + uz * uz);
    if (len == 0.0) {
        // No direction to turn about: leave everything where it is.
        setIdentity(m);
        return;
    }
    // Unit length is needed below: the steps use ux and d as sine and cosine, which requires ux² +
    // d² = 1.
    ux /= len;
    uy /= len;
    uz /= len;
    const double d = std::sqrt(uy * uy + uz * uz);
    // The d test only matters when uy and uz are so tiny that their squares vanish:
    // the axis is then along x for every purpose, and dividing by d would give NaN.
    const bool tiltAboutX = (uz != 0.0 || uy != 0.0) && d != 0.0;

    Matrix4 step;
    makeTranslation(m, -p.x, -p.y, -p.z);
    if (tiltAboutX) {
        // Turns the axis about x into the plane y = 0: direction (0, 0.6, 0.8) has d = 1 and
        // becomes (0, 0, 1).
        setIdentity(step);
        step.m[1][1] = uz / d;
        step.m[1][2] = uy / d;
        step.m[2][1] = -uy / d;
        step.m[2][2] = uz / d;
        multiplyMatrices(m, step, m);
    }
    // Turns the axis, now (ux, 0, d), about y onto +z. For an axis along x, d is 0 and this step
    // alone does it.
    setIdentity(step);
    step.m[0][0] = d;
    step.m[0][2] = ux;
    step.m[2][0] = -ux;
    step.m[2][2] = d;
    multiplyMatrices(m, step, m);

    makeRotationZ(step, degrees);
    multiplyMatrices(m, step, m);

    // From here the alignment is undone in reverse order, each step being the transpose of its
    // counterpart above.
    setIdentity(step);
    step.m[0][0] = d;
    step.m[0][2] = -ux;
    step.m[2][0] = ux;
    step.m[2][2] = d;
    multiplyMatrices(m, step, m);
    if (tiltAboutX) {
        setIdentity(step);
        step.m[1][1] = uz / d;
        step.m[1][2] = -uy / d;
        step.m[2][1] = uy / d;
        step.m[2][2] = uz / d;
        multiplyMatrices(m, step, m);
    }
    makeTranslation(step, p.x, p.y, p.z);
    multiplyMatrices(m, step, m);
}

Point3 transformPoint(const Point3& p, const Matrix4& m) {
    return Point3{
        p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
        p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
        p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2],
    };
}

void transformBodyPart(BodyPart& part, const Matrix4& m) {
    for (int c = 1; c <= 8; ++c)
        part.corners[c] = transformPoint(part.corners[c], m);
}

// Both ends need the same matrix, or the axis would change direction relative to its part.
void transformJoint(Joint& joint, const Matrix4& m) {
    joint.axisFrom = transformPoint(joint.axisFrom, m);
    joint.axisTo = transformPoint(joint.axisTo, m);
}

double roundHalfEven(double value) {
    // nearbyint rounds to nearest with ties to even under the default rounding mode.
    return std::nearbyint(value);
}
