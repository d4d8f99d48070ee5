#pragma once
// Helpers for the drawing tests: cuboid parts and robots built from them, a fresh
// headless display, the match set-up from the shipped shape file, and pixel counts.

#include <cstdint>

#include "render/camera.h"
#include "render/scene.h"
#include "robot/robot.h"

// The face table of the shipped figure: bottom, top, left, back, right, front.
extern const int16_t renderFaces[7][5];

// A cuboid in the shape file's corner arrangement: 1 left-bottom-front, 2 left-bottom-back,
// 3 right-bottom-back, 4 right-bottom-front, 5..8 the same on top (y grows downward).
BodyPart cuboid(double left, double right, double top, double bottom, double back, double front);

// A robot whose eleven parts are all the given cuboid, with the shipped face table,
// every face in one colour, health 200 and no flash.
Robot blockRobot(const BodyPart& part, int16_t colour);

// A fresh headless machine (virtual clock 0) with the graphics display open.
void openHeadlessDisplay();

// Loads both robots from Rob.crd in the working directory and readies them as a match
// does: face colours, start pose, placement, lean, floor and camera. Names "Blue", "Gold".
void setUpMatchScene(Robot& robot1, Robot& robot2, ArenaFloor& floor, Camera& camera);

// Number of pixels of a colour on a page.
int countColour(int page, int colour);
// Number of pixels of a colour on a page inside the rectangle [x1, x2] x [y1, y2].
int countColourIn(int page, int colour, int x1, int y1, int x2, int y2);
// The colour of one pixel of a page; -1 off the screen.
int pixelAt(int page, int x, int y);
