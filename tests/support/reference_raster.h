#pragma once
// A slow, pixel-by-pixel rasterizer with the pixel rules of platform/graphics.cpp, kept as
// the reference the fast one is compared against. Each call draws into a plain page and
// returns whether any pixel changed; coordinates are clipped to the screen.

#include <cstdint>
#include <string_view>

#include "platform/screen.h"

namespace reference {

// Draws a line, both end points set.
bool line(Page& page, uint8_t colour, int64_t x1, int64_t y1, int64_t x2, int64_t y2);
// Fills a rectangle, corners included (corners in any order).
bool bar(Page& page, uint8_t colour, int x1, int y1, int x2, int y2);
// Fills a 4-point polygon by the even-odd rule (no outline).
bool polygonFill(Page& page, uint8_t colour, const ScreenPoint points[4]);
// Draws a text's dots at size n with its top-left corner at (left, top), clipped.
bool textAt(Page& page, uint8_t colour, int64_t left, int64_t top, int64_t n, std::string_view text);

} // namespace reference
