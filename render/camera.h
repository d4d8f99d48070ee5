#pragma once
// The camera: the eye never moves; zoom, orbit and tilt move the robots and the floor.

#include <cstdint>

#include "geometry/transform.h"
#include "robot/robot.h"

// The four corners 1..4 of the floor square (element 0 unused), joined in that order.
struct ArenaFloor {
    Point3 corners[5];
};

// The line the camera turns about; the same form as a joint.
using OrbitAxis = Joint;

// Zoom levels the zoom keys keep within.
constexpr int16_t minZoomLevel = 1;
constexpr int16_t maxZoomLevel = 11;
// The zoom level a match opens at.
constexpr int16_t startZoomLevel = 5;

// The camera's state.
struct Camera {
    OrbitAxis orbitAxis; // the line through the middle of the fight that the camera turns about
    int16_t zoomLevel;   // zoom steps taken, 5 at the start of a match (0 before any)
};

// Returns the middle of the fight: the mean of corners 2 and 3 of part 9 of both robots.
Point3 fightCentre(const Robot& robot1, const Robot& robot2);
// Sets the floor to a 600 x 600 square at sole height centred under the fight.
void makeFloor(const Robot& robot1, const Robot& robot2, ArenaFloor& floor);
// Sets the orbit axis from the fight centre, 10 units downwards.
void makeOrbitAxis(const Robot& robot1, const Robot& robot2, Camera& camera);
// Returns the floor's middle line along x: from the mean of corners 1, 2 to that of 3, 4.
Joint floorTiltAxis(const ArenaFloor& floor);
// Moves the scene along z by amount; when counted, only within zoom levels 1..11.
void zoomScene(Robot& robot1, Robot& robot2, ArenaFloor& floor, Camera& camera, int16_t amount, bool counted);
// Turns robots and floor 10 degrees about the orbit axis.
void orbitScene(Robot& robot1, Robot& robot2, ArenaFloor& floor, const Camera& camera);
// Turns robots, floor and orbit axis -10 degrees about the floor's tilt axis.
void tiltScene(Robot& robot1, Robot& robot2, ArenaFloor& floor, Camera& camera);
// The opening view of a match: orbit axis, 1000 units away, zoom level 5, tilted.
void setUpCamera(Robot& robot1, Robot& robot2, ArenaFloor& floor, Camera& camera);
// Replaces each floor corner by itself transformed by m.
void transformFloor(ArenaFloor& floor, Matrix4 m);
