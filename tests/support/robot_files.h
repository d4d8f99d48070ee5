#pragma once
// Shape files for the reader and robot tests: a scratch folder, files written into it,
// and the text of a shape file for given corners.

#include <functional>
#include <string>

#include "robot/robot.h"
#include "tools/figure_geometry.h"

// A fresh, empty folder under the test temp dir; removed with everything in it at the end.
struct ScratchDir {
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    // Writes bytes to the file name inside the folder and returns its full path.
    std::string write(const std::string& name, const std::string& bytes) const;
    std::string path; // ends in '/'
};

// Corner c of part p of the reference figure: distinct values, with fractions and signs.
Point3 referenceCorner(int p, int c);
// The reference face table (the usual one: bottom, top, left, back, right, front).
extern const int referenceFaces[7][5];

// How to lay out a shape file's text.
struct ShapeLayout {
    std::string eol = "\r\n";      // line end
    int faceNumbersPerLine = 4;    // 4: six lines; 24: one line; 1: 24 lines
    std::string afterBlock;        // text after the last number of each face table / block
};
// The text of a shape file holding the reference face table and corners.
std::string referenceShapeText(const ShapeLayout& layout = ShapeLayout{});
// The text of a shape file (CR LF lines, six face lines) holding the robot's face table
// and corners.
std::string shapeTextFor(const Robot& robot);
// Expects the robot to hold the reference face table and the reference corners of parts
// 1..lastPart, and all corners 0 beyond.
void expectReferenceShape(const Robot& robot, int lastPart = partCount);

// A cuboid in the corner arrangement: 1 left-bottom-front, 2 left-bottom-back,
// 3 right-bottom-back, 4 right-bottom-front, 5..8 the same on top (y grows downward).
BodyPart boxPart(double left, double right, double top, double bottom, double back, double front);

// Runs the action, which must end the program with a runtime error; returns its status
// and puts what it wrote on standard error into message.
int runtimeStatus(const std::function<void()>& action, std::string& message);
