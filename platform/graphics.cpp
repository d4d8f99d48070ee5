#include "platform/graphics.h"

#include <cstdint>
#include <cstring>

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

int64_t ceilDiv(int64_t a, int64_t b)
{
    return -floorDiv(-a, b);
}

int64_t clamp64(int64_t v, int64_t lo, int64_t hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// A drawing operation on the active page: collects whether any pixel changed.
struct Brush {
    Page* page;
    int pageIndex;
    uint8_t colour;
    bool changed;
};

Brush activeBrush(int colour)
{
    return Brush{&screen.pages[screen.activePage], screen.activePage, static_cast<uint8_t>(colour & 15), false};
}

void finish(const Brush& brush)
{
    if (brush.changed) {
        ++screen.pageVersion[brush.pageIndex];
    }
}

void setPixel(Brush& brush, int x, int y)
{
    uint8_t& p = (*brush.page)[y][x];
    brush.changed = brush.changed || p != brush.colour;
    p = brush.colour;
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
    for (size_t i = 0; !brush.changed && i < length; ++i) {
        brush.changed = span[i] != brush.colour;
    }
    std::memset(span, brush.colour, length);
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

void lineTo(Brush& brush, int64_t x1, int64_t y1, int64_t x2, int64_t y2)
{
    const int64_t dx = x2 > x1 ? x2 - x1 : x1 - x2;
    const int64_t dy = y2 > y1 ? y2 - y1 : y1 - y2;
    if ((x1 < 0 && x2 < 0) || (x1 > maxX && x2 > maxX) || (y1 < 0 && y2 < 0) || (y1 > maxY && y2 > maxY)) {
        return;
    }
    if (dx >= dy) {
        if (x1 > x2) {
            walkLine(x2, y2, x1, y1, maxX, maxY,
                     [&](int64_t x, int64_t y) { setPixel(brush, static_cast<int>(x), static_cast<int>(y)); });
        } else {
            walkLine(x1, y1, x2, y2, maxX, maxY,
                     [&](int64_t x, int64_t y) { setPixel(brush, static_cast<int>(x), static_cast<int>(y)); });
        }
    } else {
        if (y1 > y2) {
            walkLine(y2, x2, y1, x1, maxY, maxX,
                     [&](int64_t y, int64_t x) { setPixel(brush, static_cast<int>(x), static_cast<int>(y)); });
        } else {
            walkLine(y1, x1, y2, x2, maxY, maxX,
                     [&](int64_t y, int64_t x) { setPixel(brush, static_cast<int>(x), static_cast<int>(y)); });
        }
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

void clearPage()
{
    static const uint8_t blackRow[screenWidth] = {};
    Page& page = screen.pages[screen.activePage];
    bool dirty = false;
    for (int y = 0; y < screenHeight && !dirty; ++y) {
        dirty = std::memcmp(page[y], blackRow, sizeof blackRow) != 0;
    }
    if (dirty) {
        std::memset(page, 0, sizeof(Page));
        ++screen.pageVersion[screen.activePage];
    }
}

int maxScreenX()
{
    return maxX;
}

int maxScreenY()
{
    return maxY;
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
    lineTo(brush, x1, y1, x2, y2);
    finish(brush);
}

void drawRectangle(int x1, int y1, int x2, int y2)
{
    order(x1, x2);
    order(y1, y2);
    Brush brush = activeBrush(screen.drawColour);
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
    fillRect(brush, x1, y1, x2, y2);
    finish(brush);
}

void drawBox3D(int x1, int y1, int x2, int y2, int depth, bool top)
{
    order(x1, x2);
    order(y1, y2);
    Brush fill = activeBrush(screen.fillColour);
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

void fillPolygon(const ScreenPoint points[4])
{
    int64_t top = points[0].y;
    int64_t bottom = points[0].y;
    for (int i = 1; i < 4; ++i) {
        top = points[i].y < top ? points[i].y : top;
        bottom = points[i].y > bottom ? points[i].y : bottom;
    }
    Brush fill = activeBrush(screen.fillColour);
    // Rows top..bottom - 1: the bottom vertex row belongs to no edge's half-open range.
    const int64_t firstRow = top > 0 ? top : 0;
    const int64_t lastRow = bottom - 1 < maxY ? bottom - 1 : maxY;
    for (int64_t y = firstRow; y <= lastRow; ++y) {
        int64_t starts[4];
        int found = 0;
        for (int i = 0; i < 4; ++i) {
            const ScreenPoint& p = points[i];
            const ScreenPoint& q = points[(i + 1) % 4];
            if (p.y == q.y) {
                continue;
            }
            const ScreenPoint& a = p.y < q.y ? p : q; // upper end
            const ScreenPoint& b = p.y < q.y ? q : p; // lower end
            if (y < a.y || y >= b.y) {
                continue;
            }
            // The edge crosses row y at x = num / den; the first pixel at or right of it is
            // ceil(num / den).
            const int64_t den = static_cast<int64_t>(b.y) - a.y;
            const int64_t num = static_cast<int64_t>(a.x) * den + (y - a.y) * (static_cast<int64_t>(b.x) - a.x);
            const int64_t start = ceilDiv(num, den);
            int j = found++;
            while (j > 0 && starts[j - 1] > start) {
                starts[j] = starts[j - 1];
                --j;
            }
            starts[j] = start;
        }
        for (int k = 0; k + 1 < found; k += 2) {
            fillSpan(fill, static_cast<int>(y), starts[k], starts[k + 1] - 1);
        }
    }
    finish(fill);

    Brush pen = activeBrush(screen.drawColour);
    for (int i = 0; i < 4; ++i) {
        const ScreenPoint& p = points[i];
        const ScreenPoint& q = points[(i + 1) % 4];
        lineTo(pen, p.x, p.y, q.x, q.y);
    }
    finish(pen);
}

void plotPixel(int x, int y, int colour)
{
    if (x < 0 || x > maxX || y < 0 || y > maxY) {
        return;
    }
    Brush brush = activeBrush(colour);
    setPixel(brush, x, y);
    finish(brush);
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
    for (int64_t i = 0; i < length; ++i) {
        const int64_t cellLeft = left + i * cell;
        if (cellLeft > maxX) {
            break;
        }
        if (cellLeft + cell - 1 < 0) {
            continue;
        }
        const uint8_t* glyph = font8x8[static_cast<uint8_t>(text[static_cast<size_t>(i)])];
        for (int row = 0; row < 8; ++row) {
            const uint8_t bits = glyph[row];
            for (int col = 0; col < 8; ++col) {
                if ((bits & (0x80u >> col)) != 0) {
                    const int64_t px = cellLeft + col * size;
                    const int64_t py = top + row * size;
                    fillRect(brush, px, py, px + size - 1, py + size - 1);
                }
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
