#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "platform/web/layout.h"

namespace {

struct LayoutCase {
    double stageW, stageH, ratio;
    int rows;
    int backingW, backingH;
    double left, top, width, height;
};

TEST(LayoutCanvas, WholeBlocksShrunkToTheFourByThreePlace)
{
    const LayoutCase cases[] = {
        // A 4:3 stage: the page in blocks of 2 x 3, the text screen's 400 rows in 2 x 3 too.
        {1280, 960, 1, 350, 1280, 1050, 0, 0, 1280, 960},
        {1280, 960, 1, 400, 1280, 1200, 0, 0, 1280, 960},
        // Wide and tall stages: centred, with bars.
        {1920, 1080, 1, 350, 1920, 1400, 240, 0, 1440, 1080},
        {640, 1000, 1, 350, 640, 700, 0, 260, 640, 480},
        // A high-density screen: device pixels decide the blocks, CSS pixels the place.
        {640, 480, 2, 350, 1280, 1050, 0, 0, 640, 480},
        {960, 540, 2, 350, 1920, 1400, 120, 0, 720, 540},
        // Smaller than the picture: plain shrinking.
        {320, 240, 1, 350, 640, 350, 0, 0, 320, 240},
        // Huge stages: the backing store stays within bounds.
        {20000, 15000, 1, 350, 7680, 8050, 0, 0, 20000, 15000},
        // No stage yet: nothing shows, and a bad ratio counts as 1.
        {0, 0, 1, 350, 640, 350, 0, 0, 0, 0},
        {640, 480, 0, 350, 640, 700, 0, 0, 640, 480},
        {640, 480, std::numeric_limits<double>::quiet_NaN(), 350, 640, 700, 0, 0, 640, 480},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stageW << " x " << c.stageH << " @" << c.ratio << ", " << c.rows);
        const CanvasLayout l = layoutCanvas(c.stageW, c.stageH, c.ratio, c.rows);
        EXPECT_EQ(l.backingWidth, c.backingW);
        EXPECT_EQ(l.backingHeight, c.backingH);
        EXPECT_DOUBLE_EQ(l.cssLeft, c.left);
        EXPECT_DOUBLE_EQ(l.cssTop, c.top);
        EXPECT_DOUBLE_EQ(l.cssWidth, c.width);
        EXPECT_DOUBLE_EQ(l.cssHeight, c.height);
    }
}

struct PointCase {
    double x, y;
    int screenX, screenY;
};

TEST(StageToScreen, MapsThePlaceBackToScreenPixels)
{
    // A wide stage at twice the density: the picture is 720 x 540 CSS pixels at x 120.
    const CanvasLayout l = layoutCanvas(960, 540, 2, screenHeight);
    const PointCase cases[] = {
        {120, 0, 0, 0},
        {120 + 720 - 0.25, 540 - 0.25, 639, 349},
        {120 + 360, 270, 320, 175},
        // Outside the picture: the nearest edge.
        {0, 0, 0, 0},
        {959, -40, 639, 0},
        {500, 5000, 338, 349},
        {-1e300, 1e300, 0, 349},
    };
    for (const PointCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        int x = -1;
        int y = -1;
        stageToScreen(l, c.x, c.y, x, y);
        EXPECT_EQ(x, c.screenX);
        EXPECT_EQ(y, c.screenY);
    }
}

TEST(PageToCanvas, PaletteColoursInCanvasByteOrder)
{
    static Page page;
    std::memset(page, 0, sizeof page);
    page[0][0] = 12;         // light red
    page[349][639] = 1;      // blue
    page[10][20] = 0x1E;     // only the low four bits count: yellow
    static uint32_t pixels[screenWidth * screenHeight];
    pageToCanvas(page, pixels);
    const auto bytesAt = [&](int x, int y) {
        uint8_t b[4];
        std::memcpy(b, &pixels[y * screenWidth + x], 4);
        return std::vector<int>{b[0], b[1], b[2], b[3]};
    };
    EXPECT_EQ(bytesAt(0, 0), (std::vector<int>{0xFF, 0x55, 0x55, 0xFF}));
    EXPECT_EQ(bytesAt(639, 349), (std::vector<int>{0x00, 0x00, 0xAA, 0xFF}));
    EXPECT_EQ(bytesAt(20, 10), (std::vector<int>{0xFF, 0xFF, 0x55, 0xFF}));
    EXPECT_EQ(bytesAt(1, 0), (std::vector<int>{0, 0, 0, 0xFF}));

    uint32_t words[2] = {0xFF00AA00u, 0xFFAA5500u};
    argbToCanvas(words, 2);
    EXPECT_EQ(words[0], canvasColour(0xFF00AA00u));
    uint8_t b[4];
    std::memcpy(b, &words[1], 4);
    EXPECT_EQ((std::vector<int>{b[0], b[1], b[2], b[3]}), (std::vector<int>{0xAA, 0x55, 0x00, 0xFF}));
}

} // namespace
