#include "platform/graphics.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/screen.h"

// Pixel rules of this rasterizer:
// - Lines: every pixel of the Bresenham line between the two end points, both included.
//   Along the major axis each step sets one pixel whose minor coordinate is the exact
//   value rounded half up. The end point with the smaller major coordinate is always the
//   start, so a line and its reverse set the same pixels. Clipping only limits which
//   steps are visited, so a clipped line has exactly the on-screen pixels of the whole one.
// - Polygons: pixel (x, y) stands for the point (x, y), as it does for lines. It is filled
//   when that point lies inside by the even-odd rule, with left and top edges inside and
//   right and bottom edges outside (each edge counts for rows ya <= y < yb). Since lines
//   use the same points, fill and outline meet without gaps. The outline is drawn after
//   the fill, so outline pixels are always set.
// - Text: only the font's dots are set; the background stays. A text of width w and
//   height h has its left column at x (or x - w/2 centred) and its top row at y (top),
//   y - h/2 (centre) or y - h + 1 (bottom: the lowest row is y).
// - Colours use their low four bits (0..15).
// - A page's version is bumped once per operation that changed at least one of its pixels.
// - Every drawing operation marks the 64-pixel blocks of its bounding box (clipped) in
//   Screen::drawnBlocks, so that clearing a page clears only those.

namespace {

constexpr int maxX = screenWidth - 1;
constexpr int maxY = screenHeight - 1;
constexpr int maxTextSize = 1000;

int64_t floorDiv(int64_t a, int64_t b)
{
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) {
        --q;
    }
    return q;
}

int64_t clamp64(int64_t v, int64_t lo, int64_t hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// A drawing operation on the active page: collects whether any pixel changed.
struct Brush {
    Page* page;
    uint16_t* blocks; // the page's drawn blocks, row by row
    int pageIndex;
    uint8_t colour;
    bool changed;
};

Brush activeBrush(int colour)
{
    return Brush{&screen.pages[screen.activePage], screen.drawnBlocks[screen.activePage], screen.activePage,
                 static_cast<uint8_t>(colour & 15), false};
}

// The drawn-block bits of pixels lo..hi of a row (0 <= lo <= hi < screenWidth).
uint16_t blocksOf(int64_t lo, int64_t hi)
{
    return static_cast<uint16_t>((2u << (hi / drawnBlockWidth)) - (1u << (lo / drawnBlockWidth)));
}

// Marks the blocks of the box x1..x2, y1..y2 (x1 <= x2, y1 <= y2; clipped) as drawn: once
// per operation, so that no pixel loop pays for it.
void markDrawn(const Brush& brush, int64_t x1, int64_t y1, int64_t x2, int64_t y2)
{
    if (x2 < 0 || x1 > screenWidth - 1 || y2 < 0 || y1 > screenHeight - 1) {
        return;
    }
    const uint16_t blocks = blocksOf(x1 < 0 ? 0 : x1, x2 > screenWidth - 1 ? screenWidth - 1 : x2);
    const int64_t last = y2 > screenHeight - 1 ? screenHeight - 1 : y2;
    for (int64_t y = y1 < 0 ? 0 : y1; y <= last; ++y) {
        brush.blocks[y] |= blocks;
    }
}

void finish(const Brush& brush)
{
    if (brush.changed) {
        ++screen.pageVersion[brush.pageIndex];
    }
}

// How many of the n bytes from p on equal colour, eight at a time.
size_t sameLength(const uint8_t* p, size_t n, uint8_t colour)
{
    const uint64_t word = 0x0101010101010101ull * colour;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        const uint64_t diff = w ^ word;
        if (diff != 0) {
            return i + static_cast<size_t>(std::countr_zero(diff)) / 8;
        }
    }
    while (i < n && p[i] == colour) {
        ++i;
    }
    return i;
}

// Whether any of n pixels from p differs from a colour.
bool spanDiffers(const uint8_t* p, size_t n, uint8_t colour)
{
    if (n < 8) {
        size_t i = 0;
        while (i < n && p[i] == colour) {
            ++i;
        }
        return i < n;
    }
    // Eight pixels at a time (32 while 64 or more are left, as along a status bar); the last
    // word may overlap the one before.
    const uint64_t word = 0x0101010101010101ull * colour;
    uint64_t diff = 0;
    size_t i = 0;
    if (n >= 64) {
        for (; i + 32 <= n && diff == 0; i += 32) {
            uint64_t w[4];
            std::memcpy(w, p + i, 32);
            diff = (w[0] ^ word) | (w[1] ^ word) | (w[2] ^ word) | (w[3] ^ word);
        }
    }
    for (; i + 8 <= n && diff == 0; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        diff = w ^ word;
    }
    if (diff == 0 && i < n) {
        uint64_t w;
        std::memcpy(&w, p + n - 8, 8);
        diff = w ^ word;
    }
    return diff != 0;
}

// Sets n >= 1 pixels from p to a colour; the short spans of a frame's polygons are stored
// as two overlapping words instead of through a call, every length under 17 after two tests.
[[gnu::always_inline]] inline void storeSpan(uint8_t* p, size_t n, uint8_t colour)
{
    const uint64_t word = 0x0101010101010101ull * colour;
    if (n < 8) {
        if (n >= 4) {
            std::memcpy(p, &word, 4);
            std::memcpy(p + n - 4, &word, 4);
        } else {
            p[0] = colour;
            p[n / 2] = colour;
            p[n - 1] = colour;
        }
    } else if (n <= 16) {
        std::memcpy(p, &word, 8);
        std::memcpy(p + n - 8, &word, 8);
    } else {
        // 32 bytes a step, then up to 16 and the last 16 overlapping: memset of a variable size
        // would become a string instruction here, whose start-up costs more than a polygon's row.
        const uint64_t pair[2] = {word, word};
        uint8_t* const last = p + n - 16;
        for (; p + 16 < last; p += 32) {
            std::memcpy(p, pair, 16);
            std::memcpy(p + 16, pair, 16);
        }
        if (p < last) {
            std::memcpy(p, pair, 16);
        }
        std::memcpy(last, pair, 16);
    }
}

// Fills pixels x1..x2 of row y (already known to be on screen), clipping x.
void fillSpan(Brush& brush, int y, int64_t x1, int64_t x2)
{
    if (x2 < 0 || x1 > maxX || x1 > x2) {
        return;
    }
    const int lo = static_cast<int>(clamp64(x1, 0, maxX));
    const int hi = static_cast<int>(clamp64(x2, 0, maxX));
    uint8_t* span = (*brush.page)[y] + lo;
    const size_t length = static_cast<size_t>(hi - lo + 1);
    // Only look for a change until one is found; after that the span is simply stored.
    if (!brush.changed) {
        brush.changed = spanDiffers(span, length, brush.colour);
    }
    storeSpan(span, length, brush.colour);
}

// Fills the rectangle x1..x2, y1..y2 (x1 <= x2, y1 <= y2), clipped.
void fillRect(Brush& brush, int64_t x1, int64_t y1, int64_t x2, int64_t y2)
{
    if (y2 < 0 || y1 > maxY || x2 < 0 || x1 > maxX) {
        return;
    }
    const int top = static_cast<int>(clamp64(y1, 0, maxY));
    const int bottom = static_cast<int>(clamp64(y2, 0, maxY));
    for (int y = top; y <= bottom; ++y) {
        fillSpan(brush, y, x1, x2);
    }
}

constexpr int64_t fixedOne = int64_t{1} << 32;

// floor(2^40 / d) for each edge height d on screen (1..349) and each run of a line along x
// (1..639), so that a step takes a multiplication: n floor(2^40 / d) / 2^8 is within 2.5 units of
// n 2^32 / d (|n| < 640).
struct EdgeReciprocals {
    int64_t of[screenWidth];
};

constexpr EdgeReciprocals makeEdgeReciprocals()
{
    EdgeReciprocals r{};
    for (int d = 1; d < screenWidth; ++d) {
        r.of[d] = (int64_t{1} << 40) / d;
    }
    return r;
}

constexpr EdgeReciprocals edgeReciprocals = makeEdgeReciprocals();

// Sets the count pixels of a line whose major axis is x, from its left end start: after a steps
// the pixel is a right of start and t >> 32 rows from it (rowStep bytes a row, down or up), t
// growing by slope a step (see lineOnScreen). No branch depends on where the rows change. With
// detect, returns whether an old pixel differed from the colour: the old pixels are read only
// until the first that does, and the ones before it, having the colour already, are not stored.
template <bool detect>
unsigned stepRowLine(uint8_t* start, int64_t rowStep, uint64_t t, uint64_t slope, int64_t count, uint8_t colour)
{
    int64_t a = 0;
    if constexpr (detect) {
        while (start[a + static_cast<int64_t>(t >> 32) * rowStep] == colour) {
            ++a;
            t += slope;
            if (a == count) {
                return 0;
            }
        }
    }
    for (; a < count; ++a, t += slope) {
        start[a + static_cast<int64_t>(t >> 32) * rowStep] = colour;
    }
    return detect ? 1 : 0;
}

// Sets the pixels of a line whose major axis is y, from its top end: at is the pixel's offset
// in the page in 32.32 fixed point (see lineOnScreen), step the change of it per row, and stop
// the value after the last pixel. With detect, returns whether an old pixel differed from the
// colour: the old pixels are read only until the first that does, and the ones before it,
// having the colour already, are not stored.
template <bool detect>
unsigned stepColumnLine(uint8_t* base, uint64_t at, uint64_t step, uint64_t stop, uint8_t colour)
{
    if constexpr (detect) {
        while (base[at >> 32] == colour) {
            at += step;
            if (at == stop) {
                return 0;
            }
        }
    }
    // Two pixels a step while both are left: the values grow (step > 0) and stay far below 2^64.
    const uint64_t last = stop - step;
    while (at < last) {
        base[at >> 32] = colour;
        base[(at + step) >> 32] = colour;
        at += 2 * step;
    }
    if (at == last) {
        base[at >> 32] = colour;
    }
    return detect ? 1 : 0;
}

// A line with both end points on screen: every step is on screen, so the walk needs no
// clipping. A line whose major axis is x is walked from its left end (see below). One whose
// major axis is y (diagonals too: their pixels are the same from either end) is walked from its
// top end over the page's offsets in 32.32 fixed point: at = offset 2^32 + the fraction of x
// + 1/2, and each row adds screenWidth 2^32 plus dx 2^32 / dy taken 0.6..4.4 units high. Its
// pixel's x is x1 + floor(a dx / dy + 1/2), whose fraction is a multiple of 1 / (2 dy), at least
// 2^32 / 698 units; the excess (under 4.4 units a row, 349 rows at most) never reaches it, so
// at >> 32 is exactly the Bresenham pixel.
[[gnu::always_inline]] inline void lineOnScreen(Brush& brush, int64_t x1, int64_t y1, int64_t x2, int64_t y2)
{
    const int64_t dx = x2 > x1 ? x2 - x1 : x1 - x2;
    const int64_t dy = y2 > y1 ? y2 - y1 : y1 - y2;
    const uint8_t colour = brush.colour;
    if (dy >= dx && dy != 0) {
        if (y1 > y2) {
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        uint8_t* const base = &(*brush.page)[0][0];
        const uint64_t at = (static_cast<uint64_t>(y1 * screenWidth + x1) << 32) + (uint64_t{1} << 31);
        // Within 2.4 units of dx 2^32 / dy (rounded down, |dx| <= dy < 350), then 3 added.
        const int64_t slope = (((x2 - x1) * edgeReciprocals.of[dy]) >> 8) + 3;
        const uint64_t step = (static_cast<uint64_t>(screenWidth) << 32) + static_cast<uint64_t>(slope);
        const uint64_t stop = at + static_cast<uint64_t>(dy + 1) * step;
        if (brush.changed) {
            stepColumnLine<false>(base, at, step, stop, colour);
        } else {
            brush.changed = stepColumnLine<true>(base, at, step, stop, colour) != 0;
        }
        return;
    }
    if (x1 > x2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    uint8_t* p = &(*brush.page)[y1][x1];
    if (dy == 0) {
        // A row of the page: one span, from x1 (x1 <= x2 here), on screen already.
        const size_t n = static_cast<size_t>(dx + 1);
        if (!brush.changed) {
            brush.changed = spanDiffers(p, n, colour);
        }
        storeSpan(p, n, colour);
        return;
    }
    // Rows moved after a steps, a dy / dx rounded half up along y: v = a dy / dx + 1/2 rounded
    // down going down, and rounded up less one going up (a whole v gives v - 1). A fraction of v
    // is a multiple of 1 / (2 dx), at least 2^32 / 1278 units. t starts at 1/2 (going up, 2^12
    // units less) and its slope is dy 2^32 / dx less under 3.5 units (0 < dy < dx < 640), then 4
    // added: the excess (0.5..4 units a step, 639 steps at most) stays under 2^12 units and never
    // reaches a fraction, so t >> 32 is exactly the Bresenham row.
    const uint64_t slope = static_cast<uint64_t>(((dy * edgeReciprocals.of[dx]) >> 8) + 4);
    const bool up = y2 < y1;
    const int64_t rowStep = up ? -screenWidth : screenWidth;
    const uint64_t t = (uint64_t{1} << 31) - (up ? uint64_t{1} << 12 : 0);
    if (brush.changed) {
        stepRowLine<false>(p, rowStep, t, slope, dx + 1, colour);
    } else {
        brush.changed = stepRowLine<true>(p, rowStep, t, slope, dx + 1, colour) != 0;
    }
}

// Steps along the major axis from (a1, b1) to (a2, b2), a1 <= a2, |b2 - b1| <= a2 - a1,
// visiting only steps with a in 0..limitA; plot(a, b) decides what the pair means.
template <typename Plot>
void walkLine(int64_t a1, int64_t b1, int64_t a2, int64_t b2, int64_t limitA, int64_t limitB, Plot plot)
{
    const int64_t da = a2 - a1;
    const int64_t db = b2 - b1;
    if (da == 0) {
        if (a1 >= 0 && a1 <= limitA && b1 >= 0 && b1 <= limitB) {
            plot(a1, b1);
        }
        return;
    }
    const int64_t lo = a1 > 0 ? a1 : 0;
    const int64_t hi = a2 < limitA ? a2 : limitA;
    if (lo > hi) {
        return;
    }
    // b(a) = b1 + floor((2 (a - a1) db + da) / (2 da)), tracked as quotient q and remainder r.
    const int64_t twoDa = 2 * da;
    const __int128 numerator = static_cast<__int128>(2) * (lo - a1) * db + da;
    __int128 q128 = numerator / twoDa;
    __int128 r128 = numerator % twoDa;
    if (r128 < 0) {
        r128 += twoDa;
        --q128;
    }
    int64_t b = b1 + static_cast<int64_t>(q128);
    int64_t r = static_cast<int64_t>(r128);
    const int64_t twoDb = 2 * db;
    for (int64_t a = lo; a <= hi; ++a) {
        if (b >= 0 && b <= limitB) {
            plot(a, b);
        } else if ((db >= 0 && b > limitB) || (db <= 0 && b < 0)) {
            return; // moving away from the screen for good
        }
        r += twoDb;
        if (r >= twoDa) {
            r -= twoDa;
            ++b;
        } else if (r < 0) {
            r += twoDa;
            --b;
        }
    }
}

// A line with an end point off screen (or anywhere in the coordinate range): exact
// arithmetic from the first visible step on, each step checked against the screen.
void lineClipped(Brush& brush, int64_t x1, int64_t y1, int64_t x2, int64_t y2)
{
    const int64_t dx = x2 > x1 ? x2 - x1 : x1 - x2;
    const int64_t dy = y2 > y1 ? y2 - y1 : y1 - y2;
    uint8_t* base = &(*brush.page)[0][0];
    const uint8_t colour = brush.colour;
    unsigned diff = 0;
    auto plotXY = [&](int64_t x, int64_t y) {
        uint8_t& p = base[y * screenWidth + x];
        diff |= static_cast<unsigned>(p ^ colour);
        p = colour;
    };
    if (dx >= dy) {
        auto plot = [&](int64_t x, int64_t y) { plotXY(x, y); };
        if (x1 > x2) {
            walkLine(x2, y2, x1, y1, maxX, maxY, plot);
        } else {
            walkLine(x1, y1, x2, y2, maxX, maxY, plot);
        }
    } else {
        auto plot = [&](int64_t y, int64_t x) { plotXY(x, y); };
        if (y1 > y2) {
            walkLine(y2, x2, y1, x1, maxY, maxX, plot);
        } else {
            walkLine(y1, x1, y2, x2, maxY, maxX, plot);
        }
    }
    brush.changed = brush.changed || diff != 0;
}

bool onScreen(int64_t x, int64_t y)
{
    return x >= 0 && x <= maxX && y >= 0 && y <= maxY;
}

void lineTo(Brush& brush, int64_t x1, int64_t y1, int64_t x2, int64_t y2)
{
    if ((x1 < 0 && x2 < 0) || (x1 > maxX && x2 > maxX) || (y1 < 0 && y2 < 0) || (y1 > maxY && y2 > maxY)) {
        return;
    }
    if (onScreen(x1, y1) && onScreen(x2, y2)) {
        lineOnScreen(brush, x1, y1, x2, y2);
    } else {
        lineClipped(brush, x1, y1, x2, y2);
    }
}

void order(int& lo, int& hi)
{
    if (lo > hi) {
        const int t = lo;
        lo = hi;
        hi = t;
    }
}

bool validPage(int page)
{
    return page >= 0 && page < pageCount;
}

} // namespace

void openGraphics(std::string_view /*directory*/)
{
    for (int page = 0; page < pageCount; ++page) {
        screen.activePage = page;
        clearPage();
    }
    resetDrawingState();
    screen.graphicsMode = true;
}

void closeGraphics()
{
    screen.graphicsMode = false;
}

namespace {

// Clears the drawn blocks of one row of a page and unmarks them. With detect, returns whether
// one of them held anything but black (with detect false, false is returned).
template <bool detect>
bool clearRowBlocks(uint8_t* row, uint16_t& drawn)
{
    bool changed = false;
    unsigned blocks = drawn;
    drawn = 0;
    while (blocks != 0) {
        uint8_t* p = row + static_cast<unsigned>(std::countr_zero(blocks)) * drawnBlockWidth;
        blocks &= blocks - 1;
        if constexpr (detect) {
            changed = changed || spanDiffers(p, drawnBlockWidth, 0);
        }
        // A constant size is stored inline as a few wide stores; a variable one would become a
        // string instruction whose start-up costs more than the block.
        std::memset(p, 0, drawnBlockWidth);
    }
    return changed;
}

} // namespace

void clearPage()
{
    // Only blocks that drawing (or a direct write) reached can hold anything but black.
    Page& page = screen.pages[screen.activePage];
    uint16_t* drawn = screen.drawnBlocks[screen.activePage];
    bool changed = false;
    int y = 0;
    // Blocks are compared with black only until one differs; the rows after that are only cleared.
    for (; y < screenHeight && !changed; ++y) {
        changed = clearRowBlocks<true>(page[y], drawn[y]);
    }
    for (; y < screenHeight; ++y) {
        clearRowBlocks<false>(page[y], drawn[y]);
    }
    if (changed) {
        ++screen.pageVersion[screen.activePage];
    }
}

void setDrawColor(int colour)
{
    screen.drawColour = colour & 15;
}

int getDrawColor()
{
    return screen.drawColour;
}

void setSolidFill(int colour)
{
    screen.fillColour = colour & 15;
}

void drawLine(int x1, int y1, int x2, int y2)
{
    Brush brush = activeBrush(screen.drawColour);
    markDrawn(brush, x1 < x2 ? x1 : x2, y1 < y2 ? y1 : y2, x1 < x2 ? x2 : x1, y1 < y2 ? y2 : y1);
    lineTo(brush, x1, y1, x2, y2);
    finish(brush);
}

void drawRectangle(int x1, int y1, int x2, int y2)
{
    order(x1, x2);
    order(y1, y2);
    Brush brush = activeBrush(screen.drawColour);
    markDrawn(brush, x1, y1, x2, y2);
    lineTo(brush, x1, y1, x2, y1);
    lineTo(brush, x2, y1, x2, y2);
    lineTo(brush, x2, y2, x1, y2);
    lineTo(brush, x1, y2, x1, y1);
    finish(brush);
}

void fillBar(int x1, int y1, int x2, int y2)
{
    order(x1, x2);
    order(y1, y2);
    Brush brush = activeBrush(screen.fillColour);
    markDrawn(brush, x1, y1, x2, y2);
    fillRect(brush, x1, y1, x2, y2);
    finish(brush);
}

void drawBox3D(int x1, int y1, int x2, int y2, int depth, bool top)
{
    order(x1, x2);
    order(y1, y2);
    Brush fill = activeBrush(screen.fillColour);
    // The box with its receding edges (drawn for depth > 0).
    const int64_t reach = depth > 0 ? depth : 0;
    markDrawn(fill, x1, int64_t{y1} - reach, int64_t{x2} + reach, y2);
    fillRect(fill, x1, y1, x2, y2);
    finish(fill);

    Brush pen = activeBrush(screen.drawColour);
    const int64_t left = x1, upper = y1, right = x2, lower = y2;
    lineTo(pen, left, upper, right, upper);
    lineTo(pen, right, upper, right, lower);
    lineTo(pen, right, lower, left, lower);
    lineTo(pen, left, lower, left, upper);
    if (depth > 0) {
        const int64_t d = depth;
        // Right side: the receding edges from the front's right corners and the back's right edge.
        lineTo(pen, right, lower, right + d, lower - d);
        lineTo(pen, right + d, lower - d, right + d, upper - d);
        lineTo(pen, right, upper, right + d, upper - d);
        if (top) {
            // Top face: the receding edge from the front's top-left corner and the back's top edge.
            lineTo(pen, left, upper, left + d, upper - d);
            lineTo(pen, left + d, upper - d, right + d, upper - d);
        }
    }
    finish(pen);
}

namespace {

// One polygon edge walked row by row: on each row it crosses, the first pixel at or right
// of the crossing is ceil(num / den), kept as num = q den + r with 0 <= r < den so that a
// row costs additions only.
struct EdgeWalk {
    int64_t firstRow; // first row the edge counts for (ya, clipped to the screen)
    int64_t lastRow;  // last row it counts for (yb - 1, clipped)
    int64_t q;        // floor(num / den) on the current row
    int64_t r;        // num - q den, 0 <= r < den
    int64_t dq;       // floor(dx / den): the change of q per row
    int64_t dr;       // dx - dq den, 0 <= dr < den
    int64_t den;      // yb - ya > 0
};

// The edge's first pixel on the current row; moves the edge on to the next row.
int64_t nextEdgeStart(EdgeWalk& e)
{
    const int64_t start = e.q + (e.r != 0 ? 1 : 0);
    // Without a branch: the carry is as likely as not, so a jump would often be mispredicted.
    const int64_t r = e.r + e.dr;
    const int64_t carry = r >= e.den ? 1 : 0;
    e.q += e.dq + carry;
    e.r = r - (carry != 0 ? e.den : 0);
    return start;
}

// An edge of a polygon lying wholly on screen, walked in 32.32 fixed point: x holds the
// crossing plus one unit less than a pixel, so that x >> 32 is the first pixel at or right of
// it. The step is taken a few units below dx / den, and the crossing's true value has a
// fraction that is a multiple of 1 / den (above 2^32 / 350 units) or none, so the shortfall
// (under 7 units a row, 350 rows at most) never changes the pixel: exactly ceil(num / den).
struct ScreenEdge {
    int32_t lastRow; // last row it counts for (yb - 1)
    int64_t x;       // the crossing on the current row, in 2^-32 pixels, plus 2^32 - 1
    int64_t step;    // the change of x per row, 0.5..6.5 units below dx / den
};

// Fills a polygon with every corner on screen when each row top..bottom - 1 crosses exactly
// two edges (the edges going down, in the order of the corners, follow one another without
// an edge going up between them), and returns whether it did so. Each row then has one edge
// of each kind, and its span runs from the smaller start to the larger, as the general walk
// draws such a band. Other polygons are left to the general walk. With narrow, the polygon's box
// is two pixels wide, so that a row's span is at most one pixel.
template <bool narrow>
bool fillTwoChainsOnScreen(Brush& fill, const ScreenPoint points[4], int top, int bottom)
{
    // Round the corners from the highest one: the edges of such a polygon go down (or level),
    // then up (or level) back to it; the down ones come in row order, the up ones reversed.
    int highest = 0;
    for (int i = 1; i < 4; ++i) {
        highest = points[i].y < points[highest].y ? i : highest;
    }
    ScreenEdge down[4];
    ScreenEdge up[4]; // in the order met: the last one is the highest
    int downCount = 0;
    int upCount = 0;
    for (int k = 0; k < 4; ++k) {
        const ScreenPoint& p = points[(highest + k) & 3];
        const ScreenPoint& q = points[(highest + k + 1) & 3];
        if (p.y == q.y) {
            continue;
        }
        const bool goingDown = p.y < q.y;
        if (goingDown && upCount != 0) {
            return false; // down again after going up: some row crosses four edges
        }
        const ScreenPoint& a = goingDown ? p : q; // upper end
        const ScreenPoint& b = goingDown ? q : p; // lower end
        ScreenEdge& e = goingDown ? down[downCount++] : up[upCount++];
        e.lastRow = b.y - 1;
        e.x = a.x * fixedOne + (fixedOne - 1);
        // Within 2.5 units of dx 2^32 / den (rounded down), then 3 taken away: 0.5..6.5 units below.
        e.step = (((b.x - a.x) * edgeReciprocals.of[b.y - a.y]) >> 8) - 3;
    }
    if (downCount == 0) {
        return true; // one row high: no row counts
    }
    const uint8_t colour = fill.colour;
    bool changed = fill.changed;
    uint8_t* row = (*fill.page)[top];
    ScreenEdge d = down[0];
    ScreenEdge u = up[upCount - 1];
    int nextDown = 1;
    int nextUp = upCount - 2;
    const int lastRow = bottom - 1;
    // Where a narrow polygon's empty rows store their pixel: it holds the colour, so it changes nothing.
    uint8_t sink = colour;
    for (int y = top;;) {
        const int bandEnd = d.lastRow < u.lastRow ? d.lastRow : u.lastRow;
        for (; narrow && y <= bandEnd; ++y, row += screenWidth) {
            const int64_t s0 = d.x >> 32;
            const int64_t s1 = u.x >> 32;
            d.x += d.step;
            u.x += u.step;
            // Rows of one pixel and empty ones come in no order a branch could follow: the pixel,
            // or the sink for an empty row, is compared and stored either way.
            uint8_t* const p = s0 != s1 ? row + (s0 < s1 ? s0 : s1) : &sink;
            changed = changed || *p != colour;
            *p = colour;
        }
        for (; y <= bandEnd; ++y, row += screenWidth) {
            const int64_t s0 = d.x >> 32;
            const int64_t s1 = u.x >> 32;
            d.x += d.step;
            u.x += u.step;
            // Pixels lo..hi - 1, on the row already.
            const int64_t lo = s0 < s1 ? s0 : s1;
            const int64_t n = (s0 < s1 ? s1 : s0) - lo;
            if (n > 0) {
                changed = changed || spanDiffers(row + lo, static_cast<size_t>(n), colour);
                storeSpan(row + lo, static_cast<size_t>(n), colour);
            }
        }
        if (y > lastRow) {
            break;
        }
        if (y > d.lastRow) {
            d = down[nextDown++];
        }
        if (y > u.lastRow) {
            u = up[nextUp--];
        }
    }
    fill.changed = changed;
    return true;
}

// Draws a polygon's edges named in edges (bit k: corner k to k + 1) in the drawing colour
// (corners all on screen, or any).
void outline(const ScreenPoint points[4], bool onScreenWhole, unsigned edges)
{
    Brush pen = activeBrush(screen.drawColour);
    if (onScreenWhole) {
        if ((edges & 1u) != 0) {
            lineOnScreen(pen, points[0].x, points[0].y, points[1].x, points[1].y);
        }
        if ((edges & 2u) != 0) {
            lineOnScreen(pen, points[1].x, points[1].y, points[2].x, points[2].y);
        }
        if ((edges & 4u) != 0) {
            lineOnScreen(pen, points[2].x, points[2].y, points[3].x, points[3].y);
        }
        if ((edges & 8u) != 0) {
            lineOnScreen(pen, points[3].x, points[3].y, points[0].x, points[0].y);
        }
    } else {
        for (int i = 0; i < 4; ++i) {
            if ((edges & (1u << i)) == 0) {
                continue;
            }
            const ScreenPoint& p = points[i];
            const ScreenPoint& q = points[(i + 1) % 4];
            lineTo(pen, p.x, p.y, q.x, q.y);
        }
    }
    finish(pen);
}

} // namespace

void fillPolygon(const ScreenPoint points[4])
{
    fillPolygon(points, 0xFu);
}

void fillPolygon(const ScreenPoint points[4], unsigned outlinedEdges)
{
    int64_t top = points[0].y;
    int64_t bottom = points[0].y;
    for (int i = 1; i < 4; ++i) {
        top = points[i].y < top ? points[i].y : top;
        bottom = points[i].y > bottom ? points[i].y : bottom;
    }
    Brush fill = activeBrush(screen.fillColour);
    // Fill and outline lie within the corners' box.
    int64_t left = points[0].x;
    int64_t right = points[0].x;
    for (int i = 1; i < 4; ++i) {
        left = points[i].x < left ? points[i].x : left;
        right = points[i].x > right ? points[i].x : right;
    }
    markDrawn(fill, left, top, right, bottom);
    // Rows top..bottom - 1: the bottom vertex row belongs to no edge's half-open range.
    const int64_t firstRow = top > 0 ? top : 0;
    const int64_t lastRow = bottom - 1 < maxY ? bottom - 1 : maxY;
    // With every corner on screen (a robot's faces, as a rule) no edge or row needs clipping:
    // each edge starts at its upper end, and every crossing lies between the corners.
    const bool onScreenWhole = left >= 0 && right <= maxX && top >= 0 && bottom <= maxY;
    // A polygon with every corner in one column has no row with a span: only its outline is drawn.
    // Its four edges together set the column's pixels from the top corner to the bottom one, as
    // one line does (the same pixels in the same colour, one drawing operation).
    if (left == right) {
        if ((outlinedEdges & 0xFu) == 0xFu) {
            Brush pen = activeBrush(screen.drawColour);
            lineTo(pen, left, top, left, bottom);
            finish(pen);
        } else {
            outline(points, onScreenWhole, outlinedEdges);
        }
        return;
    }
    if (onScreenWhole && (right - left == 1 ? fillTwoChainsOnScreen<true>(fill, points, static_cast<int>(top), static_cast<int>(bottom))
                                            : fillTwoChainsOnScreen<false>(fill, points, static_cast<int>(top), static_cast<int>(bottom)))) {
        finish(fill);
        outline(points, true, outlinedEdges);
        return;
    }
    EdgeWalk edges[4];
    int edgeCount = 0;
    for (int i = 0; i < 4; ++i) {
        const ScreenPoint& p = points[i];
        const ScreenPoint& q = points[(i + 1) % 4];
        if (p.y == q.y) {
            continue;
        }
        const ScreenPoint& a = p.y < q.y ? p : q; // upper end
        const ScreenPoint& b = p.y < q.y ? q : p; // lower end
        EdgeWalk& e = edges[edgeCount];
        if (onScreenWhole) {
            e.firstRow = a.y;
            e.lastRow = b.y - 1;
            e.den = static_cast<int64_t>(b.y) - a.y;
            const int64_t dx = static_cast<int64_t>(b.x) - a.x;
            e.q = a.x;
            e.r = 0;
            e.dq = dx >= -e.den && dx < e.den ? (dx < 0 ? -1 : 0) : floorDiv(dx, e.den);
            e.dr = dx - e.dq * e.den;
            ++edgeCount;
            continue;
        }
        e.firstRow = a.y > firstRow ? a.y : firstRow;
        e.lastRow = b.y - 1 < lastRow ? b.y - 1 : lastRow;
        if (e.firstRow > e.lastRow) {
            continue;
        }
        e.den = static_cast<int64_t>(b.y) - a.y;
        const int64_t dx = static_cast<int64_t>(b.x) - a.x;
        if (e.firstRow == a.y) {
            // Unclipped at the top, as almost every edge: num = a.x den exactly.
            e.q = a.x;
            e.r = 0;
        } else {
            const int64_t num = static_cast<int64_t>(a.x) * e.den + (e.firstRow - a.y) * dx;
            e.q = floorDiv(num, e.den);
            e.r = num - e.q * e.den;
        }
        if (dx >= -e.den && dx < e.den) {
            // A steep edge moves less than a pixel a row: no division.
            e.dq = dx < 0 ? -1 : 0;
        } else {
            e.dq = floorDiv(dx, e.den);
        }
        e.dr = dx - e.dq * e.den;
        ++edgeCount;
    }
    // Rows come in bands between vertex rows, in which the same edges count; a band of two
    // edges (every band of a convex polygon) needs no sorting, only the smaller start first.
    int64_t y = firstRow;
    while (y <= lastRow) {
        EdgeWalk* active[4];
        int activeCount = 0;
        int64_t bandEnd = lastRow;
        for (int k = 0; k < edgeCount; ++k) {
            EdgeWalk& e = edges[k];
            if (y >= e.firstRow && y <= e.lastRow) {
                active[activeCount++] = &e;
                bandEnd = e.lastRow < bandEnd ? e.lastRow : bandEnd;
            } else if (e.firstRow > y && e.firstRow - 1 < bandEnd) {
                bandEnd = e.firstRow - 1;
            }
        }
        if (activeCount == 2) {
            // Copies, so that the page stores cannot be taken to change them.
            EdgeWalk e0 = *active[0];
            EdgeWalk e1 = *active[1];
            const uint8_t colour = fill.colour;
            bool changed = fill.changed;
            uint8_t* row = (*fill.page)[y];
            if (onScreenWhole) {
                // Pixels lo..hi - 1, on the row already.
                for (; y <= bandEnd; ++y, row += screenWidth) {
                    const int64_t s0 = nextEdgeStart(e0);
                    const int64_t s1 = nextEdgeStart(e1);
                    const int64_t lo = s0 < s1 ? s0 : s1;
                    const int64_t hi = s0 < s1 ? s1 : s0;
                    if (lo < hi) {
                        const size_t n = static_cast<size_t>(hi - lo);
                        changed = changed || spanDiffers(row + lo, n, colour);
                        storeSpan(row + lo, n, colour);
                    }
                }
            }
            for (; y <= bandEnd; ++y, row += screenWidth) {
                const int64_t s0 = nextEdgeStart(e0);
                const int64_t s1 = nextEdgeStart(e1);
                // Pixels lo..hi - 1, clipped to the row.
                int64_t lo = s0 < s1 ? s0 : s1;
                int64_t hi = s0 < s1 ? s1 : s0;
                lo = lo < 0 ? 0 : lo;
                hi = hi > screenWidth ? screenWidth : hi;
                if (lo < hi) {
                    const size_t n = static_cast<size_t>(hi - lo);
                    changed = changed || spanDiffers(row + lo, n, colour);
                    storeSpan(row + lo, n, colour);
                }
            }
            fill.changed = changed;
            *active[0] = e0;
            *active[1] = e1;
            continue;
        }
        for (; y <= bandEnd; ++y) {
            int64_t starts[4];
            for (int k = 0; k < activeCount; ++k) {
                const int64_t start = nextEdgeStart(*active[k]);
                int j = k;
                while (j > 0 && starts[j - 1] > start) {
                    starts[j] = starts[j - 1];
                    --j;
                }
                starts[j] = start;
            }
            for (int k = 0; k + 1 < activeCount; k += 2) {
                fillSpan(fill, static_cast<int>(y), starts[k], starts[k + 1] - 1);
            }
        }
    }
    finish(fill);
    outline(points, onScreenWhole, outlinedEdges);
}

void plotPixel(int x, int y, int colour)
{
    // Checked first: a coordinate beyond 16 bits must not wrap onto the screen.
    if (x < 0 || x > maxX || y < 0 || y > maxY) {
        return;
    }
    const ScreenPoint point{static_cast<int16_t>(x), static_cast<int16_t>(y)};
    plotPixels(&point, 1, colour);
}

void plotPixels(const ScreenPoint points[], int count, int colour)
{
    // Each pixel is its own operation, as with plotPixel: one version step per changed pixel.
    Brush brush = activeBrush(colour);
    uint8_t* const pixels = &(*brush.page)[0][0];
    uint16_t* const blocks = brush.blocks;
    const uint8_t c = brush.colour;
    uint32_t steps = 0;
    for (int i = 0; i < count; ++i) {
        // Taken unsigned, a negative coordinate is beyond the screen's far edge too.
        const uint64_t x = static_cast<uint16_t>(points[i].x);
        const uint64_t y = static_cast<uint16_t>(points[i].y);
        if (x > maxX || y > maxY) {
            continue;
        }
        blocks[y] |= static_cast<uint16_t>(1u << (x / drawnBlockWidth));
        uint8_t& p = pixels[y * screenWidth + x];
        steps += p != c ? 1 : 0;
        p = c;
    }
    screen.pageVersion[brush.pageIndex] += steps;
}

void setTextSize(int n)
{
    screen.textSize = n < 1 ? 1 : (n > maxTextSize ? maxTextSize : n);
}

int textPixelWidth(std::string_view text)
{
    // Computed wide so that no length can overflow; game texts are at most 255 characters.
    const int64_t width = int64_t{8} * screen.textSize * static_cast<int64_t>(text.size());
    return width > INT32_MAX ? INT32_MAX : static_cast<int>(width);
}

int textPixelHeight(std::string_view /*text*/)
{
    return 8 * screen.textSize;
}

void setTextAlignment(int horizontal, int vertical)
{
    screen.alignH = horizontal == 1 ? 1 : 0;
    screen.alignV = (vertical == 0 || vertical == 1) ? vertical : 2;
}

namespace {

// For each glyph row byte, the 8 pixels it sets as a word mask (0xFF where a dot is):
// a glyph row at size 1 is stored as one masked word.
struct DotMasks {
    uint64_t of[256];
};

constexpr DotMasks makeDotMasks()
{
    DotMasks masks{};
    for (unsigned bits = 0; bits < 256; ++bits) {
        uint64_t m = 0;
        for (int col = 0; col < 8; ++col) {
            if ((bits & (0x80u >> col)) != 0) {
                // The pixel of column col sits col bytes after the word's first address.
                const int byte = std::endian::native == std::endian::little ? col : 7 - col;
                m |= uint64_t{0xFF} << (8 * byte);
            }
        }
        masks.of[bits] = m;
    }
    return masks;
}

constexpr DotMasks dotMasks = makeDotMasks();

// Draws one glyph at size 1 into a cell lying wholly on the page; returns whether a pixel changed.
bool glyphInCell(uint8_t* cell, const uint8_t glyph[8], uint8_t colour)
{
    const uint64_t word = 0x0101010101010101ull * colour;
    uint64_t diff = 0;
    for (int row = 0; row < 8; ++row, cell += screenWidth) {
        const uint64_t m = dotMasks.of[glyph[row]];
        uint64_t old;
        std::memcpy(&old, cell, 8);
        diff |= (old ^ word) & m;
        const uint64_t now = (old & ~m) | (word & m);
        std::memcpy(cell, &now, 8);
    }
    return diff != 0;
}

// Top-left corner of a text of the given length drawn at size n from anchor (x, y).
void textOrigin(int64_t x, int64_t y, int64_t length, int64_t n, int64_t& left, int64_t& top)
{
    const int64_t width = 8 * n * length;
    const int64_t height = 8 * n;
    left = screen.alignH == 1 ? x - width / 2 : x;
    top = screen.alignV == 0 ? y - height + 1 : (screen.alignV == 1 ? y - height / 2 : y);
}

} // namespace

void drawText(int x, int y, std::string_view text)
{
    const int64_t length = static_cast<int64_t>(text.size());
    if (length == 0) {
        return;
    }
    // Text too large for the screen shrinks to the largest whole size that fits whole from
    // the same anchor and alignment; when not even size 1 fits, size 1 is drawn clipped.
    int64_t size = 1;
    int64_t left = 0;
    int64_t top = 0;
    for (int64_t n = screen.textSize; n >= 1; --n) {
        textOrigin(x, y, length, n, left, top);
        if (left >= 0 && top >= 0 && left + 8 * n * length - 1 <= maxX && top + 8 * n - 1 <= maxY) {
            size = n;
            break;
        }
    }
    textOrigin(x, y, length, size, left, top);

    Brush brush = activeBrush(screen.drawColour);
    const int64_t cell = 8 * size;
    markDrawn(brush, left, top, left + cell * length - 1, top + cell - 1);
    for (int64_t i = 0; i < length; ++i) {
        const int64_t cellLeft = left + i * cell;
        if (cellLeft > maxX) {
            break;
        }
        if (cellLeft + cell - 1 < 0) {
            continue;
        }
        const uint8_t* glyph = font8x8[static_cast<uint8_t>(text[static_cast<size_t>(i)])];
        if (size == 1 && cellLeft >= 0 && cellLeft + 8 <= screenWidth && top >= 0 && top + 8 <= screenHeight) {
            const bool changed = glyphInCell(&(*brush.page)[top][cellLeft], glyph, brush.colour);

            brush.changed = brush.changed || changed;
            continue;
        }
        for (int row = 0; row < 8; ++row) {
            // Each run of neighbouring dots in a glyph row is one rectangle of size rows.
            const unsigned bits = glyph[row];
            int col = 0;
            while (col < 8) {
                if ((bits & (0x80u >> col)) == 0) {
                    ++col;
                    continue;
                }
                int end = col + 1;
                while (end < 8 && (bits & (0x80u >> end)) != 0) {
                    ++end;
                }
                const int64_t px = cellLeft + col * size;
                const int64_t py = top + row * size;
                fillRect(brush, px, py, cellLeft + end * size - 1, py + size - 1);
                col = end;
            }
        }
    }
    finish(brush);
}

void drawOnPage(int page)
{
    if (validPage(page)) {
        screen.activePage = page;
    }
}

void showPage(int page)
{
    if (validPage(page)) {
        screen.visiblePage = page;
        ++screen.showCount;
    }
}

namespace {

// A value no drawing stores (colours are 0..15): band pixels still holding it were not drawn.
constexpr uint8_t notDrawn = 0xEE;

} // namespace

void beginStamp(PictureStamp& stamp, int top, int bottom)
{
    top = top < 0 ? 0 : (top > maxY ? maxY : top);
    const int lastRow = top + maxStampRows - 1 < maxY ? top + maxStampRows - 1 : maxY;
    bottom = bottom < top ? top : (bottom > lastRow ? lastRow : bottom);
    stamp.top = static_cast<int16_t>(top);
    stamp.bottom = static_cast<int16_t>(bottom);
    stamp.runCount = 0;
    const int page = screen.activePage;
    const size_t bytes = static_cast<size_t>(bottom - top + 1) * screenWidth;
    std::memcpy(screen.stampRows, screen.pages[page][top], bytes);
    std::memset(screen.pages[page][top], notDrawn, bytes);
    std::memcpy(screen.stampBlocks, screen.drawnBlocks[page], sizeof screen.stampBlocks);
    screen.stampVersion = screen.pageVersion[page];
}

bool endStamp(PictureStamp& stamp)
{
    const int page = screen.activePage;
    Page& pixels = screen.pages[page];
    const uint16_t* drawn = screen.drawnBlocks[page];
    // Drawing marked outside the band would be missing from the stamp.
    bool kept = true;
    for (int y = 0; y < screenHeight; ++y) {
        if ((y < stamp.top || y > stamp.bottom) && drawn[y] != screen.stampBlocks[y]) {
            kept = false;
        }
    }
    int count = 0;
    for (int y = stamp.top; y <= stamp.bottom; ++y) {
        const uint8_t* row = pixels[y];
        uint16_t blocks = 0;
        int x = 0;
        while (x < screenWidth) {
            const uint8_t colour = row[x];
            const int end = x + 1 + static_cast<int>(sameLength(row + x + 1, static_cast<size_t>(screenWidth - x - 1), colour));
            if (colour != notDrawn) {
                if (count < maxStampRuns) {
                    stamp.runs[count] = StampRun{static_cast<uint32_t>(y * screenWidth + x),
                                                 static_cast<uint16_t>(end - x), colour};
                }
                ++count;
                blocks |= blocksOf(x, end - 1);
            }
            x = end;
        }
        stamp.blocks[y - stamp.top] = blocks;
    }
    kept = kept && count <= maxStampRuns;
    stamp.runCount = static_cast<int16_t>(kept ? count : -1);
    const size_t bytes = static_cast<size_t>(stamp.bottom - stamp.top + 1) * screenWidth;
    std::memcpy(pixels[stamp.top], screen.stampRows, bytes);
    screen.pageVersion[page] = screen.stampVersion;
    return kept;
}

void drawStamp(const PictureStamp& stamp)
{
    if (stamp.runCount <= 0 || stamp.top < 0 || stamp.bottom > maxY || stamp.bottom - stamp.top >= maxStampRows) {
        return;
    }
    Brush brush = activeBrush(0);
    uint8_t* base = &(*brush.page)[0][0];
    const int count = stamp.runCount < maxStampRuns ? stamp.runCount : maxStampRuns;
    // A run reaching outside the page is left out, so that no stamp can write beyond it.
    auto inPage = [](const StampRun& run) { return run.length != 0 && run.offset + run.length <= sizeof(Page); };
    int i = 0;
    // The page is compared with the runs only until one differs; the runs after it are only stored.
    for (; i < count && !brush.changed; ++i) {
        const StampRun& run = stamp.runs[i];
        if (inPage(run)) {
            const uint8_t colour = run.colour & 15;
            brush.changed = spanDiffers(base + run.offset, run.length, colour);
            storeSpan(base + run.offset, run.length, colour);
        }
    }
    for (; i < count; ++i) {
        const StampRun& run = stamp.runs[i];
        if (!inPage(run)) {
            continue;
        }
        const uint8_t colour = run.colour & 15;
        if (run.length == 1) {
            // Most runs of a status stamp are a text's single dots: one store, no span dispatch.
            base[run.offset] = colour;
        } else {
            storeSpan(base + run.offset, run.length, colour);
        }
    }
    for (int y = stamp.top; y <= stamp.bottom; ++y) {
        brush.blocks[y] |= stamp.blocks[y - stamp.top];
    }
    finish(brush);
}
