// Helpers for the drawing tests (see render_scene.h).

#include "tests/support/render_scene.h"

#include "platform/graphics.h"
#include "platform/headless/headless.h"
#include "platform/screen.h"
#include "robot/motion.h"
#include "shell/placement.h"

// Row 0 and column 0 are padding, so that faces and their corners can be counted from 1.
const int16_t renderFaces[7][5] = {
    {0, 0, 0, 0, 0}, {0, 1, 2, 3, 4}, {0, 5, 6, 7, 8}, {0, 1, 2, 6, 5},
    {0, 2, 3, 7, 6}, {0, 3, 4, 8, 7}, {0, 4, 1, 5, 8},
};

BodyPart cuboid(double left, double right, double top, double bottom, double back, double front) {
    BodyPart p{};
    p.corners[1] = {left, bottom, front};
    p.corners[2] = {left, bottom, back};
    p.corners[3] = {right, bottom, back};
    p.corners[4] = {right, bottom, front};
    for (int c = 1; c <= 4; ++c)
        p.corners[c + 4] = {p.corners[c].x, top, p.corners[c].z};
    return p;
}

// Fields not set here, such as the joints, stay zero from the braces. All parts lie on top of each
// other, since each is a copy of the same cuboid.
Robot blockRobot(const BodyPart& part, int16_t colour) {
    Robot r{};
    for (int p = 1; p <= partCount; ++p)
        r.parts[p] = part;
    for (int f = 0; f <= faceCount; ++f) {
        for (int k = 0; k <= 4; ++k)
            r.faceCorners[f][k] = renderFaces[f][k];
        r.faceColours[f] = f == 0 ? 0 : colour;
    }
    r.health = 200;
    return r;
}

void openHeadlessDisplay() {
    headlessReset();
    openGraphics("");
}

// The order matters: the figures are loaded before they are posed, and both are placed and leaned
// before makeFloor receives them. setUpCamera comes last because it takes the finished floor as
// well as the robots.
void setUpMatchScene(Robot& robot1, Robot& robot2, ArenaFloor& floor, Camera& camera) {
    loadRobot(robot1, "Rob.crd");
    loadRobot(robot2, "Rob.crd");
    resetFaceColours(robot1);
    resetFaceColours(robot2);
    setStartPose(robot1);
    setStartPose(robot2);
    placeRobots(robot1, robot2);
    leanUpperBody(robot1);
    leanUpperBody(robot2);
    makeFloor(robot1, robot2, floor);
    setUpCamera(robot1, robot2, floor, camera);
    robot1.name = "Blue";
    robot2.name = "Gold";
}

// Both ends of each range count, so x1 equal to x2 is one column. Positions off the screen are
// skipped before the page is read, and a reversed range gives 0.
int countColourIn(int page, int colour, int x1, int y1, int x2, int y2) {
    int n = 0;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x)
            if (x >= 0 && x < screenWidth && y >= 0 && y < screenHeight && screen.pages[page][y][x] == colour)
                ++n;
    return n;
}

int countColour(int page, int colour) {
    return countColourIn(page, colour, 0, 0, screenWidth - 1, screenHeight - 1);
}

int pixelAt(int page, int x, int y) {
    // Pages hold unsigned bytes, so -1 cannot be mistaken for a colour.
    if (x < 0 || x >= screenWidth || y < 0 || y >= screenHeight)
        return -1;
    return screen.pages[page][y][x];
}
