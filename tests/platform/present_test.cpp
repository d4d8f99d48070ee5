// Converting pages to true-colour pixels.

#include <gtest/gtest.h>

#include <vector>

#include "platform/headless/headless.h"
#include "platform/present.h"
#include "platform/screen.h"

namespace {

TEST(Present, PaletteIsTheStandardSixteenColours)
{
    EXPECT_EQ(vgaPalette[0], 0x000000u);
    EXPECT_EQ(vgaPalette[1], 0x0000AAu);
    EXPECT_EQ(vgaPalette[4], 0xAA0000u);
    EXPECT_EQ(vgaPalette[6], 0xAA5500u);
    EXPECT_EQ(vgaPalette[8], 0x555555u);
    EXPECT_EQ(vgaPalette[14], 0xFFFF55u);
    EXPECT_EQ(vgaPalette[15], 0xFFFFFFu);
    for (int i = 0; i < 16; ++i) {
        // The same colours with the top byte set to opaque; this loop covers the entries not
        // spelled out above.
        EXPECT_EQ(paletteArgb[i], 0xFF000000u | vgaPalette[i]) << i;
    }
}

TEST(Present, PageToRgbaMapsEveryPixelThroughThePalette)
{
    headlessReset();
    for (int y = 0; y < screenHeight; ++y) {
        for (int x = 0; x < screenWidth; ++x) {
            // Each row starts three colours further on than the one above, so swapped axes or a
            // slipped row give wrong colours.
            screen.pages[1][y][x] = static_cast<uint8_t>((x + 3 * y) % 16);
        }
    }
    // The loop wrote to the page directly, past the drawing functions, so the change has to be
    // reported by hand.
    markPageWritten(1);
    // The pitch counts pixels, not bytes, and is wider than the screen to leave seven padding
    // pixels per row.
    const int pitch = screenWidth + 7;
    std::vector<uint32_t> pixels(static_cast<size_t>(pitch) * screenHeight, 0x12345678u);
    pageToRgba(screen.pages[1], pixels.data(), pitch);
    for (int y = 0; y < screenHeight; ++y) {
        for (int x = 0; x < screenWidth; ++x) {
            ASSERT_EQ(pixels[static_cast<size_t>(y * pitch + x)], paletteArgb[(x + 3 * y) % 16]) << x << "," << y;
        }
        for (int x = screenWidth; x < pitch; ++x) {
            ASSERT_EQ(pixels[static_cast<size_t>(y * pitch + x)], 0x12345678u) << "padding untouched";
        }
    }
    // Three bytes per pixel in the order red, green, blue, with no alpha: 0xAA5500 becomes AA, 55,
    // 00.
    uint8_t rgb[screenWidth * 3];
    pageRowToRgb(screen.pages[1], 2, rgb);
    // Row 2 starts with colour 6 (brown).
    EXPECT_EQ(rgb[0], 0xAA);
    EXPECT_EQ(rgb[1], 0x55);
    EXPECT_EQ(rgb[2], 0x00);
}

} // namespace
