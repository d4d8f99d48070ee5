#pragma once
// Points, 4 x 4 matrices and the transforms every movement of the game is made of.
// Points are row vectors (x, y, z, 1) times a matrix, translation in the last row;
// applying a and then b is a x b. Angles are degrees; positive turns by the right-hand rule.

// A point (or vector) in model space: x right, y down, z towards the viewer.
struct Point3 {
    double x;
    double y;
    double z;
};

// A 4 x 4 matrix; m[r][c] with rows and columns 0..3 (the last row holds the translation).
struct Matrix4 {
    double m[4][4];
};

// The eight corners of one cuboid body part, numbered 1..8 (element 0 unused).
struct BodyPart {
    Point3 corners[9];
};

// A rotation axis: the line from axisFrom towards axisTo.
struct Joint {
    Point3 axisFrom;
    Point3 axisTo;
};

// pi / 180.
constexpr double degreesToRadians = 0.017453292519943295;

// m := identity.
void setIdentity(Matrix4& m);
// m := translation by (tx, ty, tz).
void makeTranslation(Matrix4& m, double tx, double ty, double tz);
// m := rotation by a degrees about the x axis (+y towards +z).
void makeRotationX(Matrix4& m, double degrees);
// m := rotation by a degrees about the y axis (+z towards +x).
void makeRotationY(Matrix4& m, double degrees);
// m := rotation by a degrees about the z axis (+x towards +y).
void makeRotationZ(Matrix4& m, double degrees);
// m := rotation by a degrees about the line from axis.axisFrom to axis.axisTo
// (the identity when the two points are equal).
void makeAxisRotation(const Joint& axis, double degrees, Matrix4& m);
// c := a x b; c may be the same matrix as a or b.
void multiplyMatrices(const Matrix4& a, const Matrix4& b, Matrix4& c);
// Returns p transformed by m (the last column of m is ignored).
Point3 transformPoint(const Point3& p, const Matrix4& m);
// Replaces each of the part's corners 1..8 by itself transformed by m.
void transformBodyPart(BodyPart& part, const Matrix4& m);
// Replaces axisFrom, then axisTo, by itself transformed by m.
void transformJoint(Joint& joint, const Matrix4& m);

// Rounds to the nearest whole number, halves to the even one (0.5 -> 0, 1.5 -> 2).
double roundHalfEven(double value);
