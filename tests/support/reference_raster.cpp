/*
 * Draws lines, bars, polygons and text by working out each pixel directly with exact integer
 * arithmetic. Every shape ends in set, which drops pixels off the screen and tells whether the
 * colour there was new; the callers combine those answers into their own result. Bars, polygon
 * spans and text dots go through rect, while line calls set itself.
 */
#include "tests/support/reference_raster.h"

#include <algorithm>
#include <utility>

namespace reference {

namespace {

constexpr int maxX = screenWidth - 1;
constexpr int maxY = screenHeight - 1;

int64_t floorDiv(int64_t a, int64_t b)
{
    int64_t q = a / b;
    // Division in C++ cuts toward zero, so an inexact negative quotient is one too high: -7 / 2
    // gives -3 and becomes -4. ceilDiv builds on this by negating twice, so 7 over 2 gives 4.
    if ((a % b != 0) && ((a < 0) != (b < 0))) {
        --q;
    }
    return q;
}

int64_t ceilDiv(int64_t a, int64_t b)
{
    return -floorDiv(-a, b);
}

bool set(Page& page, uint8_t colour, int64_t x, int64_t y)
{
    if (x < 0 || x > maxX || y < 0 || y > maxY) {
        return false;
    }
    uint8_t& p = page[y][x];
    const bool changed = p != colour;
    p = colour;
    return changed;
}

bool rect(Page& page, uint8_t colour, int64_t x1, int64_t y1, int64_t x2, int64_t y2)
{
    bool changed = false;
    // Clipping the loop bounds, not just the pixels, keeps the work within one screen however
    // large the coordinates are. An end before its start draws nothing, which polygonFill relies
    // on for spans without width.
    for (int64_t y = y1 < 0 ? 0 : y1; y <= y2 && y <= maxY; ++y) {
        for (int64_t x = x1 < 0 ? 0 : x1; x <= x2 && x <= maxX; ++x) {
            // set has to stand before the ||. With changed first, drawing would stop after the
            // first pixel that changed.
            changed = set(page, colour, x, y) || changed;
        }
    }
    return changed;
}

} // namespace

bool line(Page& page, uint8_t colour, int64_t x1, int64_t y1, int64_t x2, int64_t y2)
{
    // Walks the major axis from the end with the smaller major coordinate; the minor
    // coordinate is the exact value rounded half up, computed afresh for every step.
    const int64_t dx = x2 > x1 ? x2 - x1 : x1 - x2;
    const int64_t dy = y2 > y1 ? y2 - y1 : y1 - y2;
    const bool xMajor = dx >= dy;
    int64_t a1 = xMajor ? x1 : y1, b1 = xMajor ? y1 : x1;
    int64_t a2 = xMajor ? x2 : y2, b2 = xMajor ? y2 : x2;
    if (a1 > a2) {
        std::swap(a1, a2);
        std::swap(b1, b2);
    }
    const int64_t limitA = xMajor ? maxX : maxY;
    const int64_t da = a2 - a1;
    const int64_t db = b2 - b1;
    bool changed = false;
    const int64_t lo = a1 > 0 ? a1 : 0;
    const int64_t hi = a2 < limitA ? a2 : limitA;
    // Only the range walked is clipped. The minor coordinate is still measured from a1, so a line
    // that starts off the screen keeps its slope.
    for (int64_t a = lo; a <= hi; ++a) {
        int64_t b = b1;
        if (da != 0) {
            // Floor of (2 * step * db + da) / (2 * da), which is step * db / da plus one half. For
            // (0,0) to (4,2), step 1 gives 8 / 8, so 0.5 rounds up to 1. For (0,0) to (4,-2), step
            // 2 gives -4 / 8, cut to 0 and then lowered to -1. The wide type holds products that
            // would overflow 64 bits.
            const __int128 num = static_cast<__int128>(2) * (a - a1) * db + da;
            const __int128 den = static_cast<__int128>(2) * da;
            __int128 q = num / den;
            if (num % den != 0 && num < 0) {
                --q;
            }
            b = b1 + static_cast<int64_t>(q);
        }
        changed = (xMajor ? set(page, colour, a, b) : set(page, colour, b, a)) || changed;
    }
    return changed;
}

bool bar(Page& page, uint8_t colour, int x1, int y1, int x2, int y2)
{
    return rect(page, colour, std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2));
}

bool polygonFill(Page& page, uint8_t colour, const ScreenPoint points[4])
{
    bool changed = false;
    for (int64_t y = 0; y <= maxY; ++y) {
        int64_t starts[4];
        int found = 0;
        for (int i = 0; i < 4; ++i) {
            const ScreenPoint& p = points[i];
            const ScreenPoint& q = points[(i + 1) % 4];
            if (p.y == q.y) {
                continue;
            }
            const ScreenPoint& a = p.y < q.y ? p : q;
            const ScreenPoint& b = p.y < q.y ? q : p;
            // An edge owns its upper end but not its lower one, so a corner shared by two edges is
            // not counted twice on the way down and the crossings of a row come in pairs.
            if (y < a.y || y >= b.y) {
                continue;
            }
            const int64_t den = static_cast<int64_t>(b.y) - a.y;
            const int64_t num = static_cast<int64_t>(a.x) * den + (y - a.y) * (static_cast<int64_t>(b.x) - a.x);
            int j = found++;
            const int64_t start = ceilDiv(num, den);
            // Insertion sort: larger starts move right, so neighbouring entries bound the inside
            // spans.
            for (; j > 0 && starts[j - 1] > start; --j) {
                starts[j] = starts[j - 1];
            }
            starts[j] = start;
        }
        for (int k = 0; k + 1 < found; k += 2) {
            // The right crossing is excluded. A square from (10,10) to (20,20) fills columns and
            // rows 10 to 19.
            changed = rect(page, colour, starts[k], y, starts[k + 1] - 1, y) || changed;
        }
    }
    return changed;
}

bool textAt(Page& page, uint8_t colour, int64_t left, int64_t top, int64_t n, std::string_view text)
{
    bool changed = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const uint8_t* glyph = font8x8[static_cast<uint8_t>(text[i])];
        const int64_t cellLeft = left + static_cast<int64_t>(i) * 8 * n;
        if (cellLeft > maxX) {
            break;
        }
        for (int row = 0; row < 8; ++row) {
            for (int col = 0; col < 8; ++col) {
                // The top bit of a glyph row is its leftmost dot. Each dot becomes an n by n
                // square, so at size 2 the fourth character starts 48 pixels right of left.
                if ((glyph[row] & (0x80u >> col)) != 0) {
                    const int64_t px = cellLeft + col * n;
                    const int64_t py = top + row * n;
                    changed = rect(page, colour, px, py, px + n - 1, py + n - 1) || changed;
                }
            }
        }
    }
    return changed;
}

} // namespace reference
