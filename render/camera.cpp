/*
 * Changes the view by moving the scene itself: one matrix per step is applied in place to the
 * robots, the floor and, where needed, the orbit axis, so every step starts from corners that
 * earlier ones have already moved. Floor and robots must go through the same movement or the fight
 * drifts off its ground. setUpCamera tilts about a line read from the floor, so makeFloor has to
 * run before it.
 */
#include "render/camera.h"

namespace {

// Applies one matrix to every part, then every joint, of both robots, robot 1 first each time.
void transformRobots(Robot& robot1, Robot& robot2, const Matrix4& m) {
    for (int p = 1; p <= partCount; ++p) {
        transformBodyPart(robot1.parts[p], m);
        transformBodyPart(robot2.parts[p], m);
    }
    for (int j = 1; j <= jointCount; ++j) {
        transformJoint(robot1.joints[j], m);
        transformJoint(robot2.joints[j], m);
    }
}

} // namespace

Point3 fightCentre(const Robot& robot1, const Robot& robot2) {
    const Point3& a = robot1.parts[9].corners[2];
    const Point3& b = robot1.parts[9].corners[3];
    const Point3& c = robot2.parts[9].corners[2];
    const Point3& d = robot2.parts[9].corners[3];
    return Point3{(a.x + b.x + c.x + d.x) / 4, (a.y + b.y + c.y + d.y) / 4, (a.z + b.z + c.z + d.z) / 4};
}

void makeFloor(const Robot& robot1, const Robot& robot2, ArenaFloor& floor) {
    const Point3 c = fightCentre(robot1, robot2);
    // Corners 1 to 4 go round the square, so joining them in order gives its edges without
    // crossing. With c.x = 320, x runs from 20 to 620.
    floor.corners[0] = Point3{0, 0, 0};
    floor.corners[1] = Point3{c.x - 300, c.y, c.z - 300};
    floor.corners[2] = Point3{c.x - 300, c.y, c.z + 300};
    floor.corners[3] = Point3{c.x + 300, c.y, c.z + 300};
    floor.corners[4] = Point3{c.x + 300, c.y, c.z - 300};
}

void makeOrbitAxis(const Robot& robot1, const Robot& robot2, Camera& camera) {
    const Point3 c = fightCentre(robot1, robot2);
    camera.orbitAxis.axisFrom = c;
    camera.orbitAxis.axisTo = Point3{c.x, c.y + 10, c.z};
}

Joint floorTiltAxis(const ArenaFloor& floor) {
    const Point3* p = floor.corners;
    return Joint{
        Point3{(p[1].x + p[2].x) / 2, (p[1].y + p[2].y) / 2, (p[1].z + p[2].z) / 2},
        Point3{(p[3].x + p[4].x) / 2, (p[3].y + p[4].y) / 2, (p[3].z + p[4].z) / 2},
    };
}

void zoomScene(Robot& robot1, Robot& robot2, ArenaFloor& floor, Camera& camera, int16_t amount, bool counted) {
    // Leaving before anything moves keeps zoomLevel in step with the scene: at level 11 a positive
    // amount changes nothing at all.
    if (counted) {
        if (amount > 0) {
            if (camera.zoomLevel >= maxZoomLevel)
                return;
            ++camera.zoomLevel;
        } else if (amount < 0) {
            if (camera.zoomLevel <= minZoomLevel)
                return;
            --camera.zoomLevel;
        }
    }
    moveRobot(robot1, 0, 0, amount);
    moveRobot(robot2, 0, 0, amount);
    Matrix4 m;
    makeTranslation(m, 0, 0, amount);
    transformFloor(floor, m);
    transformJoint(camera.orbitAxis, m);
}

void orbitScene(Robot& robot1, Robot& robot2, ArenaFloor& floor, const Camera& camera) {
    Matrix4 m;
    // A turn about a line leaves that line where it is, so the axis needs no update and the camera
    // can be const.
    makeAxisRotation(camera.orbitAxis, 10, m);
    transformFloor(floor, m);
    transformRobots(robot1, robot2, m);
}

void tiltScene(Robot& robot1, Robot& robot2, ArenaFloor& floor, Camera& camera) {
    // The axis is a copy taken before the floor turns; all that follows uses the one matrix built
    // from it.
    const Joint axis = floorTiltAxis(floor);
    Matrix4 m;
    makeAxisRotation(axis, -10, m);
    transformJoint(camera.orbitAxis, m);
    transformFloor(floor, m);
    transformRobots(robot1, robot2, m);
}

void setUpCamera(Robot& robot1, Robot& robot2, ArenaFloor& floor, Camera& camera) {
    makeOrbitAxis(robot1, robot2, camera);
    // The order matters: the axis must exist before zoom and tilt carry it along. This move is
    // uncounted, as the level is set outright below. At z = -1000 projectPoint divides by w = 3.
    zoomScene(robot1, robot2, floor, camera, -1000, false);
    camera.zoomLevel = startZoomLevel;
    tiltScene(robot1, robot2, floor, camera);
}

void transformFloor(ArenaFloor& floor, Matrix4 m) {
    for (int c = 1; c <= 4; ++c)
        floor.corners[c] = transformPoint(floor.corners[c], m);
}
