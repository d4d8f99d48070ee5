/*
 * Looks up each pixel's colour index in a 16-entry table, giving a whole page as 32-bit words or
 * one row as R, G, B bytes.
 */
#include "platform/present.h"

// Same colours as vgaPalette, spelled out so the table is constant-initialised.
const uint32_t paletteArgb[16] = {
    0xFF000000u, 0xFF0000AAu, 0xFF00AA00u, 0xFF00AAAAu,
    0xFFAA0000u, 0xFFAA00AAu, 0xFFAA5500u, 0xFFAAAAAAu,
    0xFF555555u, 0xFF5555FFu, 0xFF55FF55u, 0xFF55FFFFu,
    0xFFFF5555u, 0xFFFF55FFu, 0xFFFFFF55u, 0xFFFFFFFFu,
};

void pageToRgba(const Page& page, uint32_t* pixels, int pitchPixels)
{
    for (int y = 0; y < screenHeight; ++y) {
        const uint8_t* src = page[y];
        // The pitch counts words, not bytes; words past screenWidth in each row are left
        // untouched.
        uint32_t* dst = pixels + static_cast<long>(y) * pitchPixels;
        for (int x = 0; x < screenWidth; ++x) {
            // The mask keeps the index inside the table: 17 reads colour 1.
            dst[x] = paletteArgb[src[x] & 15u];
        }
    }
}

void pageRowToRgb(const Page& page, int row, uint8_t* rgb)
{
    const uint8_t* src = page[row];
    for (int x = 0; x < screenWidth; ++x) {
        const uint32_t c = vgaPalette[src[x] & 15u];
        rgb[3 * x] = static_cast<uint8_t>(c >> 16);
        rgb[3 * x + 1] = static_cast<uint8_t>(c >> 8);
        rgb[3 * x + 2] = static_cast<uint8_t>(c);
    }
}
