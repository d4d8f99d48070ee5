#pragma once
// Turning an indexed page into true-colour pixels, for presenting on screen and for images.

#include <cstdint>

#include "platform/screen.h"

// The 16 palette colours as 32-bit words 0xAARRGGBB with alpha 0xFF.
extern const uint32_t paletteArgb[16];

// Converts a page to 32-bit 0xAARRGGBB words (alpha 0xFF), 640 per row; rows are
// pitchPixels words apart (at least 640).
void pageToRgba(const Page& page, uint32_t* pixels, int pitchPixels);
// Converts one row of a page to 640 x 3 bytes R, G, B.
void pageRowToRgb(const Page& page, int row, uint8_t* rgb);
