#pragma once
// Drawing robots: perspective about the screen centre, back-face culling in projected
// space, and the body parts in painter's order.

#include <cstdint>

#include "platform/graphics.h"
#include "geometry/transform.h"
#include "robot/robot.h"

// The projected corners 1..8 of one body part (element 0 unused).
struct ProjectedPart {
    Point3 corners[9];
};

// Projects a point: w = 1 - z/500; x' = (x - cx)/w + cx, y' = (y - cy)/w + cy, z' = z/w
// (a point exactly at the eye, w = 0, is taken as a hair in front of it, so results stay finite).
Point3 projectPoint(const Point3& p);
// Projects points[0..count) into out, each as projectPoint does (two at a time, same results).
void projectPoints(const Point3 points[], int count, Point3 out[]);
// Projects corners 1..8 of a part.
ProjectedPart projectPart(const BodyPart& part);
// Returns the mean of corners 1..8.
Point3 partCentre(const BodyPart& part);
// Returns the mean of corners 1..8.
Point3 partCentre(const ProjectedPart& part);
// Returns a projected point's screen position, each coordinate rounded (halves to even)
// and clamped to -32768..32767.
ScreenPoint toScreenPoint(const Point3& projected);
// Screen positions of points[0..count) moved by dz along z: toScreenPoint(projectPoint(p))
// for each p = {x, y, z + dz}, or (-1, -1), off the screen, where z + dz > nearLimit.
void projectToScreen(const Point3 points[], int count, double dz, double nearLimit, ScreenPoint out[]);
// Sets visible[f] for faces 1..6: true when the face turns towards the viewer (never for a
// row naming a corner outside 1..8).
void findVisibleFaces(const int16_t faceCorners[7][5], const ProjectedPart& part, bool visible[7]);
// Draws one part's visible faces filled in their colours and outlined in the drawing colour;
// a face with a corner at or behind the eye (z >= 500) is left out.
void drawPartSolid(const int16_t faceCorners[7][5], const BodyPart& part, const int16_t faceColours[7]);
// Writes the robot's part numbers into order[1..11], farthest (smallest centre z) first.
void orderPartsByDepth(const Robot& robot, int16_t order[12]);
// Does what orderPartsByDepth does, with order[1..11] holding parts 1..11 in some order on entry
// (an earlier result): kept without sorting when its keys rise strictly, as most frames.
void reorderPartsByDepth(const Robot& robot, int16_t order[12]);
// What drawing a part needs of a face table, worked out once for every part that shares it.
struct FacePlan {
    int16_t table[7][5];       // the face table it was made from
    uint8_t drawable;          // bit f - 1 for each face f whose row names corners 1..8 only (no other is drawn)
    uint8_t corners[6][4];     // [f - 1]: the corners of drawable face f in row order (1, 1, 1, 1 for the rest)
    uint8_t cornerSet[6];      // [f - 1]: bit c - 1 set for each corner c of drawable face f
    uint8_t sharedEdges[6][6]; // [f - 1][g - 1], f < g: the edges of face f (bit k: corner k to k + 1) face g has too
};

// Works out the plan of a face table.
void makeFacePlan(const int16_t faceCorners[7][5], FacePlan& plan);
// Draws the robot's parts in depth order, outlined in red while hitFlash is above 0
// (fadeHitFlash counts the drawings off).
void drawRobot(const Robot& robot);
// What drawing a robot keeps from one frame to the next, for the next to take over.
struct RobotDrawing {
    bool made;         // false until a robot is drawn with it
    FacePlan faces;    // the plan of the face table last drawn
    int16_t order[12]; // the depth order of the parts last drawn
};

// Draws the robot as drawRobot does, taking over from kept what still holds and keeping what
// this drawing works out.
void drawRobot(const Robot& robot, RobotDrawing& kept);
// Returns the z of corner 5 of the head: the robot with the smaller key is drawn first.
double robotDepthKey(const Robot& robot);
