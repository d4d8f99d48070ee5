#include "render/scene.h"

#include <algorithm>

#include "platform/graphics.h"
#include "platform/random.h"
#include "platform/timer.h"
#include "render/projection.h"

namespace {

// A new star somewhere in the far distance: x, then y, then z.
Point3 newStar(RandomGenerator& random) {
    const int x = randomInt(random, maxScreenX());
    const int y = randomInt(random, maxScreenY());
    const int z = -200 - randomInt(random, 700);
    return Point3{static_cast<double>(x), static_cast<double>(y), static_cast<double>(z)};
}

// Where the status display lies: names with their lowest row at 25, above bars from row 30 to
// row 40 whose top and right recede 5 pixels; a full bar's frame is 200 wide.
constexpr int statusNameBottom = 25;
constexpr int statusBarTop = 30;
constexpr int statusBarBottom = 40;
constexpr int statusBarDepth = 5;
constexpr int statusBarWidth = 200;
// The rows the status display draws on at text size 1: the names' eight rows down to the bars.
constexpr int statusTop = statusNameBottom - 7;
constexpr int statusBottom = statusBarBottom;

// The colours of robot 1's and robot 2's names and bars.
constexpr int statusColour1 = colourBlue;
constexpr int statusColour2 = colourYellow;

// The drawing state the status display leaves, however it was drawn: left and bottom
// alignment, the white pen of the bars' frames, and robot 2's bar colour as the fill.
void leaveStatusDrawingState() {
    setTextAlignment(0, 0);
    setDrawColor(colourWhite);
    setSolidFill(statusColour2);
}

// One robot's name and health bar.
void drawRobotStatus(const Robot& robot, int left, int nameColour, int barColour) {
    setDrawColor(nameColour);
    drawText(left, statusNameBottom, robot.name);
    setDrawColor(colourWhite);
    setSolidFill(colourBlack);
    drawBox3D(left, statusBarTop, left + statusBarWidth, statusBarBottom, statusBarDepth, true);
    setSolidFill(barColour);
    // A health below 0 shows as an empty bar, like 0.
    const int health = std::max<int>(robot.health, 0);
    drawBox3D(left, statusBarTop, left + health, statusBarBottom, statusBarDepth, true);
}

// Whether a stamp holds the status display of these two robots.
bool statusStampFits(const StatusStamp& status, const Robot& robot1, const Robot& robot2) {
    return status.recorded && status.health1 == robot1.health && status.health2 == robot2.health &&
           status.name1 == robot1.name && status.name2 == robot2.name;
}

// The status display, as drawStatus draws it. It changes only when a health or a name does, so
// it is recorded as a stamp then and stamped in the frames after.
void drawStatusStamped(const Robot& robot1, const Robot& robot2, StatusStamp& status) {
    // Only at text size 1 do the names keep to the status rows.
    if (textPixelHeight("") != 8) {
        drawStatus(robot1, robot2);
        return;
    }
    if (!statusStampFits(status, robot1, robot2)) {
        status.recorded = true;
        status.health1 = robot1.health;
        status.health2 = robot2.health;
        status.name1 = robot1.name;
        status.name2 = robot2.name;
        beginStamp(status.stamp, statusTop, statusBottom);
        drawStatus(robot1, robot2);
        endStamp(status.stamp);
    }
    if (status.stamp.runCount < 0) {
        drawStatus(robot1, robot2);
        return;
    }
    leaveStatusDrawingState();
    drawStamp(status.stamp);
}

} // namespace

void makeStarfield(Starfield& stars, RandomGenerator& random, uint32_t seed) {
    seedRandom(random, seed);
    stars.stars[0] = Point3{0, 0, 0};
    for (int i = 1; i <= starCount; ++i)
        stars.stars[i] = newStar(random);
}

void advanceStars(Starfield& stars) {
    for (int i = 1; i <= starCount; ++i)
        stars.stars[i].z += starStep;
}

void stepStarfield(Starfield& stars, RandomGenerator& random) {
    for (int i = 1; i <= starCount; ++i) {
        Point3& star = stars.stars[i];
        star.z += starStep;
        if (star.z > starNearLimit)
            star = newStar(random);
    }
}

void plotStarfield(const Starfield& stars) {
    // Each star where it will be after this step; all are projected, then plotted, in one go.
    // A star that the step replaces is not drawn this frame: its point is put off the screen.
    ScreenPoint points[starCount];
    projectToScreen(&stars.stars[1], starCount, starStep, starNearLimit, points);
    plotPixels(points, starCount, colourWhite);
}

void drawFloor(const ArenaFloor& floor) {
    ScreenPoint polygon[4];
    for (int c = 1; c <= 4; ++c) {
        // A floor reaching the eye (w <= 0) has no picture and is left out, like a face.
        if (!(floor.corners[c].z < 500.0))
            return;
        polygon[c - 1] = toScreenPoint(projectPoint(floor.corners[c]));
    }
    setSolidFill(colourBlue);
    fillPolygon(polygon);
}

void drawStatus(const Robot& robot1, const Robot& robot2) {
    const int left = maxScreenX() / 8;
    const int right = maxScreenX() / 8 + maxScreenX() / 2;
    setTextAlignment(0, 0);
    drawRobotStatus(robot1, left, statusColour1, statusColour1);
    drawRobotStatus(robot2, right, statusColour2, statusColour2);
    leaveStatusDrawingState();
}

void flipPages(FramePages& pages) {
    showPage(pages.drawPage);
    pages.drawPage = static_cast<int16_t>((pages.drawPage + 1) % 2);
    waitForRetrace();
    drawOnPage(pages.drawPage);
    clearPage();
}

void startFreshPicture(FramePages& pages) {
    drawOnPage(0);
    showPage(0);
    clearPage();
    pages.drawPage = 0;
}

void composeFrame(const Robot& robot1, const Robot& robot2, const ArenaFloor& floor, const Starfield& stars,
                  std::string_view message, FramePages& pages) {
    plotStarfield(stars);
    drawFloor(floor);
    if (robotDepthKey(robot2) <= robotDepthKey(robot1)) {
        drawRobot(robot2, pages.robots[1]);
        drawRobot(robot1, pages.robots[0]);
    } else {
        drawRobot(robot1, pages.robots[0]);
        drawRobot(robot2, pages.robots[1]);
    }
    drawStatusStamped(robot1, robot2, pages.status);
    if (!message.empty()) {
        setDrawColor(colourRed);
        setTextSize(100);
        drawText(maxScreenX() / 4, maxScreenY() / 4, message);
    }
    flipPages(pages);
    if (!message.empty())
        waitTicks(50);
    setTextSize(1);
    drawText(10, maxScreenY() - 10, "Press 'h' for help");
}
