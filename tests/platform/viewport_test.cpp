#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>

#include "platform/viewport.h"

namespace {

struct Placement {
    int windowW, windowH;
    int x, y, width, height, scaleX, scaleY;
};

TEST(FitViewport, PlacesPictureAtFourByThree)
{
    const Placement cases[] = {
        // Exact 4:3 windows fill completely.
        {1280, 960, 0, 0, 1280, 960, 2, 3},
        {640, 480, 0, 0, 640, 480, 1, 2},
        {2560, 1920, 0, 0, 2560, 1920, 4, 6},
        // Wide windows: bars left and right.
        {1920, 1080, 240, 0, 1440, 1080, 3, 4},
        {1000, 300, 300, 0, 400, 300, 1, 1},
        // Tall windows: bars above and below.
        {640, 1000, 0, 260, 640, 480, 1, 2},
        {800, 2000, 0, 700, 800, 600, 2, 2},
        // Odd sizes: the derived side rounded to the nearest pixel.
        {1001, 751, 0, 0, 1001, 751, 2, 3},   // 1001 x 3 / 4 = 750.75
        {1003, 700, 35, 0, 933, 700, 2, 2},   // 700 x 4 / 3 = 933.33
        {641, 1001, 0, 260, 641, 481, 2, 2},  // 641 x 3 / 4 = 480.75
        {1, 1, 0, 0, 1, 1, 1, 1},
        // Smaller than the screen: no enlargement, plain shrinking.
        {320, 240, 0, 0, 320, 240, 1, 1},
    };
    for (const Placement& c : cases) {
        const Viewport v = fitViewport(c.windowW, c.windowH);
        SCOPED_TRACE(testing::Message() << c.windowW << " x " << c.windowH);
        EXPECT_EQ(v.width, c.width);
        EXPECT_EQ(v.height, c.height);
        EXPECT_EQ(v.x, c.x);
        EXPECT_EQ(v.y, c.y);
        EXPECT_EQ(v.scaleX, c.scaleX);
        EXPECT_EQ(v.scaleY, c.scaleY);
    }
}

// Properties over many sizes: inside the window, centred, 4:3 within rounding, and the
// whole-multiple step the smallest one that reaches the final size.
TEST(FitViewport, PropertiesOverManySizes)
{
    for (int w = 1; w <= 2000; w += 37) {
        for (int h = 1; h <= 2000; h += 41) {
            const Viewport v = fitViewport(w, h);
            SCOPED_TRACE(testing::Message() << w << " x " << h);
            ASSERT_GE(v.x, 0);
            ASSERT_GE(v.y, 0);
            ASSERT_LE(v.x + v.width, w);
            ASSERT_LE(v.y + v.height, h);
            ASSERT_TRUE(v.width == w || v.height == h) << "one side fills the window";
            ASSERT_LE(w - v.width - 2 * v.x, 1) << "centred across";
            ASSERT_LE(h - v.height - 2 * v.y, 1) << "centred down";
            // 4:3 within half a pixel of rounding on the derived side.
            ASSERT_LE(std::abs(v.width * 3 - v.height * 4), 2);
            ASSERT_GE(v.scaleX, 1);
            ASSERT_GE(v.scaleY, 1);
            ASSERT_GE(640 * v.scaleX, v.width);
            ASSERT_GE(350 * v.scaleY, v.height);
            if (v.scaleX > 1) {
                ASSERT_LT(640 * (v.scaleX - 1), v.width);
            }
            if (v.scaleY > 1) {
                ASSERT_LT(350 * (v.scaleY - 1), v.height);
            }
        }
    }
}

TEST(FitViewport, EmptyWindowGivesEmptyPicture)
{
    for (const auto& size : {std::pair{0, 0}, std::pair{0, 480}, std::pair{640, 0}, std::pair{-5, 100}}) {
        const Viewport v = fitViewport(size.first, size.second);
        EXPECT_EQ(v.width, 0);
        EXPECT_EQ(v.height, 0);
        int sx = -1, sy = -1;
        windowToScreen(v, 10, 10, sx, sy);
        EXPECT_EQ(sx, 0);
        EXPECT_EQ(sy, 0);
    }
}

struct Mapping {
    int windowW, windowH;
    int wx, wy;
    int sx, sy;
};

TEST(WindowToScreen, MapsCornersBarsAndInside)
{
    const Mapping cases[] = {
        // Whole window 1280 x 960: two window pixels per screen pixel across.
        {1280, 960, 0, 0, 0, 0},
        {1280, 960, 1, 1, 0, 0},
        {1280, 960, 2, 0, 1, 0},
        {1280, 960, 1279, 959, 639, 349},
        {1280, 960, 640, 480, 320, 175},
        // Beyond the window: clamped.
        {1280, 960, -50, -50, 0, 0},
        {1280, 960, 5000, 5000, 639, 349},
        // 640 x 480: one pixel across, 480/350 down.
        {640, 480, 639, 479, 639, 349},
        {640, 480, 100, 137, 100, 100}, // (137.5 x 350 / 480) = 100.26
        // Wide window 1920 x 1080: picture 1440 x 1080 at x 240; bars clamp to the edges.
        {1920, 1080, 0, 540, 0, 175},
        {1920, 1080, 239, 540, 0, 175},
        {1920, 1080, 240, 0, 0, 0},
        {1920, 1080, 1679, 1079, 639, 349},
        {1920, 1080, 1680, 0, 639, 0},
        {1920, 1080, 1919, 1079, 639, 349},
        // Tall window 640 x 1000: picture 640 x 480 at y 260.
        {640, 1000, 320, 0, 320, 0},
        {640, 1000, 320, 259, 320, 0},
        {640, 1000, 320, 260, 320, 0},
        {640, 1000, 320, 739, 320, 349},
        {640, 1000, 320, 999, 320, 349},
    };
    for (const Mapping& c : cases) {
        const Viewport v = fitViewport(c.windowW, c.windowH);
        int sx = -1, sy = -1;
        windowToScreen(v, c.wx, c.wy, sx, sy);
        EXPECT_EQ(sx, c.sx) << c.windowW << "x" << c.windowH << " at " << c.wx << "," << c.wy;
        EXPECT_EQ(sy, c.sy) << c.windowW << "x" << c.windowH << " at " << c.wx << "," << c.wy;
    }
}

// Every screen pixel is reached from the window and the mapping never runs backwards.
TEST(WindowToScreen, CoversEveryPixelInOrder)
{
    for (const auto& size : {std::pair{1280, 960}, std::pair{1001, 751}, std::pair{640, 480}, std::pair{320, 240}}) {
        const Viewport v = fitViewport(size.first, size.second);
        int lastX = -1, lastY = -1;
        int countX = 0, countY = 0;
        for (int wx = v.x; wx < v.x + v.width; ++wx) {
            int sx = 0, sy = 0;
            windowToScreen(v, wx, v.y, sx, sy);
            ASSERT_GE(sx, lastX);
            if (sx != lastX) {
                ++countX;
            }
            lastX = sx;
        }
        for (int wy = v.y; wy < v.y + v.height; ++wy) {
            int sx = 0, sy = 0;
            windowToScreen(v, v.x, wy, sx, sy);
            ASSERT_GE(sy, lastY);
            if (sy != lastY) {
                ++countY;
            }
            lastY = sy;
        }
        EXPECT_EQ(lastX, 639);
        EXPECT_EQ(lastY, 349);
        if (v.width >= 640) {
            EXPECT_EQ(countX, 640) << size.first << " x " << size.second;
        }
        if (v.height >= 350) {
            EXPECT_EQ(countY, 350) << size.first << " x " << size.second;
        }
    }
}

} // namespace

namespace {

TEST(WholeMultipleViewport, LargestWhole640x480MultipleCentred)
{
    const Placement cases[] = {
        {640, 480, 0, 0, 640, 480, 1, 2},
        {1279, 959, 319, 239, 640, 480, 1, 2},
        {1280, 960, 0, 0, 1280, 960, 2, 3},
        {1920, 1080, 320, 60, 1280, 960, 2, 3},
        {1920, 1440, 0, 0, 1920, 1440, 3, 5},
        {3000, 1000, 860, 20, 1280, 960, 2, 3},
        {700, 2000, 30, 760, 640, 480, 1, 2},
        // Below one whole multiple: placed as the smooth fit does.
        {320, 240, 0, 0, 320, 240, 1, 1},
        {639, 2000, 0, 760, 639, 479, 1, 2},
    };
    for (const Placement& c : cases) {
        const Viewport v = wholeMultipleViewport(c.windowW, c.windowH);
        SCOPED_TRACE(testing::Message() << c.windowW << " x " << c.windowH);
        EXPECT_EQ(v.width, c.width);
        EXPECT_EQ(v.height, c.height);
        EXPECT_EQ(v.x, c.x);
        EXPECT_EQ(v.y, c.y);
        EXPECT_EQ(v.scaleX, c.scaleX);
        EXPECT_EQ(v.scaleY, c.scaleY);
    }
}

} // namespace

// A screen pixel sent to the window and read back is the same pixel, for every column
// and row of pictures at least as large as the screen, smooth or whole-multiple, with
// uneven scales and bars.
TEST(ScreenToWindow, ComesBackToTheSamePixel)
{
    const std::pair<int, int> windows[] = {{640, 480}, {1280, 960}, {1920, 1080}, {1003, 700}, {641, 1001}};
    for (const auto& [w, h] : windows) {
        for (bool whole : {false, true}) {
            const Viewport v = whole ? wholeMultipleViewport(w, h) : fitViewport(w, h);
            SCOPED_TRACE(testing::Message() << w << " x " << h << (whole ? " whole multiple" : " smooth"));
            // The axes map independently: every column along one row, every row down one column.
            for (int i = 0; i < 640; ++i) {
                const int sx = i;
                const int sy = i % 350;
                int wx = 0, wy = 0, bx = 0, by = 0;
                screenToWindow(v, sx, sy, wx, wy);
                windowToScreen(v, wx, wy, bx, by);
                ASSERT_EQ(bx, sx);
                ASSERT_EQ(by, sy);
            }
        }
    }
}
