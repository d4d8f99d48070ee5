// Pixel rules of the rasterizer, clipping, text metrics and placement, and pages.

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/graphics.h"
#include "platform/headless/headless.h"
#include "platform/screen.h"

namespace {

using Pixel = std::pair<int, int>; // (x, y)
using PixelSet = std::set<Pixel>;

// Every pixel of a page that is not black.
PixelSet litPixels(int page)
{
    // The set orders itself by x and then y, so two results are equal exactly when the same pixels
    // are lit, whatever order or direction they were drawn in. Colour is dropped: a pixel of
    // colour 2 and one of colour 15 count alike.
    PixelSet lit;
    for (int y = 0; y < screenHeight; ++y) {
        for (int x = 0; x < screenWidth; ++x) {
            if (screen.pages[page][y][x] != 0) {
                lit.insert({x, y});
            }
        }
    }
    return lit;
}

// Matches the exact colour index, so unlike litPixels it can tell an outline from its fill. Asking
// for colour 0 would count the untouched background too.
int countColour(int page, int colour)
{
    int n = 0;
    for (int y = 0; y < screenHeight; ++y) {
        for (int x = 0; x < screenWidth; ++x) {
            n += screen.pages[page][y][x] == colour ? 1 : 0;
        }
    }
    return n;
}

// All four edges are inclusive: one lit pixel at (8, 3) gives {8, 3, 8, 3}, and a width is right -
// left + 1.
struct Box {
    int left, top, right, bottom;
};

Box boundingBox(const PixelSet& lit)
{
    // The start values are inside out, so the first pixel replaces all four. An empty set returns
    // them unchanged, with left INT_MAX and right INT_MIN, which makes the comparisons with real
    // coordinates fail.
    Box box{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (const auto& [x, y] : lit) {
        box.left = std::min(box.left, x);
        box.top = std::min(box.top, y);
        box.right = std::max(box.right, x);
        box.bottom = std::max(box.bottom, y);
    }
    return box;
}

// Both corners belong to the rectangle: (1, 1) to (4, 3) gives 4 x 3 = 12 pixels. The corners must
// come in ascending order, since swapped ones run no loop and give an empty set.
PixelSet rectPixels(int x1, int y1, int x2, int y2)
{
    PixelSet s;
    for (int y = y1; y <= y2; ++y) {
        for (int x = x1; x <= x2; ++x) {
            s.insert({x, y});
        }
    }
    return s;
}

// The first set is taken by value, so the caller's own stays as it was and calls can be nested to
// join three shapes. A pixel in both sets appears once.
PixelSet unite(PixelSet a, const PixelSet& b)
{
    a.insert(b.begin(), b.end());
    return a;
}

// The screen is one global shared by the tests, so its state is put back before each of them.
// Tests that set no colour, size or alignment rely on what openGraphics leaves: page 0, colour 15,
// text size 1, left and top alignment.
class Graphics : public ::testing::Test {
protected:
    void SetUp() override
    {
        headlessReset();
        openGraphics("");
    }
};

// The whole pixel set is compared, so one pixel too many fails a case just as a missing one does.
// The drawing is a callable because it must run after the loop has cleared the page and set the
// colours.
struct ExactCase {
    const char* name;
    std::function<void()> draw;
    PixelSet expected;
};

TEST_F(Graphics, ShapesSetExactlyTheirPixels)
{
    // Halves round towards the larger coordinate. On the shallow line y = x / 2, so x = 1 gives
    // 0.5 and lands on row 1, and x = 3 gives 1.5 and lands on row 2. The falling line rounds the
    // same way: x = 1 gives 1.5, row 2. Drawing from the other end must not change this, hence the
    // reversed cases.
    const PixelSet shallow{{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}};
    const PixelSet steep{{0, 0}, {1, 1}, {1, 2}, {2, 3}, {2, 4}};
    const PixelSet falling{{0, 2}, {1, 2}, {2, 1}, {3, 1}, {4, 0}};
    const PixelSet frame{{1, 1}, {2, 1}, {3, 1}, {4, 1}, {1, 2}, {4, 2}, {1, 3}, {2, 3}, {3, 3}, {4, 3}};
    // With depth 1 the back of the box (1, 1) to (4, 3) is moved by (1, -1), so its right edge is
    // column 5, rows 0 to 2. The top edge is listed without (5, 0), because that corner is already
    // in the side and is drawn even without a top.
    const PixelSet box1Side{{5, 0}, {5, 1}, {5, 2}};
    const PixelSet box1Top{{2, 0}, {3, 0}, {4, 0}};
    const std::vector<ExactCase> cases = {
        {"point line", [] { drawLine(2, 3, 2, 3); }, {{2, 3}}},
        {"shallow line", [] { drawLine(0, 0, 4, 2); }, shallow},
        {"shallow line reversed", [] { drawLine(4, 2, 0, 0); }, shallow},
        {"steep line", [] { drawLine(0, 0, 2, 4); }, steep},
        {"steep line reversed", [] { drawLine(2, 4, 0, 0); }, steep},
        {"falling line", [] { drawLine(0, 2, 4, 0); }, falling},
        {"falling line reversed", [] { drawLine(4, 0, 0, 2); }, falling},
        {"vertical line", [] { drawLine(5, 4, 5, 1); }, {{5, 1}, {5, 2}, {5, 3}, {5, 4}}},
        {"rectangle", [] { drawRectangle(1, 1, 4, 3); }, frame},
        {"rectangle swapped corners", [] { drawRectangle(4, 3, 1, 1); }, frame},
        {"bar", [] { fillBar(1, 1, 3, 3); }, rectPixels(1, 1, 3, 3)},
        {"bar swapped corners", [] { fillBar(3, 1, 1, 3); }, rectPixels(1, 1, 3, 3)},
        {"bar one pixel", [] { fillBar(7, 7, 7, 7); }, {{7, 7}}},
        {"box depth 0", [] { drawBox3D(1, 1, 4, 3, 0, true); }, rectPixels(1, 1, 4, 3)},
        {"box depth 1 with top", [] { drawBox3D(4, 3, 1, 1, 1, true); },
         unite(unite(rectPixels(1, 1, 4, 3), box1Side), box1Top)},
        {"box depth 1 without top", [] { drawBox3D(1, 3, 4, 1, 1, false); }, unite(rectPixels(1, 1, 4, 3), box1Side)},
        {"polygon all points equal", [] {
             const ScreenPoint p[4] = {{5, 5}, {5, 5}, {5, 5}, {5, 5}};
             fillPolygon(p);
         }, {{5, 5}}},
        {"polygon collinear", [] {
             const ScreenPoint p[4] = {{0, 0}, {3, 0}, {6, 0}, {1, 0}};
             fillPolygon(p);
         }, rectPixels(0, 0, 6, 0)},
        {"polygon square", [] {
             const ScreenPoint p[4] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
             fillPolygon(p);
         }, rectPixels(0, 0, 4, 4)},
    };
    for (const ExactCase& c : cases) {
        SCOPED_TRACE(c.name);
        clearPage();
        // Outline and fill get different colours, neither of them black, so litPixels sees edge
        // and interior alike and a hole between them would show.
        setDrawColor(15);
        setSolidFill(2);
        c.draw();
        EXPECT_EQ(litPixels(0), c.expected);
    }
}

TEST_F(Graphics, OutlinesTakeTheDrawingColourAndFillsTheFillColour)
{
    setDrawColor(14);
    setSolidFill(2);
    // Corners are inclusive, so 0 to 9 both ways is 10 x 10 = 100 pixels, all of them in the fill
    // colour.
    fillBar(0, 0, 9, 9);
    EXPECT_EQ(countColour(0, 2), 100) << "a bar has no outline";

    clearPage();
    drawBox3D(0, 0, 5, 4, 0, true);
    EXPECT_EQ(countColour(0, 2), 4 * 3);      // interior 1..4 x 1..3
    EXPECT_EQ(countColour(0, 14), 30 - 12);   // the 6 x 5 front's edge

    clearPage();
    // The square spans 5 x 5 = 25 pixels: an edge of 16 and an interior of 3 x 3 = 9. The outline
    // replaces the fill where both fall on the same pixel.
    const ScreenPoint square[4] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    fillPolygon(square);
    EXPECT_EQ(countColour(0, 2), 9);  // centres inside, not covered by the outline
    EXPECT_EQ(countColour(0, 14), 16);
}

TEST_F(Graphics, PolygonFillCoversPixelCentresInside)
{
    setDrawColor(15);
    setSolidFill(3);
    // Right triangle (0,0) (6,0) (0,6): points with x + y < 6 are filled (the hypotenuse is a right edge).
    const ScreenPoint triangle[4] = {{0, 0}, {6, 0}, {0, 6}, {0, 6}};
    // The fourth corner repeats the third, which turns the four-point shape into a triangle with
    // one edge of zero length; that edge must not disturb the fill.
    fillPolygon(triangle);
    EXPECT_EQ(screen.pages[0][1][1], 3);
    EXPECT_EQ(screen.pages[0][2][2], 3);
    EXPECT_EQ(screen.pages[0][4][1], 3);
    EXPECT_EQ(screen.pages[0][3][3], 15); // on the hypotenuse: outline
    EXPECT_EQ(screen.pages[0][4][4], 0);
    EXPECT_EQ(screen.pages[0][5][5], 0);
    // Counts fill and outline together in an 8 x 8 window, enough for a shape that ends at
    // coordinate 6. Row y has 6 - y filled points, so the rows add up to 6 + 5 + 4 + 3 + 2 + 1 =
    // 21.
    int filled = 0;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            filled += screen.pages[0][y][x] != 0 ? 1 : 0;
        }
    }
    // 21 filled points (x + y <= 5) and the 7 hypotenuse pixels; the legs lie on filled points.
    EXPECT_EQ(filled, 21 + 7);
}

TEST_F(Graphics, ConcaveAndCrossedPolygonsFillByEvenOdd)
{
    // The outline is still drawn, in black over the fill, so the points sampled below are kept
    // away from the edges.
    setDrawColor(0); // outline invisible: only the fill shows
    setSolidFill(5);
    // A bow tie: two triangles meeting at (10, 10).
    const ScreenPoint bowTie[4] = {{0, 0}, {20, 20}, {20, 0}, {0, 20}};
    // Even-odd pairs the crossings of a row from left to right. Row 2 meets the edges at x = 0, 2,
    // 18 and 20, so 0 to 2 and 18 to 20 are inside and x = 10 is not. Row 10 meets them at 0, 10,
    // 10 and 20, which puts x = 2 and x = 18 inside.
    fillPolygon(bowTie);
    EXPECT_EQ(screen.pages[0][10][2], 5);  // left triangle
    EXPECT_EQ(screen.pages[0][10][18], 5); // right triangle
    EXPECT_EQ(screen.pages[0][2][10], 0);  // above the crossing
    EXPECT_EQ(screen.pages[0][18][10], 0); // below the crossing
    // A dart: concave at (10, 10).
    clearPage();
    const ScreenPoint dart[4] = {{0, 0}, {10, 10}, {20, 0}, {10, 20}};
    // Row 5 crosses the edges at 2.5, 5, 15 and 17.5, so x = 10 lies in the notch between the
    // second and third. Row 15 crosses at 7.5 and 12.5 alone, so x = 10 is inside.
    fillPolygon(dart);
    EXPECT_EQ(screen.pages[0][15][10], 5);
    EXPECT_EQ(screen.pages[0][5][10], 0);
}

TEST_F(Graphics, ThreeDBoxOfDepthFiveRecedesRightAndUp)
{
    setDrawColor(15);
    setSolidFill(1);
    // The corners are given bottom right first; the box must sort them before it applies the
    // depth, or the back would start from the wrong corner.
    drawBox3D(20, 20, 10, 10, 5, true);
    // The back face is the front moved by (5, -5): its top and right edges are drawn.
    for (int x = 15; x <= 25; ++x) {
        EXPECT_EQ(screen.pages[0][5][x], 15) << x;
    }
    for (int y = 5; y <= 15; ++y) {
        EXPECT_EQ(screen.pages[0][y][25], 15) << y;
    }
    // Corners joined by the receding edges.
    EXPECT_EQ(screen.pages[0][7][13], 15);  // from (10,10) to (15,5)
    // Receding edges run one pixel right for each pixel up: three steps from (20, 10) reach (23,
    // 7), and three from (20, 20) reach (23, 17).
    EXPECT_EQ(screen.pages[0][7][23], 15);  // from (20,10) to (25,5)
    EXPECT_EQ(screen.pages[0][17][23], 15); // from (20,20) to (25,15)
    // Side and top faces are outlines only.
    EXPECT_EQ(screen.pages[0][7][18], 0);
    EXPECT_EQ(screen.pages[0][14][23], 0);
    // Nothing beyond the back.
    EXPECT_EQ(boundingBox(litPixels(0)).right, 25);
    EXPECT_EQ(boundingBox(litPixels(0)).top, 5);
    // The front is 11 x 11 pixels and its outline takes the border, which leaves 9 x 9 in the fill
    // colour. A filled side or top face would raise the count.
    EXPECT_EQ(countColour(0, 1), 9 * 9);

    // A depth-0 face drawn at the moved position covers all of the back's edges.
    setDrawColor(7);
    // Fill 8 and outline 7 differ from the first box's colours, so a leftover pixel of the old
    // back edge would still read 15.
    setSolidFill(8);
    drawBox3D(15, 5, 25, 15, 0, true);
    for (int x = 15; x <= 25; ++x) {
        EXPECT_EQ(screen.pages[0][5][x], 7) << x;
    }
}

// These shapes can cover the whole screen, so a case gives the number of lit pixels instead of
// listing them.
struct ClipCase {
    const char* name;
    std::function<void()> draw;
    int expectedLit;
};

TEST_F(Graphics, DrawingIsClippedToTheScreenAtAnyCoordinates)
{
    // The counts follow from 640 x 350. A diagonal with x = y is on screen for rows 0 to 349, so
    // 350 pixels. For the box past the right edge, the front shows columns 630 to 639 on 21 rows,
    // 210 pixels; the back's top edge on row 95 adds columns 635 to 639, which is 5; the receding
    // edge from (630, 100) adds the 4 pixels between them. INT_MIN to INT_MAX is a distance that
    // does not fit in an int.
    const std::vector<ClipCase> cases = {
        {"diagonal across 16-bit range", [] { drawLine(-32768, -32768, 32767, 32767); }, 350},
        {"diagonal reversed", [] { drawLine(32767, 32767, -32768, -32768); }, 350},
        {"row across 16-bit range", [] { drawLine(-32768, 100, 32767, 100); }, 640},
        {"column across 16-bit range", [] { drawLine(100, 32767, 100, -32768); }, 350},
        {"line wholly above", [] { drawLine(-32768, -32768, 32767, -32768); }, 0},
        {"line passing by a corner", [] { drawLine(-100, 50, 50, -100); }, 0},
        {"line with int extremes", [] { drawLine(INT_MIN, 5, INT_MAX, 5); }, 640},
        {"steep line with int extremes", [] { drawLine(7, INT_MIN, 7, INT_MAX); }, 350},
        {"rectangle larger than the screen", [] { drawRectangle(-32768, -32768, 32767, 32767); }, 0},
        {"rectangle edge on screen", [] { drawRectangle(-10, 10, 32767, 20); }, 640 * 2},
        {"bar covering everything", [] { fillBar(32767, 32767, -32768, -32768); }, 640 * 350},
        {"bar off screen", [] { fillBar(640, 0, 700, 349); }, 0},
        {"box at the extremes", [] { drawBox3D(-32768, -32768, 32767, 32767, 5, true); }, 640 * 350},
        {"box past the right edge", [] { drawBox3D(630, 100, 650, 120, 5, true); }, 10 * 21 + 5 + 4},
        {"polygon covering everything", [] {
             // The sides are 65535 long, more than a signed 16-bit difference can hold, so edge
             // arithmetic has to be done in a wider type.
             const ScreenPoint p[4] = {{-32768, -32768}, {32767, -32768}, {32767, 32767}, {-32768, 32767}};
             fillPolygon(p);
         }, 640 * 350},
        {"polygon far off screen", [] {
             const ScreenPoint p[4] = {{30000, 30000}, {32767, 30000}, {32767, 32767}, {30000, 32767}};
             fillPolygon(p);
         }, 0},
        {"polygon far off screen to the left", [] {
             const ScreenPoint p[4] = {{-32768, -32768}, {-30000, -32768}, {-30000, 32767}, {-32768, 32767}};
             fillPolygon(p);
         }, 0},
        {"polygon degenerate at the extremes", [] {
             // Two pairs of equal corners enclose no area, so what remains is the outline, the
             // same 350-pixel diagonal as in the line cases.
             const ScreenPoint p[4] = {{-32768, -32768}, {-32768, -32768}, {32767, 32767}, {32767, 32767}};
             fillPolygon(p);
         }, 350},
        {"pixel off screen", [] { plotPixel(640, 0, 15); plotPixel(0, 350, 15); plotPixel(-1, -1, 15); }, 0},
        {"pixel at the last corner", [] { plotPixel(639, 349, 15); }, 1},
    };
    for (const ClipCase& c : cases) {
        SCOPED_TRACE(c.name);
        clearPage();
        setDrawColor(15);
        setSolidFill(4);
        c.draw();
        EXPECT_EQ(static_cast<int>(litPixels(0).size()), c.expectedLit);
    }
}

TEST_F(Graphics, ShapesAtExtremeCoordinatesNeverTouchOtherPages)
{
    // Pages lie next to each other in memory, so a write past a page's edge would land in
    // its neighbour: draw wildly on page 1 and check pages 0 and 2 stay black.
    const int extremes[] = {-32768, -32767, -1000, -1, 0, 1, 319, 638, 639, 640, 348, 349, 350, 1000, 32766, 32767};
    // A fixed seed makes the sequence the same on each run, so a failure can be repeated.
    uint32_t state = 12345;
    auto pick = [&]() {
        // Unsigned arithmetic wraps at 32 bits by definition, which this kind of generator needs.
        // Its lowest bits repeat after short periods, so the next line drops eight of them.
        state = state * 1664525u + 1013904223u;
        const uint32_t r = state >> 8;
        // One bit chooses between the table and a plain value from -380 to 1019, on or near the
        // screen. The 16 must stay equal to the number of entries in extremes.
        return (r & 1u) ? extremes[(r >> 1) % 16] : static_cast<int>((r >> 1) % 1400) - 380;
    };
    const int textSizes[] = {1, 2, 3, 100};
    drawOnPage(1);
    for (int i = 0; i < 3000; ++i) {
        // Outline and fill colours run from 1 to 15 and leave out black, because a stray black
        // pixel on pages 0 or 2 could not be seen.
        setDrawColor(1 + i % 15);
        setSolidFill(1 + (i / 15) % 15);
        const int a = pick(), b = pick(), c = pick(), d = pick();
        switch (i % 6) {
        case 0: drawLine(a, b, c, d); break;
        case 1: drawRectangle(a, b, c, d); break;
        case 2: fillBar(a, b, c, d); break;
        case 3: drawBox3D(a, b, c, d, i % 7, (i & 8) != 0); break;
        case 4: {
            // The casts lose nothing: pick returns values from -32768 to 32767, which is the range
            // of int16_t.
            const ScreenPoint p[4] = {{static_cast<int16_t>(a), static_cast<int16_t>(b)},
                                      {static_cast<int16_t>(c), static_cast<int16_t>(d)},
                                      {static_cast<int16_t>(pick()), static_cast<int16_t>(pick())},
                                      {static_cast<int16_t>(pick()), static_cast<int16_t>(pick())}};
            fillPolygon(p);
            break;
        }
        default:
            setTextSize(textSizes[i % 4]);
            setTextAlignment(i % 2, i % 3);
            drawText(a, b, "Wide text W");
            plotPixel(c, d, 15);
            break;
        }
    }
    EXPECT_TRUE(litPixels(0).empty());
    EXPECT_TRUE(litPixels(2).empty());
    // Guards the two checks above, which would also pass if nothing had been drawn at all.
    EXPECT_FALSE(litPixels(1).empty());
}

TEST_F(Graphics, ClippedLineKeepsThePixelsOfTheWholeLine)
{
    // The on-screen part of a long line equals the same part of a short one with the same slope.
    drawLine(-600, -300, 1200, 600);
    // Both lines have slope 1/2 and pass through (0, 0) and (600, 300). If clipping moved the
    // start point without carrying the rounding along, pixels of this part would shift by a row.
    const PixelSet clipped = litPixels(0);
    clearPage();
    drawLine(0, 0, 600, 300);
    PixelSet whole = litPixels(0);
    // The long line continues past (600, 300) to the screen edge.
    for (const Pixel& p : clipped) {
        // The short line ends at x = 600, so pixels beyond that have nothing to be compared with.
        // The check runs one way, from clipped to whole; the counts of both end points below show
        // that the shared part was really drawn.
        if (p.first <= 600) {
            EXPECT_TRUE(whole.count(p)) << p.first << "," << p.second;
        }
    }
    EXPECT_TRUE(clipped.count({0, 0}));
    EXPECT_TRUE(clipped.count({600, 300}));
    // At x = 639 the exact height is 319.5, so the test accepts either neighbouring row.
    EXPECT_TRUE(clipped.count({639, 320}) || clipped.count({639, 319}));
}

TEST_F(Graphics, ColoursUseTheirLowFourBits)
{
    // 20 is 16 + 4, so its low four bits give 4; 31 gives 15, and -1, with all bits set, gives 15
    // too.
    setDrawColor(20);
    EXPECT_EQ(getDrawColor(), 4);
    plotPixel(3, 3, 31);
    EXPECT_EQ(screen.pages[0][3][3], 15);
    setSolidFill(-1);
    fillBar(0, 0, 0, 0);
    EXPECT_EQ(screen.pages[0][0][0], 15);
}

TEST_F(Graphics, OpenGraphicsGivesTheStartState)
{
    // Everything checked below is first moved away from its start value, including pixels on two
    // pages, so a reopening that forgot one item would be noticed.
    drawOnPage(1);
    plotPixel(1, 1, 9);
    drawOnPage(2);
    plotPixel(1, 1, 9);
    showPage(2);
    setDrawColor(3);
    setSolidFill(4);
    setTextSize(3);
    setTextAlignment(1, 0);
    closeGraphics();
    EXPECT_FALSE(screen.graphicsMode);

    openGraphics("/nowhere");
    EXPECT_TRUE(screen.graphicsMode);
    EXPECT_EQ(screen.activePage, 0);
    EXPECT_EQ(screen.visiblePage, 0);
    EXPECT_EQ(getDrawColor(), 15);
    EXPECT_EQ(screen.fillColour, 15);
    EXPECT_EQ(screen.textSize, 1);
    EXPECT_EQ(screen.alignH, 0);
    EXPECT_EQ(screen.alignV, 2);
    for (int page = 0; page < pageCount; ++page) {
        EXPECT_TRUE(litPixels(page).empty()) << page;
    }
    // These are the last valid coordinates, one less than the 640 x 350 size.
    EXPECT_EQ(maxScreenX(), 639);
    EXPECT_EQ(maxScreenY(), 349);
}

TEST_F(Graphics, DrawingGoesToTheActivePageOnly)
{
    for (int page = 0; page < pageCount; ++page) {
        drawOnPage(page);
        // A page gets its own colour and its own row, so a line that landed on the wrong page
        // would upset both the pixel set and the colour count.
        setDrawColor(page + 1);
        drawLine(0, page, 9, page);
    }
    for (int page = 0; page < pageCount; ++page) {
        EXPECT_EQ(litPixels(page), rectPixels(0, page, 9, page)) << page;
        EXPECT_EQ(countColour(page, page + 1), 10) << page;
    }
    drawOnPage(2);
    clearPage();
    EXPECT_TRUE(litPixels(2).empty());
    EXPECT_FALSE(litPixels(1).empty());

    // The count is compared with its value here, so the test does not depend on what opening the
    // screen added to it.
    const uint32_t shows = screen.showCount;
    showPage(2);
    EXPECT_EQ(screen.visiblePage, 2);
    EXPECT_EQ(screen.activePage, 2);
    // Showing a page must leave the drawing page alone: page 1 becomes visible while page 2 stays
    // active, as the last check confirms.
    showPage(1);
    EXPECT_EQ(screen.visiblePage, 1);
    EXPECT_EQ(screen.showCount, shows + 2);
    // Pages outside 0..2 are ignored.
    showPage(3);
    drawOnPage(-1);
    EXPECT_EQ(screen.visiblePage, 1);
    EXPECT_EQ(screen.activePage, 2);
}

TEST_F(Graphics, PageVersionChangesOnlyWhenPixelsChange)
{
    // The version counts changes, not pixels: the 4 x 4 bar below stores 16 pixels and adds one.
    // Pages count separately, and page 1 is expected to stand at 0 after the fixture's reset.
    const uint32_t start = screen.pageVersion[0];
    plotPixel(5, 5, 7);
    EXPECT_EQ(screen.pageVersion[0], start + 1);
    plotPixel(5, 5, 7); // same colour again
    drawLine(-50, -50, -10, -10); // off screen
    EXPECT_EQ(screen.pageVersion[0], start + 1);
    drawOnPage(1);
    fillBar(0, 0, 3, 3);
    EXPECT_EQ(screen.pageVersion[0], start + 1);
    EXPECT_EQ(screen.pageVersion[1], 1u);
    drawOnPage(0);
    clearPage();
    EXPECT_EQ(screen.pageVersion[0], start + 2);
    clearPage(); // already black
    EXPECT_EQ(screen.pageVersion[0], start + 2);
}

// Every pixel that is not black lies in a block the page marks as drawn.
void expectLitPixelsInDrawnBlocks(int page, const std::string& what)
{
    // Checks one direction: a marked block may be all black, but a lit pixel in an unmarked one
    // would be left behind by a clear that goes by the marks.
    for (int y = 0; y < screenHeight; ++y) {
        for (int x = 0; x < screenWidth; ++x) {
            if (screen.pages[page][y][x] != 0) {
                // A row has one mask with a bit per block of drawnBlockWidth pixels. A row of 640
                // may hold at most 32 blocks, or the shift would go past a 32-bit mask. ASSERT
                // leaves just this helper, so the calling test goes on.
                ASSERT_NE(screen.drawnBlocks[page][y] & (1u << (x / drawnBlockWidth)), 0u)
                    << what << ": pixel (" << x << ", " << y << ")";
            }
        }
    }
}

TEST_F(Graphics, ClearPageClearsWhateverDrawingAndDirectWritesReached)
{
    // Each way pixels are stored, on page 1, some across block edges or clipped.
    const ScreenPoint convex[4] = {{50, 20}, {300, 60}, {260, 200}, {40, 150}};
    const ScreenPoint crossed[4] = {{100, 100}, {500, 300}, {500, 100}, {100, 300}};
    const ScreenPoint clipped[4] = {{-900, -50}, {700, 10}, {800, 500}, {-30, 380}};
    const struct {
        const char* name;
        std::function<void()> draw;
    } cases[] = {
        {"pixels", [] { plotPixel(0, 0, 3); plotPixel(639, 349, 4); plotPixel(64, 7, 5); plotPixel(63, 8, 6); }},
        {"lines on screen", [] {
             drawLine(10, 300, 630, 310); drawLine(630, 5, 20, 340); drawLine(127, 0, 128, 349);
             drawLine(5, 100, 600, 100); drawLine(400, 20, 400, 330);
         }},
        {"lines from far off", [] { drawLine(-5000, -3000, 7000, 2000); drawLine(700, -10, -10, 400); }},
        {"polygons", [&] { fillPolygon(convex); fillPolygon(crossed); fillPolygon(clipped); }},
        {"bars and boxes", [] { fillBar(60, 60, 70, 300); drawBox3D(500, 200, 639, 340, 5, true); drawRectangle(-5, 3, 130, 90); }},
        {"text", [] {
             drawText(60, 170, "Press 'h' for help"); drawText(635, 30, "clipped"); drawText(-3, 320, "left");
             // The size goes back to 1 because the table is drawn a second time further down,
             // where the texts must come out the same.
             setTextSize(3); drawText(100, 250, "Big"); setTextSize(1);
         }},
    };
    drawOnPage(1);
    for (const auto& c : cases) {
        c.draw();
        expectLitPixelsInDrawnBlocks(1, c.name);
        // Taken after the drawing, so the next checks measure the clear alone: one step however
        // many blocks it blackens, and none for a page already black.
        const uint32_t before = screen.pageVersion[1];
        clearPage();
        EXPECT_TRUE(litPixels(1).empty()) << c.name;
        EXPECT_EQ(screen.pageVersion[1], before + 1) << c.name;
        clearPage(); // black already
        EXPECT_EQ(screen.pageVersion[1], before + 1) << c.name;
    }
    // All of them on one page, then pixels written directly and told.
    for (const auto& c : cases) {
        c.draw();
    }
    // Direct writes bypass the drawing functions and leave no marks, so markPageWritten has to
    // follow them before the page is cleared. The two pixels sit in opposite corners, to show that
    // the marking covers the whole page.
    screen.pages[1][349][0] = 9;
    screen.pages[1][0][639] = 9;
    markPageWritten(1);
    clearPage();
    EXPECT_TRUE(litPixels(1).empty());
}

// Fills a page with a pattern of all 16 colours, marked as written.
void fillWithPattern(int page, unsigned seed)
{
    // 7 shares no factor with 16, so any 16 neighbours in a row take all 16 colours. With seed 3,
    // (0, 0) gets 3, (1, 0) gets 10 and (0, 1) gets 0.
    for (int y = 0; y < screenHeight; ++y) {
        for (int x = 0; x < screenWidth; ++x) {
            screen.pages[page][y][x] = static_cast<uint8_t>((x * 7 + y * 13 + seed) % 16);
        }
    }
    markPageWritten(page);
}

bool samePages(int a, int b)
{
    // Compares colours, not just lit against black, so a stamp of the right shape in the wrong
    // colour fails.
    return std::memcmp(screen.pages[a], screen.pages[b], sizeof(Page)) == 0;
}

TEST_F(Graphics, AStampSetsWhatItsDrawingSetOnAnyPage)
{
    // Drawing in rows 18..45: text at two sizes, boxes, a bar, lines, a polygon, clipped at the
    // sides; none of it reads the page.
    const std::function<void()> draws[] = {
        [] {
            // With bottom alignment y is the text's last row: size 1 at y = 25 covers rows 18 to
            // 25, the top of the band. The setting stays in force for the next drawing, which
            // relies on it: top-aligned text at y = 45 would leave the band.
            setTextAlignment(0, 0);
            setDrawColor(1);
            drawText(79, 25, "Blue");
            setDrawColor(15);
            setSolidFill(0);
            drawBox3D(79, 30, 279, 40, 5, true);
            setSolidFill(14);
            drawBox3D(79, 30, 150, 40, 5, true);
        },
        [] {
            setTextSize(2);
            setDrawColor(12);
            // Nine characters are 72 pixels wide even at size 1, and 40 remain right of x = 600,
            // so this text is clipped at the screen's edge.
            drawText(600, 45, "Wide name");
            setTextSize(1);
        },
        [] {
            setDrawColor(9);
            drawLine(-40, 20, 700, 44);
            setSolidFill(3);
            fillBar(630, 18, 700, 30);
            const ScreenPoint quad[4] = {{5, 19}, {60, 22}, {40, 44}, {-10, 40}};
            setSolidFill(6);
            fillPolygon(quad);
        },
    };
    for (size_t i = 0; i < std::size(draws); ++i) {
        // Page 0: drawn directly on a pattern. Page 1: the same pattern, drawn while recorded.
        fillWithPattern(0, 3);
        drawOnPage(0);
        draws[i]();
        fillWithPattern(1, 3);
        drawOnPage(1);
        const uint32_t version = screen.pageVersion[1];
        // Being static, the stamp is reused from round to round, so beginStamp must discard what
        // the round before recorded.
        static PictureStamp stamp;
        beginStamp(stamp, 18, 45);
        draws[i]();
        ASSERT_TRUE(endStamp(stamp)) << i;
        EXPECT_GT(stamp.runCount, 0) << i;
        // Recording leaves the page as it was; stamping draws the picture, as one change.
        fillWithPattern(2, 3);
        EXPECT_TRUE(samePages(1, 2)) << i;
        EXPECT_EQ(screen.pageVersion[1], version) << i;
        // The stamp goes onto the restored pattern, so page 1 must now match page 0, where the
        // same calls drew directly.
        drawStamp(stamp);
        EXPECT_TRUE(samePages(0, 1)) << i;
        EXPECT_EQ(screen.pageVersion[1], version + 1) << i;
        // On another page, and on black: the same as drawing there.
        fillWithPattern(0, 11);
        drawOnPage(0);
        // Seed 11 changes each background colour by 8. On the first pattern some pixels already
        // had the colour being drawn; a stamp that had kept just the pixels that changed would
        // leave holes here.
        draws[i]();
        fillWithPattern(1, 11);
        drawOnPage(1);
        drawStamp(stamp);
        EXPECT_TRUE(samePages(0, 1)) << i;
        // What a stamp set is cleared like drawing: every block it reached.
        clearPage();
        clearPage();
        // On a black page the marks come from drawStamp itself, so a block it failed to mark would
        // survive the next clear.
        drawStamp(stamp);
        clearPage();
        EXPECT_TRUE(litPixels(1).empty()) << i;
    }
}

TEST_F(Graphics, AStampIsNotKeptWhenItsDrawingLeavesTheBandOrMakesTooManyRuns)
{
    static PictureStamp stamp;
    beginStamp(stamp, 18, 40);
    setDrawColor(4);
    // The line covers rows 30 to 41 and the band ends at 40, so a single pixel, (10, 41), falls
    // outside and spoils the recording.
    drawLine(10, 30, 10, 41);
    EXPECT_FALSE(endStamp(stamp));
    EXPECT_EQ(stamp.runCount, -1);
    // The drawing outside the band stays; the band is as it was.
    EXPECT_EQ(litPixels(0), (PixelSet{{10, 41}}));
    // A stamp with runCount -1 must draw nothing, so a caller that misses endStamp's result still
    // leaves the page unchanged.
    drawStamp(stamp);
    EXPECT_EQ(litPixels(0), (PixelSet{{10, 41}}));

    clearPage();
    beginStamp(stamp, 100, 101);
    // Single pixels three apart on two rows: 2 x 214 runs.
    for (int y = 100; y <= 101; ++y) {
        for (int x = 0; x < screenWidth; x += 3) {
            plotPixel(x, y, 5);
        }
    }
    EXPECT_TRUE(endStamp(stamp));
    // x = 0, 3, ... 639 makes 214 separate pixels in a row, so 428 runs must be kept. With the
    // 1280 refused below, the limit lies somewhere from 428 to 1279.
    EXPECT_EQ(stamp.runCount, 2 * 214);
    // Every other pixel on four rows: 1280 runs, more than a stamp keeps.
    beginStamp(stamp, 100, 103);
    for (int y = 100; y <= 103; ++y) {
        for (int x = 0; x < screenWidth; x += 2) {
            plotPixel(x, y, 5);
        }
    }
    EXPECT_FALSE(endStamp(stamp));
    // Both recordings put their band back, the refused one included, so the page is still black.
    EXPECT_TRUE(litPixels(0).empty());
}

TEST_F(Graphics, PageHashFollowsContent)
{
    const uint64_t black = pageHash(0);
    EXPECT_EQ(black, pageHash(1));
    plotPixel(100, 100, 1);
    EXPECT_NE(pageHash(0), black);
    // Setting the pixel back restores the hash although the page version has moved on: the hash
    // depends on the pixels alone.
    plotPixel(100, 100, 0);
    EXPECT_EQ(pageHash(0), black);
    // FNV-1a 64 of an all-zero page, computed independently of pageHash.
    uint64_t h = 14695981039346656037ull;
    // FNV-1a combines a byte by XOR and then multiplies. XOR with 0 changes nothing, so a black
    // page leaves one multiplication per pixel, wrapping at 64 bits.
    for (int i = 0; i < screenWidth * screenHeight; ++i) {
        h *= 1099511628211ull;
    }
    EXPECT_EQ(black, h);
}

// ---- text ----

TEST_F(Graphics, TextMetricsReportTheAskedSize)
{
    struct Metric {
        int size;
        const char* text;
        int width;
        int height;
    };
    // Width is 8 x characters x size: "Press space" has 11 characters, so 8 x 11 x 2 = 176. Height
    // is 8 x size whatever the text, even an empty one.
    const Metric metrics[] = {
        {1, "", 0, 8}, {1, "Quit", 32, 8}, {2, "Press space", 176, 16}, {3, "ab", 48, 24}, {100, "Robot Won", 7200, 800},
        {0, "ab", 16, 8}, {-4, "ab", 16, 8}, {5000, "a", 8000, 8000}, // sizes are taken into 1..1000
    };
    for (const Metric& m : metrics) {
        setTextSize(m.size);
        EXPECT_EQ(textPixelWidth(m.text), m.width) << m.text;
        EXPECT_EQ(textPixelHeight(m.text), m.height) << m.text;
    }
    setTextSize(1000);
    // 300000 characters x 8 x 1000 is 2.4 thousand million, above INT_MAX, so the width must stop
    // there instead of wrapping to a negative number.
    EXPECT_EQ(textPixelWidth(std::string(300000, 'a')), INT_MAX) << "no overflow for any length";
}

TEST_F(Graphics, EveryPrintableCharacterHasItsOwnGlyphInsideItsCell)
{
    std::set<std::vector<uint8_t>> seen;
    // 33 to 126 is printable ASCII without the space, which has no dots and is checked among the
    // blank characters below.
    for (int c = 33; c <= 126; ++c) {
        const std::vector<uint8_t> rows(font8x8[c], font8x8[c] + 8);
        bool any = false;
        for (uint8_t r : rows) {
            any = any || r != 0;
            if (c != '_') { // the underscore runs on into the next one
                // The highest bit is the leftmost column, so bit 0 is column 7. Keeping it empty
                // separates neighbouring letters without extra spacing.
                EXPECT_EQ(r & 1u, 0u) << "column 7 is spacing, char " << c;
            }
        }
        EXPECT_TRUE(any) << "char " << c;
        EXPECT_TRUE(seen.insert(rows).second) << "char " << c << " repeats another glyph";
    }
    for (int c : {0, 9, 31, 32, 127, 128, 255}) {
        for (int r = 0; r < 8; ++r) {
            EXPECT_EQ(font8x8[c][r], 0) << c;
        }
    }
}

TEST_F(Graphics, TextDotsAreMagnifiedGlyphDots)
{
    setDrawColor(9);
    setTextSize(3);
    drawText(30, 40, "A");
    for (int row = 0; row < 8; ++row) {
        for (int col = 0; col < 8; ++col) {
            const bool dot = (font8x8[int{'A'}][row] & (0x80u >> col)) != 0;
            // Nine steps cover the 3 x 3 square of one magnified dot: k / 3 is the row and k % 3
            // the column, so k = 5 is row 1, column 2.
            for (int k = 0; k < 9; ++k) {
                EXPECT_EQ(screen.pages[0][40 + 3 * row + k / 3][30 + 3 * col + k % 3], dot ? 9 : 0);
            }
        }
    }
    // Characters without a glyph draw nothing and still take their cell.
    clearPage();
    setTextSize(1);
    drawText(0, 0, std::string("\x01") + "H");
    EXPECT_EQ(boundingBox(litPixels(0)).left, 8);
}

TEST_F(Graphics, TextAlignmentPlacesTheTextBox)
{
    struct Placement {
        int h, v;
        int left, top; // of the 8 x 8 cell of "H" drawn at (100, 100)
    };
    // Centring moves the 8-pixel cell by 4, from 100 to 96. Bottom alignment makes row 100 the
    // cell's last, so it starts at 100 - 7 = 93.
    const Placement placements[] = {
        {0, 2, 100, 100}, {0, 1, 100, 96}, {0, 0, 100, 93}, {1, 2, 96, 100}, {1, 1, 96, 96}, {1, 0, 96, 93},
    };
    // 'H' fills columns 0..6 and rows 0..6 of its cell.
    for (const Placement& p : placements) {
        clearPage();
        setTextAlignment(p.h, p.v);
        drawText(100, 100, "H");
        const Box box = boundingBox(litPixels(0));
        EXPECT_EQ(box.left, p.left) << p.h << "," << p.v;
        EXPECT_EQ(box.top, p.top) << p.h << "," << p.v;
        EXPECT_EQ(box.right, p.left + 6);
        EXPECT_EQ(box.bottom, p.top + 6);
    }
    // Centred text of several characters is centred on x; bottom alignment ends on row y.
    clearPage();
    setTextSize(2);
    setTextAlignment(1, 0);
    drawText(320, 200, "HH");
    const Box box = boundingBox(litPixels(0));
    // "HH" at size 2 is 32 pixels wide, 16 on each side of x = 320, so the cells span 304 to 335.
    // The blank last column is two pixels wide, which puts the last lit one at 333.
    EXPECT_EQ(box.left, 320 - 16);
    EXPECT_EQ(box.right, 320 + 16 - 1 - 2); // the last glyph's blank column
    EXPECT_EQ(box.top, 200 - 16 + 1);
}

TEST_F(Graphics, OversizedTextIsDrawnAtTheLargestSizeThatFits)
{
    struct Oversized {
        const char* text;
        int x, y, h, v;
        Box lit;
    };
    // "Robot 1 Won" from (159, 87) left/bottom fits at size 5: 440 wide, rows 48..87.
    // "X" centred on (320, 175) fits at size 43.
    const Oversized cases[] = {
        {"Robot 1 Won", 159, 87, 0, 0, {159, 48, 159 + 10 * 40 + 6 * 5 + 4, 48 + 7 * 5 - 1}},
        {"X", 320, 175, 1, 1, {148, 3, 148 + 7 * 43 - 1, 3 + 7 * 43 - 1}},
        {"H", 0, 0, 0, 2, {0, 0, 7 * 43 - 1, 7 * 43 - 1}},
    };
    // One size more would not fit. At size 6 the first text is 528 wide and would end beyond 640
    // from x = 159; at size 44 a cell is 352 high on a screen of 350. The expected boxes are
    // smaller than the cells because glyph column 7 and row 7 are blank here.
    for (const Oversized& c : cases) {
        SCOPED_TRACE(c.text);
        clearPage();
        setTextSize(100);
        setTextAlignment(c.h, c.v);
        drawText(c.x, c.y, c.text);
        const Box box = boundingBox(litPixels(0));
        EXPECT_EQ(box.left, c.lit.left);
        EXPECT_EQ(box.top, c.lit.top);
        EXPECT_EQ(box.right, c.lit.right);
        EXPECT_EQ(box.bottom, c.lit.bottom);
        // The reduction is for the drawing alone: the metrics and the stored size still go by the
        // 100 that was asked for.
        EXPECT_EQ(textPixelWidth(c.text), 800 * static_cast<int>(std::string(c.text).size()));
        EXPECT_EQ(screen.textSize, 100);
    }
}

TEST_F(Graphics, TextThatDoesNotFitEvenAtSizeOneIsClipped)
{
    setTextSize(2);
    // At size 1 the three cells need 24 pixels and 10 remain, so the text falls back to size 1 and
    // is cut. "A" takes columns 630 to 637 and stays whole.
    drawText(630, 100, "ABC"); // left/top
    const PixelSet lit = litPixels(0);
    ASSERT_FALSE(lit.empty());
    const Box box = boundingBox(lit);
    // A pixel written past column 639 would land at the left of the next row in memory, and this
    // bound would catch it.
    EXPECT_GE(box.left, 630);
    EXPECT_LE(box.bottom, 107); // size 1 rows
    // The first glyph is whole at size 1.
    for (int row = 0; row < 8; ++row) {
        for (int col = 0; col < 8; ++col) {
            const bool dot = (font8x8[int{'A'}][row] & (0x80u >> col)) != 0;
            EXPECT_EQ(screen.pages[0][100 + row][630 + col] != 0, dot);
        }
    }
    // Text anchored far off screen draws nothing and does not hang.
    clearPage();
    setTextSize(100);
    drawText(-32768, 32767, std::string(255, 'W'));
    drawText(32767, -32768, "W");
    EXPECT_TRUE(litPixels(0).empty());
}

} // namespace
