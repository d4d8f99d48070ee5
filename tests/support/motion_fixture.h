#pragma once
// Robots for the motion tests and ways to compare their geometry.

#include <gtest/gtest.h>

#include "robot/robot.h"

// The shipped figure from Rob.crd (working directory build/bin) in its start pose.
Robot shippedFigure();
// A symmetric block figure standing upright with arms and legs hanging straight down and
// every limb joint parallel to +x, so each swing is a plain angle in the y-z plane.
// Guard 2, health 200, retreatCount 1, hitFlash 0; joint 7 equals joint 2.
Robot blockFigure();
// Swing of a part in the y-z plane in degrees: 0 hanging straight down, positive forward (+z).
double swingAngle(const Robot& robot, int part);
// Direction of a part from the centre of its top face to the centre of its bottom face.
Point3 partDirection(const Robot& robot, int part);
// Angle between two vectors in degrees.
double angleBetween(const Point3& a, const Point3& b);
// All parts and joints of a and b agree within relTol times the figure's largest coordinate.
testing::AssertionResult sameGeometry(const Robot& a, const Robot& b, double relTol = 1e-9);
// Part p of a and b is bit-for-bit the same.
bool identicalPart(const Robot& a, const Robot& b, int p);
// Joint j of a and b is bit-for-bit the same.
bool identicalJoint(const Robot& a, const Robot& b, int j);
// Every part and joint of a and b is bit-for-bit the same.
bool identicalGeometry(const Robot& a, const Robot& b);
