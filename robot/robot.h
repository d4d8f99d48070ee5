#pragma once
// One fighter: eleven cuboid body parts, one face table and face colours for all of
// them, eight joints derived from the parts, and its fight state. Numbered things
// (parts, corners, faces, joints) are stored 1-based with element 0 unused, so the
// numbers in the code are the numbers of the figure.

#include <cstdint>
#include <string_view>

#include "geometry/transform.h"
#include "robot/fixed_text.h"

// Number of body parts, joints and faces.
constexpr int partCount = 11;
constexpr int jointCount = 8;
constexpr int faceCount = 6;
// Longest robot name kept; texts are kept within 255 characters.
constexpr std::size_t robotNameCapacity = 255;

// One robot's geometry and fight state.
struct Robot {
    BodyPart parts[partCount + 1];     // 1 head, 2 torso, 3 pelvis, 4/5 first arm, 6/7 second arm, 8/9 first leg, 10/11 second leg
    int16_t faceCorners[faceCount + 1][5]; // face f is the quadrilateral through corners [f][1..4]
    int16_t faceColours[faceCount + 1];    // fill colour of face f
    Joint joints[jointCount + 1];      // 1 hips, 2 knee, 3/4 shoulders, 5/6 elbows, 7 second knee (walking), 8 heading
    int16_t guard;                     // 0 none, 1 high, 2 middle, 3 low
    int16_t savedGuard;                // guard to return to when a punch ends
    int16_t health;                    // below 1: lost
    FixedText<robotNameCapacity> name; // shown in the status line and the win message
    bool computerPlayed;               // the computer chooses this robot's actions
    int16_t retreatCount;              // 1 + walk cycles behind the starting line
    int16_t computerSpeed;             // range of the computer's random choice
    int16_t hitFlash;                  // drawings still to outline the robot in red
};

// Reads the shape file at path into the robot and readies it for a match: joints
// derived, guard 0, health 200, hitFlash 0, retreatCount 1. Returns the path of the file
// read (another spelling of path when only that exists).
std::string loadRobot(Robot& robot, std::string_view path);
// Reads the face table and the eleven parts from a shape file (runtime error 2 when it
// is missing, 106 for a malformed number, 201 for a corner number outside 1..8, else the
// system's error code). A name that does not exist is looked up again ignoring ASCII
// letter case in its folder (the first match in sorted order when several match).
// Returns the path of the file read.
std::string readShapeFile(Robot& robot, std::string_view path);
// Reads a shape file's contents from memory as readShapeFile reads the file; name stands
// for the file in the error messages.
void readShapeBytes(Robot& robot, std::string_view bytes, std::string_view name);
// Returns the hip joint: from the pelvis's left face centre to its right face centre.
Joint computeHipJoint(const Robot& robot);
// Returns the hinge of a limb part: across it, half a width below its top face.
Joint computeLimbJoint(const Robot& robot, int part);
// Writes joint 8, the heading: from the torso's back face centre to its front face centre.
void computeHeadingJoint(Robot& robot);
// Moves every part and joint by (dx, dy, dz).
void moveRobot(Robot& robot, double dx, double dy, double dz);
// Turns the whole robot by whole degrees about a line parallel to axis 0 (x), 1 (y)
// or 2 (z) through its pelvis centre rounded to whole numbers (halves to even); any
// other axis number leaves the robot as it is.
void turnRobot(Robot& robot, int16_t angle, int axis);
