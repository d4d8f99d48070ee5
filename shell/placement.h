#pragma once
// Setting the robots up for a match: face colours, places facing each other, the lean.

#include "robot/robot.h"

// Sets the six face colours to 1..6 in face order.
void resetFaceColours(Robot& robot);
// Turns both robots to face each other and places them 110 units apart.
void placeRobots(Robot& robot1, Robot& robot2);
// Leans head, torso and arms forward 9 degrees about the hips, the pelvis 4.5 degrees.
void leanUpperBody(Robot& robot);
