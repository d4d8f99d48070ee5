// Kicks and the damage of a landed hit.

#include "robot/limb_turn.h"
#include "robot/motion.h"

bool kickStep(Robot& robot, int16_t opponentGuard, int16_t thigh, int16_t kickKind, int16_t duration, int16_t& step) {
    const int s = step;
    if (s <= 0) {
        return false;
    }
    // An unknown leg or kind, or a duration below 1, cannot be played out: end the kick untouched.
    if ((thigh != 8 && thigh != 10) || (kickKind != 1 && kickKind != 2) || duration < 1) {
        step = 0;
        return false;
    }
    const int b = duration;
    const int shin = thigh + 1;
    // The low kick swings the leg 90 degrees and is blocked by the low guard,
    // the middle kick 120 degrees and is blocked by the middle guard.
    const int q = kickKind == 1 ? 90 : 120;
    const int16_t blockingGuard = kickKind == 1 ? 3 : 2;
    bool hit = false;
    if (s <= b) {
        // Lift: the thigh swings forward while the knee bends back, so the shin keeps its direction.
        Matrix4 h;
        Matrix4 k;
        makeAxisRotation(robot.joints[1], static_cast<double>(q) / b, h);
        makeAxisRotation(robot.joints[2], static_cast<double>(-q) / b, k);
        transformBodyPart(robot.parts[shin], k);
        transformJoint(robot.joints[2], k);
        transformBodyPart(robot.parts[thigh], h);
        transformBodyPart(robot.parts[shin], h);
        transformJoint(robot.joints[2], h);
    } else if (s <= 3 * b) {
        // Extend: the shin swings forward into line with the thigh.
        turnLimbsAbout(robot, 2, static_cast<double>(q) / (2 * b), {shin}, {});
        if (s == 3 * b && opponentGuard != blockingGuard) {
            hit = true;
        }
    } else if (s <= 5 * b) {
        // Retract.
        turnLimbsAbout(robot, 2, static_cast<double>(-q) / (2 * b), {shin}, {});
    } else if (s <= 6 * b) {
        // Lower: the lift's two rotations undone in reverse order.
        turnLimbsAbout(robot, 1, static_cast<double>(-q) / b, {thigh, shin}, {2});
        turnLimbsAbout(robot, 2, static_cast<double>(q) / b, {shin}, {2});
    }
    step = s + 1 > 6 * b ? 0 : static_cast<int16_t>(s + 1);
    return hit;
}

void landHit(Robot& target, int16_t robotGap) {
    if (robotGap != 0) {
        return;
    }
    target.health = static_cast<int16_t>(target.health - 10);
    target.hitFlash = 2;
}

void fadeHitFlash(Robot& robot) {
    if (robot.hitFlash > 0) --robot.hitFlash;
}
