#pragma once
// One frame of a match: star field, floor, both robots, status display, an optional
// big message, shown by flipping pages at the vertical retrace.

#include <cstdint>
#include <string_view>

#include "render/camera.h"
#include "render/transform.h"
#include "robot/robot.h"

// Number of stars.
constexpr int starCount = 150;

// Stars 1..150 streaming towards the viewer (element 0 unused).
struct Starfield {
    Point3 stars[starCount + 1];
};

// The page the next frame is drawn on (0 or 1).
extern int16_t drawPage;

// Draws and shows one frame; a non-empty message is drawn big in red and held 50 ticks.
void composeFrame(Robot& robot1, Robot& robot2, const ArenaFloor& floor, Starfield& stars, std::string_view message);
// Seeds the random generator from the clock and scatters 150 new stars.
void makeStarfield(Starfield& stars);
// Adds 25 to every star's z.
void advanceStars(Starfield& stars);
// Advances the stars, replaces those past z 380 (not drawn this frame), plots the others.
void drawStarfield(Starfield& stars);
// Draws the floor as one blue quadrilateral outlined in the drawing colour (not at all
// when a corner reaches the eye).
void drawFloor(const ArenaFloor& floor);
// Draws both robots' names and health bars (a health below 0 shows as an empty bar).
void drawStatus(const Robot& robot1, const Robot& robot2);
// Shows the page just drawn, waits for the retrace, and clears the other page to draw on.
void flipPages();
// Starts a fresh picture: page 0 cleared, active and visible, drawPage 0.
void startFreshPicture();
