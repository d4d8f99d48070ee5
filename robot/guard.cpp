// Start pose, guard changes and punches: the arm motions.

#include "robot/limb_turn.h"
#include "robot/motion.h"

void setStartPose(Robot& robot) {
    // Forearms bend at the elbows; joint 5 serves both arms and no joint moves.
    turnLimbsAbout(robot, 5, 90.0, {5, 7}, {});
    // Both arms rise at the shoulders about joint 3, carrying the elbows.
    turnLimbsAbout(robot, 3, 55.0, {4, 6, 5, 7}, {5, 6});
    // First arm swings inward about the torso's back left edge, pointing down.
    const Joint backLeft{robot.parts[2].corners[6], robot.parts[2].corners[2]};
    turnLimbs(robot, backLeft, 25.0, {4, 5}, {3, 5});
    // Second arm swings inward about the back right edge.
    const Joint backRight{robot.parts[2].corners[7], robot.parts[2].corners[3]};
    turnLimbs(robot, backRight, -25.0, {6, 7}, {4, 6});
    robot.guard = 2;
    robot.savedGuard = 2;
}

void setGuard(Robot& robot, int16_t newGuard) {
    const int16_t old = robot.guard;
    if (newGuard == old) {
        return;
    }
    // Guards other than high, middle and low have no pose to move to.
    if (newGuard < 1 || newGuard > 3) {
        return;
    }
    // Each arm turns by (old - new) x 30 degrees at the shoulder, in two halves.
    const double theta = static_cast<double>((old - newGuard) * 30) / 2.0;
    for (int half = 0; half < 2; ++half) {
        turnLimbsAbout(robot, 3, theta, {4, 5}, {5});
        turnLimbsAbout(robot, 4, theta, {6, 7}, {6});
    }
    // The low guard unbends both forearms by 50 degrees; leaving it bends them back.
    if (newGuard == 3) {
        turnLimbsAbout(robot, 6, -50.0, {7}, {});
        turnLimbsAbout(robot, 5, -50.0, {5}, {});
    }
    if (old == 3) {
        turnLimbsAbout(robot, 6, 50.0, {7}, {});
        turnLimbsAbout(robot, 5, 50.0, {5}, {});
    }
    robot.guard = newGuard;
}

bool punchStep(Robot& robot, int16_t opponentGuard, int16_t upperArm, int16_t duration, int16_t& step) {
    const int s = step;
    if (s <= 0) {
        return false;
    }
    // An unknown arm or a duration below 1 cannot be played out: end the punch untouched.
    if ((upperArm != 4 && upperArm != 6) || duration < 1) {
        step = 0;
        return false;
    }
    const int c = duration;
    bool hit = false;
    if (s == 1) {
        robot.savedGuard = robot.guard;
        if (robot.guard != 2) {
            setGuard(robot, 2);
        }
    }
    const int forearm = upperArm + 1;
    const int shoulder = upperArm == 4 ? 3 : 4;
    const int elbow = upperArm == 4 ? 5 : 6;
    if (s <= c) {
        // Thrust: the arm rises at the shoulder while the forearm straightens.
        turnLimbsAbout(robot, shoulder, 50.0 / c, {upperArm, forearm}, {elbow});
        turnLimbsAbout(robot, elbow, -90.0 / c, {forearm}, {});
        if (s == c && opponentGuard != 1) {
            hit = true;
        }
    } else if (s <= 2 * c) {
        // Return: the thrust undone.
        turnLimbsAbout(robot, shoulder, -50.0 / c, {upperArm, forearm}, {elbow});
        turnLimbsAbout(robot, elbow, 90.0 / c, {forearm}, {});
    } else if (s == 2 * c + 1) {
        setGuard(robot, robot.savedGuard);
    }
    // The last call moves nothing; a counter past it also ends the punch.
    if (s >= 2 * c + 2) {
        step = 0;
    } else {
        step = static_cast<int16_t>(s + 1);
    }
    return hit;
}
