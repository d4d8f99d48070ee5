/*
 * Changes the passed robots in place, giving them numbered face colours, mirrored turns and
 * offsets, and a lean.
 */
#include "shell/placement.h"

void resetFaceColours(Robot& robot) {
    for (int f = 1; f <= faceCount; ++f)
        robot.faceColours[f] = static_cast<int16_t>(f);
}

void placeRobots(Robot& robot1, Robot& robot2) {
    turnRobot(robot1, 90, 1);
    moveRobot(robot1, -55, 0, 0);
    turnRobot(robot2, -90, 1);
    moveRobot(robot2, 55, 0, 0);
}

void leanUpperBody(Robot& robot) {
    Matrix4 m;
    makeAxisRotation(robot.joints[1], -9, m);
    for (int p : {1, 2, 4, 5, 6, 7})
        transformBodyPart(robot.parts[p], m);
    for (int j : {3, 4, 5, 6})
        transformJoint(robot.joints[j], m);
    // Joint 1 is not among the joints turned above, so the half-angle turn keeps the same axis.
    makeAxisRotation(robot.joints[1], -4.5, m);
    transformBodyPart(robot.parts[3], m);
}
