#pragma once
// One frame of a match: star field, floor, both robots, status display, an optional
// big message, shown by flipping pages at the vertical retrace.

#include <cstdint>
#include <string_view>

#include "geometry/transform.h"
#include "platform/graphics.h"
#include "platform/random.h"
#include "render/camera.h"
#include "render/projection.h"
#include "robot/robot.h"

// Number of stars.
constexpr int starCount = 150;

// Stars 1..150 streaming towards the viewer (element 0 unused).
struct Starfield {
    Point3 stars[starCount + 1];
};

// How far a star moves towards the viewer each frame.
constexpr double starStep = 25;
// A star moved beyond this z is replaced by a new one far away.
constexpr double starNearLimit = 380;

// The status display as last drawn, kept as a stamp with what it shows.
struct StatusStamp {
    bool recorded;                      // false until a stamp is kept
    int16_t health1;                    // robot 1's health it shows
    int16_t health2;                    // robot 2's health it shows
    FixedText<robotNameCapacity> name1; // robot 1's name it shows
    FixedText<robotNameCapacity> name2; // robot 2's name it shows
    PictureStamp stamp;                 // its pixels
};

// The two drawing pages a match flips between, and what the frames drawn on them keep.
struct FramePages {
    int16_t drawPage;           // the page the next frame is drawn on (0 or 1)
    StatusStamp status;         // the status display as last drawn
    RobotDrawing robots[2];     // what the drawings of robot 1 and robot 2 keep
};

// Draws and shows one frame (the stars where stepStarfield takes them next); a non-empty
// message is drawn big in red and held 50 ticks. Nothing of the scene changes.
void composeFrame(const Robot& robot1, const Robot& robot2, const ArenaFloor& floor, const Starfield& stars,
                  std::string_view message, FramePages& pages);
// Seeds the generator with seed and scatters 150 new stars.
void makeStarfield(Starfield& stars, RandomGenerator& random, uint32_t seed);
// Adds 25 to every star's z.
void advanceStars(Starfield& stars);
// One frame of the stars: each moves 25 nearer, and one beyond z 380 is replaced by a new star.
void stepStarfield(Starfield& stars, RandomGenerator& random);
// Plots every star where the next stepStarfield moves it, except those it replaces.
void plotStarfield(const Starfield& stars);
// Draws the floor as one blue quadrilateral outlined in the drawing colour (not at all
// when a corner reaches the eye).
void drawFloor(const ArenaFloor& floor);
// Draws both robots' names and health bars (a health below 0 shows as an empty bar).
void drawStatus(const Robot& robot1, const Robot& robot2);
// Shows the page just drawn, waits for the retrace, and clears the other page to draw on.
void flipPages(FramePages& pages);
// Starts a fresh picture: page 0 cleared, active and visible, drawPage 0.
void startFreshPicture(FramePages& pages);
