#pragma once
// The camera: the eye never moves; zoom, orbit and tilt move the robots and the floor.

#include <cstdint>

#include "render/transform.h"
#include "robot/robot.h"

// The four corners 1..4 of the floor square (element 0 unused), joined in that order.
struct ArenaFloor {
    Point3 corners[5];
};

// The line the camera turns about; the same form as a joint.
using OrbitAxis = Joint;

// Zoom steps taken, 5 at the start of a match, kept within 1..11 by the zoom keys.
extern int16_t zoomLevel;
// The line through the middle of the fight that the camera turns about.
extern OrbitAxis orbitAxis;

// Returns the middle of the fight: the mean of corners 2 and 3 of part 9 of both robots.
Point3 fightCentre(const Robot& robot1, const Robot& robot2);
// Sets the floor to a 600 x 600 square at sole height centred under the fight.
void makeFloor(const Robot& robot1, const Robot& robot2, ArenaFloor& floor);
// Sets the orbit axis from the fight centre, 10 units downwards.
void makeOrbitAxis(const Robot& robot1, const Robot& robot2);
// Returns the floor's middle line along x: from the mean of corners 1, 2 to that of 3, 4.
Joint floorTiltAxis(const ArenaFloor& floor);
// Moves the scene along z by amount; when counted, only within zoom levels 1..11.
void zoomScene(Robot& robot1, Robot& robot2, ArenaFloor& floor, int16_t amount, bool counted);
// Turns robots and floor 10 degrees about the orbit axis.
void orbitScene(Robot& robot1, Robot& robot2, ArenaFloor& floor);
// Turns robots, floor and orbit axis -10 degrees about the floor's tilt axis.
void tiltScene(Robot& robot1, Robot& robot2, ArenaFloor& floor);
// The opening view of a match: orbit axis, 1000 units away, zoom level 5, tilted.
void setUpCamera(Robot& robot1, Robot& robot2, ArenaFloor& floor);
// Replaces each floor corner by itself transformed by m.
void transformFloor(ArenaFloor& floor, Matrix4 m);
