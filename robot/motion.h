#pragma once
// The robots' motions: start pose, guard changes, punches, kicks, hits and walking.
// Each motion is a step function: the caller owns the step counter, starts it at 1 and
// calls once per step while it is not 0; the motion advances it and sets it to 0 at the end.

#include <cstdint>

#include "robot/robot.h"

// Puts the arms into the fighting stance (middle guard).
void setStartPose(Robot& robot);
// Moves the arms to guard 1 (high), 2 (middle) or 3 (low) at once.
void setGuard(Robot& robot, int16_t newGuard);
// One step of a punch with the arm of upper arm 4 or 6; true when it lands at full reach.
bool punchStep(Robot& robot, int16_t opponentGuard, int16_t upperArm, int16_t duration, int16_t& step);
// One step of a kick of kind 1 (low) or 2 (middle) with the leg of thigh 8 or 10;
// true when it lands at full extension.
bool kickStep(Robot& robot, int16_t opponentGuard, int16_t thigh, int16_t kickKind, int16_t duration, int16_t& step);
// Applies a landed hit to the robot attacked: 10 health and a red flash, while in reach
// (robotGap, the walk cycles between the two robots, is 0).
void landHit(Robot& target, int16_t robotGap);
// Counts one drawing of the robot off its red flash.
void fadeHitFlash(Robot& robot);
// One step of a walk cycle, direction +1 towards the opponent or -1 away; a stride
// started changes robotGap, the walk cycles between the two robots.
void walkStep(Robot& robot, int16_t& robotGap, int16_t direction, int16_t duration, int16_t& step);
// True when a walk in that direction may not start now (robotGap 0: the robots are within reach).
bool walkRefused(const Robot& robot, int16_t robotGap, int16_t direction);
