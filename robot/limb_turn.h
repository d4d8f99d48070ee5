#pragma once
// Turning listed parts and joints of a robot about one axis: the building block of every
// motion. The rotation is built once, from the axis as it is at the call, and the same
// matrix is applied to each listed part and joint.

#include <initializer_list>

#include "geometry/transform.h"
#include "robot/robot.h"

// Turns parts and joints (by number) about axis by degrees; the axis is read before anything moves.
inline void turnLimbs(Robot& robot, const Joint& axis, double degrees,
                      std::initializer_list<int> parts, std::initializer_list<int> joints) {
    Matrix4 m;
    makeAxisRotation(axis, degrees, m);
    for (int p : parts) {
        transformBodyPart(robot.parts[p], m);
    }
    for (int j : joints) {
        transformJoint(robot.joints[j], m);
    }
}

// Turns parts and joints about the robot's own joint number axisJoint.
inline void turnLimbsAbout(Robot& robot, int axisJoint, double degrees,
                           std::initializer_list<int> parts, std::initializer_list<int> joints) {
    // Copy first: the axis joint may itself be among the joints turned.
    const Joint axis = robot.joints[axisJoint];
    turnLimbs(robot, axis, degrees, parts, joints);
}
