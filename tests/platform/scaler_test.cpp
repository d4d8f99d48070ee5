// The processor's picture scaling: whole-factor enlargement, then smoothing that samples
// the enlargement at each output pixel's centre and mixes the two nearest pixels.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <cstdint>
#include <vector>

#include "platform/present.h"
#include "platform/sdl/scaler.h"

namespace {

// Output of a scaler for a source of width x height words.
std::vector<uint32_t> scaled(const std::vector<uint32_t>& source, int width, int height, int factorX, int factorY,
                             int outWidth, int outHeight)
{
    PictureScaler scaler;
    // The taps must be set up for these exact sizes before scaling. Both pictures are stored
    // without padding, so their widths also serve as pitches.
    setUpScaler(scaler, width, height, factorX, factorY, outWidth, outHeight);
    std::vector<uint32_t> out(static_cast<size_t>(outWidth) * outHeight, 0x12345678u);
    scalePicture(scaler, source.data(), width, out.data(), outWidth);
    return out;
}

TEST(Scaler, MixesEachChannelByItsWeight)
{
    // The weight is the second colour's share in 256ths, so 0 returns the first colour exactly.
    EXPECT_EQ(mixColours(0xFF102030u, 0xFFF0E0D0u, 0), 0xFF102030u);
    EXPECT_EQ(mixColours(0xFF000000u, 0xFFFFFFFFu, 128), 0xFF808080u);
    // Each channel is rounded by itself: red is 170 * 64 / 256 = 42.5, up to 43 (2B), and blue 170
    // * 192 / 256 = 127.5, up to 128 (80).
    EXPECT_EQ(mixColours(0xFF0000AAu, 0xFFAA0000u, 64), 0xFF2B0080u);
    EXPECT_EQ(mixColours(0xFFFFFFFFu, 0xFFFFFFFFu, 200), 0xFFFFFFFFu) << "a colour mixed with itself stays";
}

TEST(Scaler, WholeFactorsRepeatEveryPixel)
{
    std::vector<uint32_t> source(640 * 350);
    for (size_t i = 0; i < source.size(); ++i) {
        // The multiplication scatters the colours, so a pixel fetched from one place off is very
        // likely to show.
        source[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
    }
    // 640 * 2 and 350 * 3 are exactly the output size, so no smoothing may take place.
    const std::vector<uint32_t> out = scaled(source, 640, 350, 2, 3, 1280, 1050);
    int wrong = 0;
    for (int y = 0; y < 1050; ++y) {
        for (int x = 0; x < 1280; ++x) {
            // Output pixel (5, 7) must come from source pixel (2, 2).
            wrong += out[static_cast<size_t>(y) * 1280 + x] == source[static_cast<size_t>(y / 3) * 640 + x / 2] ? 0 : 1;
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST(Scaler, TapsSampleTheEnlargementAtPixelCentres)
{
    // Source size, factor, output size: growing, exact, shrinking and odd sizes.
    const int cases[][3] = {{350, 3, 960}, {640, 2, 1280}, {640, 2, 1000}, {350, 2, 480}, {400, 3, 1080},
                            {640, 1, 320}, {350, 1, 333}, {640, 3, 1921}};
    for (const auto& c : cases) {
        const int n = c[0], factor = c[1], out = c[2];
        SCOPED_TRACE(std::to_string(n) + " x" + std::to_string(factor) + " to " + std::to_string(out));
        std::vector<ScaleTap> taps;
        scaleTaps(n, factor, out, taps);
        ASSERT_EQ(taps.size(), static_cast<size_t>(out));
        const double enlarged = static_cast<double>(n) * factor;
        for (int i = 0; i < out; ++i) {
            // Pixel k of the enlargement has its centre at k + 0.5, hence the half taken off. For
            // 640 x1 to 320, output 0 lands at 0.5, midway between pixels 0 and 1. When growing,
            // as from 1920 to 1921, the first position falls just below 0 and is held there.
            const double u = std::max(0.0, (i + 0.5) * enlarged / out - 0.5);
            double a = std::floor(u);
            double w = std::floor((u - a) * 256 + 0.5);
            // A fraction that rounds up to a full 256 means the next pixel alone, so it is carried
            // over and the weight stays within 0 to 255.
            if (w == 256) {
                a += 1;
                w = 0;
            }
            a = std::min(a, enlarged - 1);
            // At the far edge there is no next pixel, so both taps rest on the last one.
            const double b = std::min(a + 1, enlarged - 1);
            const ScaleTap& t = taps[static_cast<size_t>(i)];
            ASSERT_EQ(t.a, static_cast<int>(a) / factor) << "output " << i;
            ASSERT_EQ(t.b, static_cast<int>(b) / factor) << "output " << i;
            // Taps are source pixels, not enlarged ones. At factor 3, enlarged pixels 4 and 5 are
            // both source pixel 1, so nothing is mixed; 5 and 6 are pixels 1 and 2, and the weight
            // counts.
            ASSERT_EQ(t.weight, t.a == t.b ? 0 : static_cast<int>(w)) << "output " << i;
            ASSERT_GE(t.a, 0);
            ASSERT_LT(t.b, n);
        }
    }
}

TEST(Scaler, SmoothingMixesOnlyAcrossAnEdge)
{
    // Top half red, bottom half blue, a white column: shrinking down mixes only the rows
    // at the colour change, and across only the columns beside the white one.
    const int w = 64, h = 40;
    std::vector<uint32_t> source(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // White is tested first, so its column runs through both halves.
            source[static_cast<size_t>(y) * w + x] = x == 30 ? 0xFFFFFFFFu : (y < h / 2 ? 0xFFAA0000u : 0xFF0000AAu);
        }
    }
    const int outW = 150, outH = 110;
    const std::vector<uint32_t> out = scaled(source, w, h, 3, 3, outW, outH);
    int mixedRows = 0;
    for (int y = 0; y < outH; ++y) {
        const uint32_t c = out[static_cast<size_t>(y) * outW + 5];
        if (c != 0xFFAA0000u && c != 0xFF0000AAu) {
            ++mixedRows;
        }
        EXPECT_EQ(c >> 24, 0xFFu);
        EXPECT_EQ(out[static_cast<size_t>(y) * outW + outW - 1], c) << "a row is one colour away from the white column";
    }
    // Output rows step 120 / 110 enlarged rows, more than one, so at most one can fall between the
    // last red and first blue row; none at all is fine too.
    EXPECT_LE(mixedRows, 2);
    EXPECT_EQ(out[5], 0xFFAA0000u);
    EXPECT_EQ(out[static_cast<size_t>(outH - 1) * outW + 5], 0xFF0000AAu);
    int lit = 0;
    for (int x = 0; x < outW; ++x) {
        // Anything but pure red counts, including the mixed columns at either side of the white.
        lit += out[x] != 0xFFAA0000u ? 1 : 0;
    }
    EXPECT_GE(lit, 1);
    EXPECT_LE(lit, 3) << "the white column, a little over two output columns wide";
}

// An indexed picture and its changes, for scalePage.
struct IndexedPicture {
    int width;
    int height;
    std::vector<uint8_t> bytes;
    uint8_t& at(int x, int y) { return bytes[static_cast<size_t>(y) * width + x]; }
};

// What scalePicture draws for an indexed picture: the whole picture in true colour, scaled.
std::vector<uint32_t> scaledWhole(const IndexedPicture& p, int factorX, int factorY, int outW, int outH)
{
    std::vector<uint32_t> colours(p.bytes.size());
    for (size_t i = 0; i < colours.size(); ++i) colours[i] = paletteArgb[p.bytes[i] & 15u];
    return scaled(colours, p.width, p.height, factorX, factorY, outW, outH);
}

TEST(ScalePage, DrawsWhatScalingTheWholePictureDrawsAfterEveryChange)
{
    // Source, whole factors and output: the window at 1280 x 960, smaller, odd and shrunk
    // sizes, one to one, and the text screen's 400 rows.
    const int sizes[][6] = {{640, 350, 2, 3, 1280, 960}, {640, 350, 2, 2, 1000, 700}, {640, 350, 1, 1, 640, 350},
                            {640, 350, 1, 1, 333, 201}, {640, 400, 3, 3, 1921, 1081}, {37, 23, 3, 5, 100, 97}};
    for (const auto& z : sizes) {
        const int w = z[0], h = z[1], fx = z[2], fy = z[3], outW = z[4], outH = z[5];
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + " to " + std::to_string(outW) + "x" +
                     std::to_string(outH));
        IndexedPicture p{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h)};
        uint32_t seed = 12345;
        const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
        for (uint8_t& b : p.bytes) b = static_cast<uint8_t>(next() >> 28);
        PictureScaler scaler;
        setUpScaler(scaler, w, h, fx, fy, outW, outH);
        // The output starts as garbage: the first call must draw all of it.
        std::vector<uint32_t> out(static_cast<size_t>(outW) * outH, 0x12345678u);
        // Each step changes the picture (a byte's high bits ignored, as the palette does).
        const std::vector<std::pair<const char*, std::function<void()>>> steps = {
            {"first picture", [] {}},
            {"nothing changed", [] {}},
            {"one pixel inside", [&] { p.at(w / 2, h / 2) ^= 5; }},
            {"the four corners", [&] { p.at(0, 0) ^= 1; p.at(w - 1, 0) ^= 2; p.at(0, h - 1) ^= 3; p.at(w - 1, h - 1) ^= 4; }},
            {"scattered stars", [&] { for (int i = 0; i < 40; ++i) p.at(static_cast<int>(next() % w), static_cast<int>(next() % h)) = static_cast<uint8_t>(next() >> 28); }},
            {"a block", [&] { for (int y = h / 4; y < h / 2; ++y) for (int x = w / 3; x < w / 2; ++x) p.at(x, y) = 9; }},
            {"a whole row and a whole column", [&] { for (int x = 0; x < w; ++x) p.at(x, 1) = 14; for (int y = 0; y < h; ++y) p.at(w - 2, y) = 2; }},
            {"high bits only", [&] { p.at(3, 3) |= 0x30; }},
            {"everything", [&] { for (uint8_t& b : p.bytes) b = static_cast<uint8_t>(next() >> 28); }},
        };
        for (const auto& [what, change] : steps) {
            change();
            // The working row carries nothing from one call to the next.
            std::fill(scaler.mixed.begin(), scaler.mixed.end(), 0xDEADBEEFu);
            const ScaledRows rows = scalePage(scaler, p.bytes.data(), w, paletteArgb, out.data(), outW);
            EXPECT_TRUE(out == scaledWhole(p, fx, fy, outW, outH)) << what;
            EXPECT_LE(0, rows.top);
            EXPECT_LE(rows.top, rows.bottom);
            EXPECT_LE(rows.bottom, outH);
        }
    }
}

TEST(ScalePage, WritesOnlyThePixelsThatReadAChangedPixel)
{
    const int w = 640, h = 350, outW = 1280, outH = 960;
    IndexedPicture p{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h, 1)};
    PictureScaler scaler;
    setUpScaler(scaler, w, h, 2, 3, outW, outH);
    std::vector<uint32_t> out(static_cast<size_t>(outW) * outH);
    const ScaledRows first = scalePage(scaler, p.bytes.data(), w, paletteArgb, out.data(), outW);
    EXPECT_TRUE(first.whole);
    EXPECT_EQ(first.top, 0);
    EXPECT_EQ(first.bottom, outH);

    // A pixel that did not change is not drawn again: poison the output, change one pixel.
    constexpr uint32_t poison = 0x01020304u;
    std::fill(out.begin(), out.end(), poison);
    p.at(100, 200) = 12;
    const ScaledRows rows = scalePage(scaler, p.bytes.data(), w, paletteArgb, out.data(), outW);
    EXPECT_FALSE(rows.whole);
    const std::vector<uint32_t> expected = scaledWhole(p, 2, 3, outW, outH);
    // Only pixels near it are drawn again: within 16 source columns (32 output columns)
    // of it, in the rows that read its row (960 rows from 1050: at most four).
    int written = 0;
    int firstRow = outH;
    int lastRow = -1;
    for (int y = 0; y < outH; ++y) {
        for (int x = 0; x < outW; ++x) {
            const size_t i = static_cast<size_t>(y) * outW + x;
            if (out[i] == poison) continue;
            ++written;
            EXPECT_EQ(out[i], expected[i]) << x << "," << y;
            EXPECT_GE(x, 200 - 32) << x << "," << y;
            EXPECT_LE(x, 201 + 32) << x << "," << y;
            firstRow = std::min(firstRow, y);
            lastRow = std::max(lastRow, y);
        }
    }
    EXPECT_LE(lastRow - firstRow, 3);
    EXPECT_EQ(rows.top, firstRow);
    EXPECT_EQ(rows.bottom, lastRow + 1);
    EXPECT_GE(written, 2 * 2);
    EXPECT_LE(written, 32 * 4);
    // Every pixel reading the changed one was written.
    for (int y = 0; y < outH; ++y) {
        for (int x = 200; x <= 201; ++x) {
            const size_t i = static_cast<size_t>(y) * outW + x;
            if (expected[i] != paletteArgb[1]) {
                EXPECT_NE(out[i], poison) << x << "," << y;
            }
        }
    }
    // Nothing changed: nothing written. A forgotten picture is drawn whole.
    std::fill(out.begin(), out.end(), poison);
    const ScaledRows none = scalePage(scaler, p.bytes.data(), w, paletteArgb, out.data(), outW);
    EXPECT_EQ(none.top, none.bottom);
    EXPECT_EQ(std::count(out.begin(), out.end(), poison), static_cast<long>(out.size()));
    forgetDrawnPage(scaler);
    const ScaledRows again = scalePage(scaler, p.bytes.data(), w, paletteArgb, out.data(), outW);
    EXPECT_TRUE(again.whole);
    EXPECT_TRUE(out == expected);
}

} // namespace
