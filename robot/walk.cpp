// Walking: one stride towards the opponent or away, counted in walk cycles.

#include "robot/limb_turn.h"
#include "robot/motion.h"

bool walkRefused(const Robot& robot, int16_t robotGap, int16_t direction) {
    return (direction == -1 && robot.retreatCount > 10) || (direction == 1 && robotGap == 0);
}

void walkStep(Robot& robot, int16_t& robotGap, int16_t direction, int16_t duration, int16_t& step) {
    const int s = step;
    if (s <= 0) {
        return;
    }
    // Only whole steps in one of the two directions can be played out.
    if ((direction != 1 && direction != -1) || duration < 1) {
        step = 0;
        return;
    }
    if (s == 1 && walkRefused(robot, robotGap, direction)) {
        step = 0;
        return;
    }
    const int q = duration;
    const bool forward = direction == 1;
    int next = s;
    if (s <= q) {
        // Second leg forward at the hips; walking forward, its knee bends.
        if (s == 1) {
            robot.retreatCount = static_cast<int16_t>(robot.retreatCount - direction);
            robotGap = static_cast<int16_t>(robotGap - direction);
        }
        turnLimbsAbout(robot, 1, static_cast<double>(30 * direction) / q, {10, 11}, {7});
        if (forward) {
            turnLimbsAbout(robot, 7, -40.0 / q, {11}, {});
        }
    } else if (s <= 2 * q) {
        // Second knee straightens; walking backward there is nothing to do, so the phase ends.
        if (forward) {
            turnLimbsAbout(robot, 7, 40.0 / q, {11}, {});
        } else {
            next = 2 * q;
        }
    } else if (s <= 3 * q) {
        // Stride: both legs swing back at the hips and the robot moves along its heading.
        turnLimbsAbout(robot, 1, static_cast<double>(-40 * direction) / q, {8, 9}, {2});
        turnLimbsAbout(robot, 1, static_cast<double>(-30 * direction) / q, {10, 11}, {7});
        const Joint& heading = robot.joints[8];
        const double scale = static_cast<double>(direction) / q;
        moveRobot(robot, (heading.axisTo.x - heading.axisFrom.x) * scale,
                  (heading.axisTo.y - heading.axisFrom.y) * scale,
                  (heading.axisTo.z - heading.axisFrom.z) * scale);
    } else if (s <= 4 * q) {
        // First leg forward again at the hips; walking forward, its knee bends.
        turnLimbsAbout(robot, 1, static_cast<double>(40 * direction) / q, {8, 9}, {2});
        if (forward) {
            turnLimbsAbout(robot, 2, -40.0 / q, {9}, {});
        }
    } else if (s <= 5 * q) {
        // First knee straightens; walking backward the walk ends here.
        if (forward) {
            turnLimbsAbout(robot, 2, 40.0 / q, {9}, {});
        } else {
            next = 5 * q;
        }
    }
    next += 1;
    step = next > 5 * q ? 0 : static_cast<int16_t>(next);
}
