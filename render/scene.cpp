#include "render/scene.h"

#include <algorithm>

#include "platform/graphics.h"
#include "platform/random.h"
#include "platform/timer.h"
#include "render/projection.h"

int16_t drawPage = 0;

namespace {

// A new star somewhere in the far distance: x, then y, then z.
Point3 newStar() {
    const int x = randomInt(maxScreenX());
    const int y = randomInt(maxScreenY());
    const int z = -200 - randomInt(700);
    return Point3{static_cast<double>(x), static_cast<double>(y), static_cast<double>(z)};
}

// One robot's name and health bar, the bar's frame 200 wide.
void drawRobotStatus(const Robot& robot, int left, int nameColour, int barColour) {
    setDrawColor(nameColour);
    drawText(left, 25, robot.name);
    setDrawColor(15);
    setSolidFill(0);
    drawBox3D(left, 30, left + 200, 40, 5, true);
    setSolidFill(barColour);
    // A health below 0 shows as an empty bar, like 0.
    const int health = std::max<int>(robot.health, 0);
    drawBox3D(left, 30, left + health, 40, 5, true);
}

} // namespace

void makeStarfield(Starfield& stars) {
    seedRandom(clockSeed());
    stars.stars[0] = Point3{0, 0, 0};
    for (int i = 1; i <= starCount; ++i)
        stars.stars[i] = newStar();
}

void advanceStars(Starfield& stars) {
    for (int i = 1; i <= starCount; ++i)
        stars.stars[i].z += 25;
}

void drawStarfield(Starfield& stars) {
    for (int i = 1; i <= starCount; ++i) {
        Point3& star = stars.stars[i];
        star.z += 25;
        if (star.z > 380) {
            star = newStar();
            continue;
        }
        const ScreenPoint p = toScreenPoint(projectPoint(star));
        plotPixel(p.x, p.y, 15);
    }
}

void drawFloor(const ArenaFloor& floor) {
    ScreenPoint polygon[4];
    for (int c = 1; c <= 4; ++c) {
        // A floor reaching the eye (w <= 0) has no picture and is left out, like a face.
        if (!(floor.corners[c].z < 500.0))
            return;
        polygon[c - 1] = toScreenPoint(projectPoint(floor.corners[c]));
    }
    setSolidFill(1);
    fillPolygon(polygon);
}

void drawStatus(const Robot& robot1, const Robot& robot2) {
    const int left = maxScreenX() / 8;
    const int right = maxScreenX() / 8 + maxScreenX() / 2;
    setTextAlignment(0, 0);
    drawRobotStatus(robot1, left, 1, 1);
    drawRobotStatus(robot2, right, 14, 14);
}

void flipPages() {
    showPage(drawPage);
    drawPage = static_cast<int16_t>((drawPage + 1) % 2);
    waitForRetrace();
    drawOnPage(drawPage);
    clearPage();
}

void startFreshPicture() {
    drawOnPage(0);
    showPage(0);
    clearPage();
    drawPage = 0;
}

void composeFrame(Robot& robot1, Robot& robot2, const ArenaFloor& floor, Starfield& stars, std::string_view message) {
    drawStarfield(stars);
    drawFloor(floor);
    if (robotDepthKey(robot2) <= robotDepthKey(robot1)) {
        drawRobot(robot2);
        drawRobot(robot1);
    } else {
        drawRobot(robot1);
        drawRobot(robot2);
    }
    drawStatus(robot1, robot2);
    if (!message.empty()) {
        setDrawColor(4);
        setTextSize(100);
        drawText(maxScreenX() / 4, maxScreenY() / 4, message);
    }
    flipPages();
    if (!message.empty())
        waitTicks(50);
    setTextSize(1);
    drawText(10, maxScreenY() - 10, "Press 'h' for help");
}
