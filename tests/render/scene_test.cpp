// One frame of a match: the star field's life, the floor, the status display, the order
// of the robots, page flips, the message frame and its hold, and the help hint.

#include "render/scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/headless/headless.h"
#include "platform/random.h"
#include "platform/screen.h"
#include "platform/timer.h"
#include "render/projection.h"
#include "robot/motion.h"
#include "tests/support/render_scene.h"

namespace {
std::atomic<long> allocations{0};
} // namespace

// Counts every allocation, so that a frame loop can be shown to make none.
__attribute__((noinline)) void* operator new(std::size_t size) {
    ++allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
__attribute__((noinline)) void operator delete(void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr int allPixels = screenWidth * screenHeight;
// Where the quiet stars of the fixture are drawn: one pixel near the centre.
constexpr double farZ = -100000;

// A scene that draws little and predictably: two block robots in the middle (robot 1
// green, robot 2 cyan, heads apart at the sides), a floor square low on the left, and
// all stars in one far-off place.
class SceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        openHeadlessDisplay();
        r1 = blockRobot(cuboid(300, 340, 150, 190, -20, 20), 2);
        r2 = blockRobot(cuboid(300, 340, 150, 190, -20, 20), 3);
        setHeadKey(r1, 0, 40);
        setHeadKey(r2, 0, 560);
        r1.name = "Blue";
        r2.name = "Gold";
        floor.corners[1] = {50, 250, 0};
        floor.corners[2] = {50, 300, 0};
        floor.corners[3] = {250, 300, 0};
        floor.corners[4] = {250, 250, 0};
        for (int i = 0; i <= starCount; ++i)
            stars.stars[i] = {600, 10, farZ};
        startFreshPicture(pages);
        setDrawColor(15);
        setTextSize(1);
    }
    // One frame as a match shows it: the picture, then the stars move on and the hit
    // flashes count the drawing.
    void frame(std::string_view message = "") {
        composeFrame(r1, r2, floor, stars, message, pages);
        stepStarfield(stars, random);
        fadeHitFlash(r1);
        fadeHitFlash(r2);
    }
    // One frame of the stars alone: plotted, then moved.
    void starFrame() {
        plotStarfield(stars);
        stepStarfield(stars, random);
    }
    // Puts the robot's head (part 1) at the side, its front (corner 5's z) at key.
    static void setHeadKey(Robot& r, double key, double left) {
        r.parts[1] = cuboid(left, left + 20, 100, 120, key - 20, key);
    }
    int shownPage() const { return lastShownFrame().page; }

    Robot r1{}, r2{};
    ArenaFloor floor{};
    Starfield stars{};
    Camera camera{};
    RandomGenerator random{};
    FramePages pages{};
};

TEST_F(SceneTest, FreshPictureIsAClearedPageZeroInViewAndDrawnOn) {
    drawOnPage(1);
    plotPixel(3, 3, 9);
    drawOnPage(0);
    plotPixel(5, 5, 9);
    showPage(1);
    pages.drawPage = 1;
    startFreshPicture(pages);
    EXPECT_EQ(pages.drawPage, 0);
    EXPECT_EQ(screen.activePage, 0);
    EXPECT_EQ(screen.visiblePage, 0);
    EXPECT_EQ(countColour(0, 0), allPixels);
}

TEST_F(SceneTest, FlipShowsThePageDrawnAndClearsTheOtherAtTheRetrace) {
    plotPixel(7, 7, 12);
    drawOnPage(1);
    plotPixel(8, 8, 12);
    drawOnPage(0);
    const uint32_t retraces = retraceCount();
    flipPages(pages);
    EXPECT_EQ(retraceCount(), retraces + 1);
    EXPECT_EQ(screen.visiblePage, 0);
    EXPECT_EQ(lastShownFrame().page, 0);
    EXPECT_EQ(pixelAt(0, 7, 7), 12);
    EXPECT_EQ(pages.drawPage, 1);
    EXPECT_EQ(screen.activePage, 1);
    EXPECT_EQ(countColour(1, 0), allPixels);
    flipPages(pages);
    EXPECT_EQ(screen.visiblePage, 1);
    EXPECT_EQ(pages.drawPage, 0);
    EXPECT_EQ(screen.activePage, 0);
    EXPECT_EQ(countColour(0, 0), allPixels);
}

TEST_F(SceneTest, FramesAlternateBetweenThePagesStartingWithPageZero) {
    const uint32_t shown = shownFrameCount();
    const uint32_t retraces = retraceCount();
    for (int f = 0; f < 6; ++f) {
        frame();
        EXPECT_EQ(shownPage(), f % 2) << f;
        EXPECT_EQ(pages.drawPage, (f + 1) % 2) << f;
        EXPECT_EQ(screen.activePage, pages.drawPage) << f;
        EXPECT_EQ(shownFrameCount(), shown + f + 1) << f;
        EXPECT_EQ(retraceCount(), retraces + f + 1) << f;
        // No hold: the frame returns at the retrace it was shown at.
        EXPECT_EQ(virtualMicros(), lastShownFrame().micros) << f;
    }
}

TEST_F(SceneTest, TheRobotWithTheSmallerHeadKeyIsDrawnFirst) {
    const struct {
        double key1, key2;
        int overlapColour; // green: robot 1 drawn last; cyan: robot 2 drawn last
    } cases[] = {
        {0, -1, 2},
        {0, 0, 2},
        {0, 1, 3},
        {-30.5, -30.5, 2},
        {-31, -30.5, 3},
    };
    for (const auto& c : cases) {
        setHeadKey(r1, c.key1, 40);
        setHeadKey(r2, c.key2, 560);
        frame();
        EXPECT_EQ(pixelAt(shownPage(), 320, 170), c.overlapColour) << c.key1 << " " << c.key2;
    }
}

TEST_F(SceneTest, FramesAreLayeredStarsFloorRobotsStatus) {
    // A star that projects into the floor, the floor under robot 1, the status bars over it.
    stars.stars[1] = {100, 275, -25};
    r1.parts[2] = cuboid(150, 200, 260, 400, -10, 10);
    r1.parts[3] = cuboid(90, 120, 20, 60, -10, 10);
    frame();
    const int page = shownPage();
    EXPECT_EQ(pixelAt(page, 100, 275), 1);   // the star is under the floor
    EXPECT_EQ(pixelAt(page, 175, 280), 2);   // robot 1 over the floor
    EXPECT_EQ(pixelAt(page, 60, 260), 1);    // floor
    EXPECT_EQ(pixelAt(page, 100, 35), 1);    // robot 1's health bar over its pelvis
    EXPECT_EQ(pixelAt(page, 100, 45), 2);    // the pelvis below the bar
    EXPECT_EQ(pixelAt(page, 50, 275), 15);   // floor outline in white
}

TEST_F(SceneTest, BothFlashingRobotsAreOutlinedRedForTwoFrames) {
    r1.parts[2] = cuboid(100, 140, 150, 190, -20, 20);
    r2.parts[2] = cuboid(500, 540, 150, 190, -20, 20);
    r1.hitFlash = 2;
    r2.hitFlash = 2;
    for (int f = 1; f <= 3; ++f) {
        frame();
        const int page = shownPage();
        const bool red = f <= 2;
        EXPECT_EQ(countColourIn(page, 4, 90, 140, 150, 200) > 0, red) << f;
        EXPECT_EQ(countColourIn(page, 4, 490, 140, 550, 200) > 0, red) << f;
        EXPECT_EQ(r1.hitFlash, red ? 2 - f : 0) << f;
        EXPECT_EQ(r2.hitFlash, red ? 2 - f : 0) << f;
    }
}

TEST_F(SceneTest, AMessageFrameIsRedAndHeldFiftyTicks) {
    frame();
    EXPECT_EQ(countColour(screen.activePage, 15) > 0, true); // the white hint on the next page
    EXPECT_EQ(countColour(screen.activePage, 4), 0);

    frame("Blue Won");
    const ShownFrame held = lastShownFrame();
    EXPECT_GT(countColour(held.page, 4), 1000);
    EXPECT_EQ(tickCountAtMicros(virtualMicros()) - tickCountAtMicros(held.micros), 50u);
    EXPECT_GT(virtualMicros() - held.micros, 49u * 54925u);
    // The next page carries the hint in red and nothing else.
    const int next = screen.activePage;
    EXPECT_GT(countColourIn(next, 4, 10, 320, 170, 339), 0);
    EXPECT_EQ(countColour(next, 4) + countColour(next, 0), allPixels);
    EXPECT_EQ(getDrawColor(), 4);

    // The frame after it outlines the floor and the first robot in red, the second in white.
    frame();
    const int page = shownPage();
    EXPECT_EQ(pixelAt(page, 50, 275), 4);
    EXPECT_GT(countColourIn(page, 4, 10, 320, 170, 339), 0);
    // Robot 1 (head key 0, robot 2's 0 too) is drawn last, over robot 2, in white.
    EXPECT_EQ(pixelAt(page, 300, 149), 15);
    const ScreenPoint head2 = toScreenPoint(projectPoint(r2.parts[1].corners[5]));
    EXPECT_EQ(pixelAt(page, head2.x, head2.y), 4);
    EXPECT_EQ(getDrawColor(), 15);
}

TEST_F(SceneTest, TheHelpHintLiesUnderTheNextFrame) {
    frame();
    // Hint pixels are on the new page at (10, 339) and above, before anything else.
    EXPECT_GT(countColourIn(screen.activePage, 15, 10, 330, 160, 339), 0);
    EXPECT_EQ(countColourIn(screen.activePage, 15, 0, 0, 639, 329), 0);
    // A floor over the hint covers it.
    floor.corners[1] = {0, 320, 0};
    floor.corners[2] = {0, 349, 0};
    floor.corners[3] = {200, 349, 0};
    floor.corners[4] = {200, 320, 0};
    frame();
    EXPECT_EQ(countColourIn(shownPage(), 15, 10, 330, 160, 339) , 0);
}

// Blue pixels (robot 1) and yellow pixels (robot 2) in one row of the bars, by x.
TEST_F(SceneTest, HealthBarsFillOnePixelPerPointAndNeverRunLeft) {
    const struct {
        int16_t health;
        int firstBlack; // first black pixel of row 35 inside the frame; 0: none
        int blueTo;     // last bar-coloured pixel of row 35; 0: none
    } cases[] = {
        {200, 0, 199}, {100, 101, 99}, {1, 2, 0}, {0, 1, 0}, {-10, 1, 0}, {-32768, 1, 0},
    };
    const int left[3] = {0, 79, 398};
    const int colour[3] = {0, 1, 14};
    for (const auto& c : cases) {
        clearPage();
        r1.health = c.health;
        r2.health = c.health;
        drawStatus(r1, r2);
        for (int p = 1; p <= 2; ++p) {
            const int l = left[p];
            EXPECT_EQ(pixelAt(0, l, 35), 15) << c.health;
            EXPECT_EQ(pixelAt(0, l + 200, 35), 15) << c.health;
            for (int x = 1; x < 200; ++x) {
                int expected = 0;
                if (x <= c.blueTo)
                    expected = colour[p];
                else if (c.health >= 1 && x == c.health)
                    expected = 15; // the bar's right edge
                else if (x == std::max<int>(c.health, 0) + 5)
                    expected = 15; // the back edge of its right side, 5 to the right
                EXPECT_EQ(pixelAt(0, l + x, 35), expected) << "health " << c.health << " player " << p << " x " << x;
            }
            // Nothing left of the frame.
            EXPECT_EQ(countColourIn(0, 15, l - 60, 26, l - 1, 45) + countColourIn(0, colour[p], l - 60, 26, l - 1, 45), 0)
                << c.health;
        }
        EXPECT_EQ(getDrawColor(), 15);
    }
}

TEST_F(SceneTest, TheStatusFollowsHealthsAndNamesFromFrameToFrame) {
    // Frames in a row, each status compared with the status drawn afresh on a clear page
    // (nothing else of this scene reaches rows 0..60), and the drawing state it leaves.
    const struct {
        int16_t health1, health2;
        const char* name1;
        const char* name2;
    } cases[] = {
        {200, 200, "Blue", "Gold"}, {200, 200, "Blue", "Gold"}, {150, 200, "Blue", "Gold"},
        {150, 30, "Blue", "Gold"},  {150, 30, "Bluer", "Gold"}, {150, 30, "Bluer", "Gol"},
        {-5, 30, "Bluer", "Gol"},   {-5, 30, "Bluer", "Gol"},   {200, 200, "Blue", "Gold"},
    };
    for (const auto& c : cases) {
        r1.health = c.health1;
        r2.health = c.health2;
        r1.name = c.name1;
        r2.name = c.name2;
        frame();
        const int shown = shownPage();
        const int colours[3] = {screen.drawColour, screen.fillColour, screen.alignH * 4 + screen.alignV};
        const int active = screen.activePage;
        drawOnPage(2);
        clearPage();
        setTextAlignment(1, 1);
        drawStatus(r1, r2);
        const int expected[3] = {screen.drawColour, screen.fillColour, screen.alignH * 4 + screen.alignV};
        drawOnPage(active);
        for (int y = 0; y <= 60; ++y)
            ASSERT_EQ(std::memcmp(screen.pages[shown][y], screen.pages[2][y], screenWidth), 0)
                << "row " << y << " health " << c.health1 << "/" << c.health2 << " " << c.name1 << "/" << c.name2;
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(colours[k], expected[k]) << k;
    }
}

TEST_F(SceneTest, NamesStandBlueLeftAndYellowRightOnLine25) {
    r1.name = "Blue";
    r2.name = "Gold";
    drawStatus(r1, r2);
    EXPECT_EQ(screen.alignH, 0);
    EXPECT_EQ(screen.alignV, 0);
    // Four 8-pixel characters from L = 79 and R = 398, standing on y = 25.
    EXPECT_GT(countColourIn(0, 1, 79, 17, 79 + 31, 25), 0);
    EXPECT_EQ(countColourIn(0, 1, 0, 0, 639, 16), 0);
    EXPECT_EQ(countColourIn(0, 1, 79 + 32, 0, 639, 28), 0);
    EXPECT_GT(countColourIn(0, 14, 398, 17, 398 + 31, 25), 0);
    EXPECT_EQ(countColourIn(0, 14, 0, 0, 397, 28), 0);
}

TEST_F(SceneTest, StarsAreDrawnUpTo380AndReplacedPastIt) {
    for (int i = 1; i <= starCount; ++i)
        stars.stars[i] = {600, 10, farZ};
    stars.stars[1] = {300, 160, 355};
    stars.stars[2] = {330, 180, 356};
    seedRandom(random, 77);
    const int x = randomInt(random, maxScreenX());
    const int y = randomInt(random, maxScreenY());
    const int z = -200 - randomInt(random, 700);
    seedRandom(random, 77);
    // Plotting moves nothing; the step moves the stars and plots nothing.
    const Starfield before = stars;
    plotStarfield(stars);
    for (int i = 1; i <= starCount; ++i) EXPECT_EQ(stars.stars[i].z, before.stars[i].z);
    const long plotted = countColour(0, 15);
    stepStarfield(stars, random);
    EXPECT_EQ(countColour(0, 15), plotted);
    const ScreenPoint at380 = toScreenPoint(projectPoint({300, 160, 380}));
    const ScreenPoint at381 = toScreenPoint(projectPoint({330, 180, 381}));
    const ScreenPoint quiet = toScreenPoint(projectPoint({600, 10, farZ + 25}));
    EXPECT_EQ(pixelAt(0, at380.x, at380.y), 15);
    EXPECT_EQ(pixelAt(0, at381.x, at381.y), 0);
    EXPECT_EQ(pixelAt(0, quiet.x, quiet.y), 15);
    EXPECT_EQ(countColour(0, 15), 2); // the replaced star is not drawn
    EXPECT_EQ(stars.stars[1].z, 380);
    EXPECT_EQ(stars.stars[2].x, x);
    EXPECT_EQ(stars.stars[2].y, y);
    EXPECT_EQ(stars.stars[2].z, z);

    clearPage();
    starFrame();
    const ScreenPoint reborn = toScreenPoint(projectPoint({double(x), double(y), z + 25.0}));
    EXPECT_EQ(pixelAt(0, reborn.x, reborn.y), 15);
    EXPECT_EQ(stars.stars[2].z, z + 25);
    EXPECT_NE(stars.stars[1].z, 405); // replaced in its turn
}

TEST_F(SceneTest, AStarsLifeLastsFromItsBirthDepthTo380) {
    const struct {
        double bornAt;
        int framesDrawn;
    } cases[] = {{-200, 23}, {-899, 51}, {355, 1}, {356, 0}};
    for (const auto& c : cases) {
        stars.stars[150] = {310, 170, c.bornAt};
        int drawn = 0;
        int frame = 0;
        for (;;) {
            ++frame;
            clearPage();
            starFrame();
            if (stars.stars[150].x != 310 || stars.stars[150].y != 170 || stars.stars[150].z <= c.bornAt)
                break;
            const ScreenPoint p = toScreenPoint(projectPoint(stars.stars[150]));
            EXPECT_EQ(pixelAt(0, p.x, p.y), 15);
            ++drawn;
            ASSERT_LT(frame, 100);
        }
        EXPECT_EQ(drawn, c.framesDrawn) << c.bornAt;
        EXPECT_EQ(frame, c.framesDrawn + 1) << c.bornAt;
    }
}

TEST_F(SceneTest, NewStarFieldsComeFromTheSeed) {
    Starfield a{}, b{};
    RandomGenerator ra{}, rb{};
    makeStarfield(a, ra, 1234);
    makeStarfield(b, rb, 1234);
    EXPECT_EQ(ra.state, rb.state);
    seedRandom(random, 1234);
    for (int i = 1; i <= starCount; ++i) {
        EXPECT_EQ(a.stars[i].x, b.stars[i].x);
        EXPECT_EQ(a.stars[i].y, b.stars[i].y);
        EXPECT_EQ(a.stars[i].z, b.stars[i].z);
        // x, then y, then z, star by star.
        EXPECT_EQ(a.stars[i].x, randomInt(random, maxScreenX())) << i;
        EXPECT_EQ(a.stars[i].y, randomInt(random, maxScreenY())) << i;
        EXPECT_EQ(a.stars[i].z, -200 - randomInt(random, 700)) << i;
        EXPECT_GE(a.stars[i].x, 0);
        EXPECT_LE(a.stars[i].x, 638);
        EXPECT_GE(a.stars[i].y, 0);
        EXPECT_LE(a.stars[i].y, 348);
        EXPECT_GE(a.stars[i].z, -899);
        EXPECT_LE(a.stars[i].z, -200);
    }
    // The generator is left where the scattering ended, for the match to go on with.
    EXPECT_EQ(ra.state, random.state);
    makeStarfield(b, rb, 1235);
    int same = 0;
    for (int i = 1; i <= starCount; ++i)
        same += a.stars[i].x == b.stars[i].x && a.stars[i].y == b.stars[i].y ? 1 : 0;
    EXPECT_LT(same, 10);
}

TEST_F(SceneTest, AdvanceMovesEveryStar25AndReplacesNone) {
    for (int i = 1; i <= starCount; ++i)
        stars.stars[i] = {double(i), double(2 * i), 370.0 - i};
    advanceStars(stars);
    for (int i = 1; i <= starCount; ++i) {
        EXPECT_EQ(stars.stars[i].x, i);
        EXPECT_EQ(stars.stars[i].y, 2 * i);
        EXPECT_EQ(stars.stars[i].z, 395.0 - i);
    }
    EXPECT_EQ(countColour(0, 0), allPixels);
}

TEST_F(SceneTest, TheFloorIsDrawnWhicheverWayItFacesButNotAtTheEye) {
    setDrawColor(14);
    drawFloor(floor);
    EXPECT_EQ(pixelAt(0, 150, 275), 1);
    EXPECT_EQ(pixelAt(0, 50, 250), 14);
    EXPECT_EQ(pixelAt(0, 250, 300), 14);
    EXPECT_EQ(countColour(0, 1) + countColour(0, 14), 201 * 51);

    clearPage();
    ArenaFloor reversed{};
    for (int k = 1; k <= 4; ++k)
        reversed.corners[k] = floor.corners[5 - k];
    drawFloor(reversed);
    EXPECT_EQ(countColour(0, 1) + countColour(0, 14), 201 * 51);

    clearPage();
    ArenaFloor atEye = floor;
    atEye.corners[3].z = 500;
    drawFloor(atEye);
    EXPECT_EQ(countColour(0, 0), allPixels);
}

TEST_F(SceneTest, FramesOfAMatchSceneAllocateNothing) {
    setUpMatchScene(r1, r2, floor, camera);
    makeStarfield(stars, random, 0);
    startFreshPicture(pages);
    r1.hitFlash = 2;
    const long before = allocations.load();
    for (int f = 0; f < 60; ++f) {
        orbitScene(r1, r2, floor, camera);
        zoomScene(r1, r2, floor, camera, f % 2 ? 100 : -100, true);
        frame(f == 30 ? "Blue Won" : "");
    }
    EXPECT_EQ(allocations.load(), before);
}

} // namespace
