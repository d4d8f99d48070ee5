#pragma once
// Helpers for the match tests: a prepared scene on the headless twin, the pictures shown
// during a run, and colour counts of captured pictures.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "robot/robot.h"

// Starts a fresh headless machine with graphics open and prepares a match as the shell
// does (prepareMatch), with robot names "Blue" and "Gold", the given computer players,
// computer speed setting and game speed setting.
void prepareHeadlessMatch(bool byComputer1, bool byComputer2, int16_t computerSpeedSetting,
                          int16_t gameSpeedSetting);

// Records every picture shown from construction until frames() is called.
struct FrameRecorder {
    std::FILE* file;
    FrameRecorder();
    ~FrameRecorder();
    // Stops recording and returns the pictures shown, in order.
    std::vector<ShownFrame> frames();
};

// Numbers of the pictures held on screen for a 50-tick wait before the next one.
std::vector<uint32_t> heldFrames(const std::vector<ShownFrame>& frames);

// Number of pixels of a palette colour in a PNG file written by the twin (-1 on failure).
long countColourInPng(const std::string& path, int colour);


// True when two points are equal to the bit.
bool samePoint(const Point3& a, const Point3& b);
// Expects two robots equal to the bit in every field: parts, joints, colours and fight state.
void expectSameRobot(const Robot& a, const Robot& b);
