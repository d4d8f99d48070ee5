/*
 * Scales a picture in two passes per output row: two source rows are mixed down the picture, then
 * the pixels of that one row are mixed or repeated across it. setUpScaler must run before
 * scalePicture, since it works out in advance which source pixels and weights feed each output
 * column and row. Drawing then only follows those tables, and skips the mixing wherever a weight
 * is zero.
 */
#include "platform/sdl/scaler.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {

constexpr int weightOne = 256;

// Writes each of n source pixels k times in a row; the usual factors get loops of their
// own that the compiler turns into vector stores.
void repeatColumns(const uint32_t* src, int n, int k, uint32_t* dst)
{
    switch (k) {
    case 1:
        std::memcpy(dst, src, static_cast<size_t>(n) * sizeof(uint32_t));
        return;
    case 2:
        for (int x = 0; x < n; ++x) {
            dst[2 * x] = src[x];
            dst[2 * x + 1] = src[x];
        }
        return;
    case 3:
        for (int x = 0; x < n; ++x) {
            dst[3 * x] = src[x];
            dst[3 * x + 1] = src[x];
            dst[3 * x + 2] = src[x];
        }
        return;
    default:
        for (int x = 0; x < n; ++x) {
            std::fill(dst + x * k, dst + x * k + k, src[x]);
        }
    }
}

} // namespace

// The weight must lie in 0..256. A channel's sum is at most 255 * 256 + 128 = 65408, which fits in
// 16 bits, so nothing carries into its neighbour. Mixing 0 and 255 at weight 128 gives (32640 +
// 128) >> 8 = 128.
uint32_t mixColours(uint32_t first, uint32_t second, int weight)
{
    const uint32_t w = static_cast<uint32_t>(weight);
    const uint32_t v = weightOne - w;
    // Red and blue, then alpha and green, each pair in one multiplication.
    const uint32_t rb = (((first & 0xFF00FFu) * v + (second & 0xFF00FFu) * w + 0x800080u) >> 8) & 0xFF00FFu;
    const uint32_t ag = (((first >> 8) & 0xFF00FFu) * v + ((second >> 8) & 0xFF00FFu) * w + 0x800080u) & 0xFF00FF00u;
    return rb | ag;
}

// With n = 2, factor = 2 and out = 3, the middle pixel has num = 9 and den = 6, so a = 1 and
// weight = 128 in the enlargement: an even mix of source pixels 0 and 1. The outer two each fall
// within one source pixel.
void scaleTaps(int n, int factor, int out, std::vector<ScaleTap>& taps)
{
    taps.resize(static_cast<size_t>(std::max(out, 0)));
    const int64_t enlarged = static_cast<int64_t>(n) * factor;
    for (int i = 0; i < out; ++i) {
        // The output pixel's centre in the enlargement, less half a pixel:
        // u = ((2i + 1) enlarged - out) / (2 out), clamped to the first pixel.
        const int64_t num = (2 * static_cast<int64_t>(i) + 1) * enlarged - out;
        const int64_t den = 2 * static_cast<int64_t>(out);
        int64_t a = 0;
        int64_t weight = 0;
        if (num > 0) {
            a = num / den;
            weight = ((num - a * den) * weightOne + out) / den; // rounded to the nearest 256th
            // Rounding can reach a full 256, which is the next pixel alone; carrying it over keeps
            // weights in 0..255.
            if (weight == weightOne) {
                ++a;
                weight = 0;
            }
        }
        a = std::min(a, enlarged - 1);
        const int64_t b = std::min(a + 1, enlarged - 1);
        ScaleTap tap{static_cast<int>(a / factor), static_cast<int>(b / factor), static_cast<int>(weight)};
        // Both neighbours are copies of one source pixel, so mixing would change nothing; a zero
        // weight lets scalePicture skip it.
        if (tap.a == tap.b) {
            tap.weight = 0;
        }
        taps[static_cast<size_t>(i)] = tap;
    }
}

void setUpScaler(PictureScaler& scaler, int sourceWidth, int sourceHeight, int factorX, int factorY, int width,
                 int height)
{
    if (scaler.sourceWidth == sourceWidth && scaler.sourceHeight == sourceHeight && scaler.factorX == factorX &&
        scaler.factorY == factorY && scaler.width == width && scaler.height == height) {
        return;
    }
    scaler.sourceWidth = sourceWidth;
    scaler.sourceHeight = sourceHeight;
    scaler.factorX = std::max(factorX, 1);
    scaler.factorY = std::max(factorY, 1);
    scaler.width = width;
    scaler.height = height;
    scaleTaps(sourceWidth, scaler.factorX, width, scaler.columns);
    scaleTaps(sourceHeight, scaler.factorY, height, scaler.rows);
    scaler.mixed.resize(static_cast<size_t>(std::max(sourceWidth, 0)));
    // At an exact multiple num / den is i with no remainder, so the check of each tap passes; the
    // loop stops at the first that differs.
    scaler.columnsRepeat = width == sourceWidth * scaler.factorX;
    for (int i = 0; i < width && scaler.columnsRepeat; ++i) {
        const ScaleTap& t = scaler.columns[static_cast<size_t>(i)];
        scaler.columnsRepeat = t.weight == 0 && t.a == i / scaler.factorX;
    }
}

void scalePicture(PictureScaler& scaler, const uint32_t* source, int sourcePitch, uint32_t* out, int outPitch)
{
    const size_t rowBytes = static_cast<size_t>(scaler.width) * sizeof(uint32_t);
    // The tap of the last row built, not copied; rows since then are copies of it, so the row
    // directly above always holds its pixels.
    const ScaleTap* previous = nullptr;
    for (int j = 0; j < scaler.height; ++j) {
        uint32_t* dst = out + static_cast<ptrdiff_t>(j) * outPitch;
        const ScaleTap& row = scaler.rows[static_cast<size_t>(j)];
        // A row made like the one above it (the whole enlargement repeats rows) is a copy.
        if (previous != nullptr && previous->a == row.a && previous->b == row.b && previous->weight == row.weight) {
            std::memcpy(dst, dst - outPitch, rowBytes);
            continue;
        }
        previous = &row;
        const uint32_t* src = source + static_cast<ptrdiff_t>(row.a) * sourcePitch;
        // Mixing whole rows first means the column step reads a single row, whichever way it goes.
        if (row.weight != 0) {
            const uint32_t* next = source + static_cast<ptrdiff_t>(row.b) * sourcePitch;
            uint32_t* mixed = scaler.mixed.data();
            for (int x = 0; x < scaler.sourceWidth; ++x) {
                mixed[x] = mixColours(src[x], next[x], row.weight);
            }
            src = mixed;
        }
        if (scaler.columnsRepeat) {
            repeatColumns(src, scaler.sourceWidth, scaler.factorX, dst);
        } else {
            for (int i = 0; i < scaler.width; ++i) {
                const ScaleTap& c = scaler.columns[static_cast<size_t>(i)];
                dst[i] = c.weight == 0 ? src[c.a] : mixColours(src[c.a], src[c.b], c.weight);
            }
        }
    }
}
