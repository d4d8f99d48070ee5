// The rasterizer against a slow pixel-by-pixel reference with the same pixel rules:
// lines in every octant and through every screen edge, polygons (convex, concave,
// crossed, sharing edges, far off screen), text at every size, and the page version,
// which must move exactly when the reference reports a changed pixel.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "platform/headless/headless.h"
#include "platform/screen.h"
#include "tests/support/reference_raster.h"

namespace {

class RasterReference : public ::testing::Test {
protected:
    void SetUp() override
    {
        headlessReset();
        openGraphics("");
    }

    // Starts both pages from the same picture: black, or scattered colours so that a
    // drawing sometimes changes nothing and sometimes everything.
    void startFrom(bool scattered)
    {
        std::memset(expected, 0, sizeof expected);
        if (scattered) {
            for (int i = 0; i < 3000; ++i) {
                const int x = pick(0, screenWidth - 1);
                const int y = pick(0, screenHeight - 1);
                const int w = pick(1, 60);
                const uint8_t c = static_cast<uint8_t>(pick(0, 3));
                for (int k = x; k < x + w && k < screenWidth; ++k) {
                    expected[y][k] = c;
                }
            }
        }
        std::memcpy(screen.pages[0], expected, sizeof expected);
        markPageWritten(0);
    }

    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

    // Compares the page with the reference and the version step with the changes reported.
    void expectSame(uint32_t versionBefore, int changes, const std::string& what)
    {
        int wrong = 0, firstX = -1, firstY = -1;
        for (int y = 0; y < screenHeight; ++y) {
            for (int x = 0; x < screenWidth; ++x) {
                if (screen.pages[0][y][x] != expected[y][x]) {
                    if (wrong++ == 0) {
                        firstX = x;
                        firstY = y;
                    }
                }
            }
        }
        ASSERT_EQ(wrong, 0) << what << ": first differing pixel (" << firstX << ", " << firstY << ")";
        ASSERT_EQ(screen.pageVersion[0] - versionBefore, static_cast<uint32_t>(changes)) << what;
    }

    std::mt19937 rng{20240611};
    Page expected{};
};

std::string describe(const char* kind, const ScreenPoint p[4])
{
    std::string s = kind;
    for (int i = 0; i < 4; ++i) {
        s += " (" + std::to_string(p[i].x) + ", " + std::to_string(p[i].y) + ")";
    }
    return s;
}

TEST_F(RasterReference, LinesInEveryOctantOnAndOffScreen)
{
    // End points near the screen, around its edges, and far away in every direction.
    struct Range {
        int lo, hi;
    };
    const Range ranges[] = {{0, 639}, {-40, 680}, {-3000, 3000}, {-2000000000, 2000000000}};
    for (const Range& r : ranges) {
        for (int i = 0; i < 1500; ++i) {
            startFrom(i % 2 == 1);
            const int colour = pick(0, 15);
            int x1 = pick(r.lo, r.hi), y1 = pick(r.lo / 2, r.hi / 2);
            int x2 = pick(r.lo, r.hi), y2 = pick(r.lo / 2, r.hi / 2);
            if (i % 5 == 0) {
                y2 = y1; // rows, columns and exact diagonals
            } else if (i % 5 == 1) {
                x2 = x1;
            } else if (i % 5 == 2 && r.hi <= 3000) {
                y2 = y1 + (x2 - x1) * (i % 2 == 0 ? 1 : -1);
            }
            const uint32_t before = screen.pageVersion[0];
            setDrawColor(colour);
            drawLine(x1, y1, x2, y2);
            const bool changed = reference::line(expected, static_cast<uint8_t>(colour), x1, y1, x2, y2);
            expectSame(before, changed ? 1 : 0,
                       "line (" + std::to_string(x1) + ", " + std::to_string(y1) + ") to (" + std::to_string(x2) +
                           ", " + std::to_string(y2) + ")");
        }
    }
}

TEST_F(RasterReference, ShortLinesOfEveryDirectionAndLength)
{
    // Every direction from a point, and the same lines crossing the screen's corners.
    for (const int cx : {320, 0, 639}) {
        for (const int cy : {175, 0, 349}) {
            for (int dx = -9; dx <= 9; ++dx) {
                for (int dy = -9; dy <= 9; ++dy) {
                    startFrom(false);
                    const uint32_t before = screen.pageVersion[0];
                    drawLine(cx, cy, cx + dx, cy + dy);
                    drawLine(cx + dx, cy + dy, cx + 3 * dx, cy + 3 * dy);
                    int changes = reference::line(expected, 15, cx, cy, cx + dx, cy + dy) ? 1 : 0;
                    changes += reference::line(expected, 15, cx + dx, cy + dy, cx + 3 * dx, cy + 3 * dy) ? 1 : 0;
                    expectSame(before, changes, "from (" + std::to_string(cx) + ", " + std::to_string(cy) + ") by (" +
                                                    std::to_string(dx) + ", " + std::to_string(dy) + ")");
                }
            }
        }
    }
}

TEST_F(RasterReference, OnScreenLinesOfEveryLengthAndSlope)
{
    // For each length along the major axis (every one the screen holds, both axes), lines whose
    // minor length is every value for short ones, and for the rest the values next to slopes 0,
    // 1/3, 1/2, 2/3 and 1 (where rounding half up and the last steps are hardest) plus random
    // ones, going down and going up. Each is drawn from one end and again from the other in the
    // same colour (which must change nothing), or as the outline of a flat polygon that changes
    // a pixel first, so that the line is drawn knowing a change; on pages where some pixels
    // already have the colour.
    for (const bool xMajor : {true, false}) {
        const int longest = xMajor ? screenWidth - 1 : screenHeight - 1;
        for (int length = 1; length <= longest; ++length) {
            startFrom(length % 3 == 0);
            std::vector<int> minors;
            if (length <= 24) {
                for (int m = 0; m <= length; ++m) {
                    minors.push_back(m);
                }
            } else {
                for (const int m : {0, 1, length / 3, length / 2, (2 * length) / 3, length}) {
                    for (const int near : {m - 1, m, m + 1}) {
                        minors.push_back(near);
                    }
                }
                minors.push_back(pick(0, length));
                minors.push_back(pick(0, length));
            }
            const uint32_t before = screen.pageVersion[0];
            int changes = 0;
            for (const int m : minors) {
                const int minor = std::min({m, length, xMajor ? screenHeight - 1 : screenWidth - 1});
                if (minor < 0) {
                    continue;
                }
                for (const bool down : {true, false}) {
                    // From a to b: b to the right of a, and below it or above it.
                    const int w = xMajor ? length : minor, h = xMajor ? minor : length;
                    const int ax = pick(0, screenWidth - 1 - w), top = pick(0, screenHeight - 1 - h);
                    const int ay = down ? top : top + h;
                    const int bx = ax + w, by = down ? top + h : top;
                    const int mode = pick(0, 2);
                    if (mode == 2) {
                        // The outline of {b, b, a, b} is the point b, then the line from b to a
                        // and back, in one operation; b's pixel gets another colour first.
                        const int colour = (expected[by][bx] + pick(1, 15)) % 16;
                        const ScreenPoint a{static_cast<int16_t>(ax), static_cast<int16_t>(ay)};
                        const ScreenPoint b{static_cast<int16_t>(bx), static_cast<int16_t>(by)};
                        const ScreenPoint flat[4] = {b, b, a, b};
                        setSolidFill(colour);
                        setDrawColor(colour);
                        fillPolygon(flat);
                        const uint8_t c = static_cast<uint8_t>(colour);
                        changes += reference::polygonFill(expected, c, flat) ? 1 : 0;
                        const bool outlined = reference::line(expected, c, bx, by, bx, by);
                        reference::line(expected, c, bx, by, ax, ay);
                        changes += outlined ? 1 : 0;
                        continue;
                    }
                    const int colour = pick(0, 15);
                    setDrawColor(colour);
                    if (mode == 0) {
                        drawLine(ax, ay, bx, by);
                        drawLine(bx, by, ax, ay);
                    } else {
                        drawLine(bx, by, ax, ay);
                        drawLine(ax, ay, bx, by);
                    }
                    const uint8_t c = static_cast<uint8_t>(colour);
                    changes += reference::line(expected, c, ax, ay, bx, by) ? 1 : 0;
                    changes += reference::line(expected, c, bx, by, ax, ay) ? 1 : 0;
                }
            }
            expectSame(before, changes, std::string(xMajor ? "along x" : "along y") + ", length " + std::to_string(length));
        }
    }
}

TEST_F(RasterReference, PolygonsFillAndOutlineLikeTheReference)
{
    struct Range {
        int lo, hi;
    };
    const Range ranges[] = {{0, 639}, {-60, 700}, {-32768, 32767}};
    for (const Range& r : ranges) {
        for (int i = 0; i < 800; ++i) {
            startFrom(i % 3 == 2);
            ScreenPoint p[4];
            if (i % 2 == 0) {
                // A convex-ish quad like a robot face: a centre and four corners around it.
                const int cx = pick(r.lo, r.hi), cy = pick(r.lo / 2, r.hi / 2), w = pick(0, 80), h = pick(0, 80);
                const int s = pick(-20, 20);
                p[0] = {static_cast<int16_t>(std::clamp(cx - w, -32768, 32767)), static_cast<int16_t>(std::clamp(cy - h, -32768, 32767))};
                p[1] = {static_cast<int16_t>(std::clamp(cx + w + s, -32768, 32767)), static_cast<int16_t>(std::clamp(cy - h + s, -32768, 32767))};
                p[2] = {static_cast<int16_t>(std::clamp(cx + w, -32768, 32767)), static_cast<int16_t>(std::clamp(cy + h, -32768, 32767))};
                p[3] = {static_cast<int16_t>(std::clamp(cx - w - s, -32768, 32767)), static_cast<int16_t>(std::clamp(cy + h - s, -32768, 32767))};
            } else {
                // Any four points: concave, crossed, or degenerate.
                for (ScreenPoint& q : p) {
                    q = {static_cast<int16_t>(pick(r.lo, r.hi)), static_cast<int16_t>(pick(r.lo / 2, r.hi / 2))};
                }
            }
            const int fill = pick(0, 15), pen = pick(0, 15);
            const uint32_t before = screen.pageVersion[0];
            setSolidFill(fill);
            setDrawColor(pen);
            fillPolygon(p);
            int changes = reference::polygonFill(expected, static_cast<uint8_t>(fill), p) ? 1 : 0;
            bool outlined = false;
            for (int k = 0; k < 4; ++k) {
                const ScreenPoint& a = p[k];
                const ScreenPoint& b = p[(k + 1) % 4];
                outlined = reference::line(expected, static_cast<uint8_t>(pen), a.x, a.y, b.x, b.y) || outlined;
            }
            changes += outlined ? 1 : 0;
            expectSame(before, changes, describe("polygon", p));
        }
    }
}

TEST_F(RasterReference, PolygonsOneOrTwoColumnsWideLikeTheReference)
{
    // Faces seen edge on: every corner in one column (no row has a span, only the outline is
    // drawn) or in two neighbouring ones (spans of at most one pixel), with corners in any order
    // and rows often equal, on screen and across its edges, with any set of outlined edges, on
    // pages where the fill or the outline may change nothing.
    for (const int column : {0, 1, 320, 638, 639, -1, 640}) {
        for (const int width : {0, 1}) {
            for (int i = 0; i < 300; ++i) {
                startFrom(i % 3 == 2);
                const int top = i % 4 == 3 ? pick(-20, 360) : pick(0, 300);
                const int height = i % 5 == 4 ? 0 : pick(0, i % 2 == 0 ? 6 : 40);
                ScreenPoint p[4];
                for (ScreenPoint& q : p) {
                    q = {static_cast<int16_t>(column + pick(0, width)), static_cast<int16_t>(top + pick(0, height))};
                }
                const unsigned edges = i % 3 == 0 ? 0xFu : static_cast<unsigned>(pick(0, 15));
                const int fill = pick(0, 4), pen = i % 4 == 0 ? fill : pick(0, 4);
                const uint32_t before = screen.pageVersion[0];
                setSolidFill(fill);
                setDrawColor(pen);
                fillPolygon(p, edges);
                int changes = reference::polygonFill(expected, static_cast<uint8_t>(fill), p) ? 1 : 0;
                bool outlined = false;
                for (int k = 0; k < 4; ++k) {
                    if ((edges & (1u << k)) != 0) {
                        const ScreenPoint& a = p[k];
                        const ScreenPoint& b = p[(k + 1) % 4];
                        outlined = reference::line(expected, static_cast<uint8_t>(pen), a.x, a.y, b.x, b.y) || outlined;
                    }
                }
                changes += outlined ? 1 : 0;
                expectSame(before, changes, describe("narrow polygon", p) + " edges " + std::to_string(edges));
            }
        }
    }
}

TEST_F(RasterReference, TallSlantedPolygonsOnScreenLikeTheReference)
{
    // Quads from the top row to the bottom one with slanted sides: edge walks of up to 349 rows,
    // where a crossing's fraction can be as small as 1/349 of a pixel.
    for (int i = 0; i < 300; ++i) {
        startFrom(false);
        const int top = pick(0, 3), bottom = screenHeight - 1 - pick(0, 3);
        const int16_t ax = static_cast<int16_t>(pick(0, 639)), bx = static_cast<int16_t>(pick(0, 639));
        const int16_t cx = static_cast<int16_t>(pick(0, 639)), dx = static_cast<int16_t>(pick(0, 639));
        const ScreenPoint p[4] = {{ax, static_cast<int16_t>(top)},
                                  {bx, static_cast<int16_t>(top + pick(0, 2))},
                                  {cx, static_cast<int16_t>(bottom)},
                                  {dx, static_cast<int16_t>(bottom - pick(0, 2))}};
        const uint32_t before = screen.pageVersion[0];
        setSolidFill(2);
        setDrawColor(14);
        fillPolygon(p);
        int changes = reference::polygonFill(expected, 2, p) ? 1 : 0;
        bool outlined = false;
        for (int k = 0; k < 4; ++k) {
            outlined = reference::line(expected, 14, p[k].x, p[k].y, p[(k + 1) % 4].x, p[(k + 1) % 4].y) || outlined;
        }
        changes += outlined ? 1 : 0;
        expectSame(before, changes, describe("tall polygon", p));
    }
}

TEST_F(RasterReference, PolygonsSharingAnEdgeMeetWithoutGapOrOverlap)
{
    // A strip of quads cut by slanted shared edges, filled without outline colour change:
    // each pixel belongs to exactly one quad, as in the reference.
    for (int i = 0; i < 300; ++i) {
        startFrom(false);
        const int top = pick(-30, 300), bottom = top + pick(1, 120);
        int xs[6], xb[6];
        for (int k = 0; k < 6; ++k) {
            xs[k] = k * 120 + pick(-50, 50);
            xb[k] = k * 120 + pick(-50, 50);
        }
        const uint32_t before = screen.pageVersion[0];
        int changes = 0;
        for (int k = 0; k < 5; ++k) {
            const ScreenPoint p[4] = {{static_cast<int16_t>(xs[k]), static_cast<int16_t>(top)},
                                      {static_cast<int16_t>(xs[k + 1]), static_cast<int16_t>(top)},
                                      {static_cast<int16_t>(xb[k + 1]), static_cast<int16_t>(bottom)},
                                      {static_cast<int16_t>(xb[k]), static_cast<int16_t>(bottom)}};
            const int colour = 1 + k;
            setSolidFill(colour);
            setDrawColor(colour);
            fillPolygon(p);
            changes += reference::polygonFill(expected, static_cast<uint8_t>(colour), p) ? 1 : 0;
            bool outlined = false;
            for (int e = 0; e < 4; ++e) {
                outlined = reference::line(expected, static_cast<uint8_t>(colour), p[e].x, p[e].y, p[(e + 1) % 4].x,
                                           p[(e + 1) % 4].y) ||
                           outlined;
            }
            changes += outlined ? 1 : 0;
        }
        expectSame(before, changes, "strip " + std::to_string(i));
    }
}

TEST_F(RasterReference, TextAtEverySizeAndClipped)
{
    setTextAlignment(0, 2);
    std::string all;
    for (int c = 32; c < 127; ++c) {
        all += static_cast<char>(c);
    }
    for (int size = 1; size <= 9; ++size) {
        // Cut into pieces that fit on the screen at this size.
        const int perLine = std::max(1, 640 / (8 * size));
        for (size_t at = 0; at < all.size(); at += static_cast<size_t>(perLine)) {
            startFrom(size % 2 == 0);
            const std::string text = all.substr(at, static_cast<size_t>(perLine));
            const int x = pick(0, 640 - 8 * size * static_cast<int>(text.size()));
            const int y = pick(0, 350 - 8 * size);
            const uint32_t before = screen.pageVersion[0];
            setDrawColor(size + 3);
            setTextSize(size);
            drawText(x, y, text);
            const bool changed = reference::textAt(expected, static_cast<uint8_t>(size + 3), x, y, size, text);
            expectSame(before, changed ? 1 : 0, "size " + std::to_string(size) + " text " + text);
        }
    }
    // Text reaching over any edge is drawn at size 1 and clipped.
    setTextSize(1);
    const int anchors[][2] = {{-13, 100}, {600, 100}, {200, -5}, {200, 345}, {-700, -700}, {-3, 346}};
    for (const auto& a : anchors) {
        startFrom(true);
        const uint32_t before = screen.pageVersion[0];
        drawText(a[0], a[1], all);
        const bool changed = reference::textAt(expected, static_cast<uint8_t>(screen.drawColour), a[0], a[1], 1, all);
        expectSame(before, changed ? 1 : 0, "clipped at " + std::to_string(a[0]) + ", " + std::to_string(a[1]));
    }
}

TEST_F(RasterReference, PixelBatchesDrawAsSinglePixelsInTurn)
{
    // Points on, around and off screen, some repeated: each changed pixel is one version step,
    // and a later clear reaches every pixel set.
    for (int round = 0; round < 60; ++round) {
        startFrom(round % 2 == 1);
        ScreenPoint points[200];
        const int count = pick(0, 200);
        for (int i = 0; i < count; ++i) {
            if (i > 0 && pick(0, 9) == 0) {
                points[i] = points[pick(0, i - 1)];
            } else {
                points[i] = {static_cast<int16_t>(pick(-3, screenWidth + 2)), static_cast<int16_t>(pick(-3, screenHeight + 2))};
            }
        }
        const int colour = pick(0, 3);
        int changes = 0;
        for (int i = 0; i < count; ++i) {
            const ScreenPoint& p = points[i];
            if (p.x >= 0 && p.x < screenWidth && p.y >= 0 && p.y < screenHeight) {
                changes += expected[p.y][p.x] != colour ? 1 : 0;
                expected[p.y][p.x] = static_cast<uint8_t>(colour);
            }
        }
        const uint32_t before = screen.pageVersion[0];
        plotPixels(points, count, colour);
        expectSame(before, changes, "pixel batch " + std::to_string(round));
    }
    startFrom(false);
    clearPage(); // forgets the direct write: only what drawing marks is cleared from here on
    const ScreenPoint corners[] = {{0, 0}, {639, 0}, {0, 349}, {639, 349}, {320, 175}};
    plotPixels(corners, 5, 12);
    std::memset(expected, 0, sizeof expected);
    const uint32_t before = screen.pageVersion[0];
    clearPage();
    expectSame(before, 1, "clearing a pixel batch");
}

TEST_F(RasterReference, ClearPageChangesTheVersionOnlyWhenSomethingWasLit)
{
    struct Case {
        int x, y; // a single lit pixel, or none for x < 0
    };
    const Case cases[] = {{-1, -1}, {0, 0}, {639, 349}, {0, 349}, {320, 175}};
    for (const Case& c : cases) {
        startFrom(false);
        if (c.x >= 0) {
            screen.pages[0][c.y][c.x] = 9;
        }
        const uint32_t before = screen.pageVersion[0];
        clearPage();
        expectSame(before, c.x >= 0 ? 1 : 0, "lit pixel " + std::to_string(c.x) + ", " + std::to_string(c.y));
    }
}

} // namespace
