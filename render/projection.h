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
// Draws the robot's parts in depth order, outlined in red while hitFlash is above 0
// (fadeHitFlash counts the drawings off).
void drawRobot(const Robot& robot);
// Returns the z of corner 5 of the head: the robot with the smaller key is drawn first.
double robotDepthKey(const Robot& robot);
