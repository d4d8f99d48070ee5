#include "platform/sdl/scaler.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

namespace {

constexpr int weightOne = 256;
// A row's changes are kept as a 64-bit mask of blocks of at least 16 columns: narrow enough
// that a moved star redraws little, wide enough to compare a block in two words.
constexpr int maxBlocks = 64;
constexpr int minBlockWidth = 16;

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
    scaler.columnsRepeat = width == sourceWidth * scaler.factorX;
    for (int i = 0; i < width && scaler.columnsRepeat; ++i) {
        const ScaleTap& t = scaler.columns[static_cast<size_t>(i)];
        scaler.columnsRepeat = t.weight == 0 && t.a == i / scaler.factorX;
    }
    // Output column i reads source columns a..b of its tap, both rising with i: the columns
    // reading source column x run from the first whose b reaches x to the last whose a does.
    const size_t columns = static_cast<size_t>(std::max(sourceWidth, 0));
    scaler.readingFirst.assign(columns, width);
    scaler.readingLast.assign(columns, -1);
    int first = 0;
    int last = -1;
    for (int x = 0; x < sourceWidth; ++x) {
        while (first < width && scaler.columns[static_cast<size_t>(first)].b < x) ++first;
        while (last + 1 < width && scaler.columns[static_cast<size_t>(last + 1)].a <= x) ++last;
        scaler.readingFirst[static_cast<size_t>(x)] = first;
        scaler.readingLast[static_cast<size_t>(x)] = last;
    }
    scaler.drawnPage.assign(columns * static_cast<size_t>(std::max(sourceHeight, 0)), 0);
    scaler.blockWidth = std::max(minBlockWidth, (sourceWidth + maxBlocks - 1) / maxBlocks);
    scaler.changedBlocks.assign(static_cast<size_t>(std::max(sourceHeight, 0)), 0);
    scaler.drawnValid = false;
}

void forgetDrawnPage(PictureScaler& scaler)
{
    scaler.drawnValid = false;
}

namespace {

// The mask of blocks of width columns where two rows of n bytes differ.
uint64_t changedMask(const uint8_t* now, const uint8_t* was, int n, int width)
{
    if (std::memcmp(now, was, static_cast<size_t>(n)) == 0) return 0;
    uint64_t mask = 0;
    for (int x = 0, k = 0; x < n; x += width, ++k) {
        const int w = std::min(width, n - x);
        if (std::memcmp(now + x, was + x, static_cast<size_t>(w)) != 0) mask |= uint64_t{1} << k;
    }
    return mask;
}

// Draws output columns outLo..outHi of output row dst, which reads source rows a and b
// (b weighted weight / 256), as scalePicture draws them.
void drawColumns(PictureScaler& scaler, const uint8_t* a, const uint8_t* b, int weight, const uint32_t* palette,
                 uint32_t* dst, int outLo, int outHi)
{
    if (scaler.columnsRepeat) {
        const int k = scaler.factorX;
        for (int x = outLo / k; x <= outHi / k; ++x) {
            const uint32_t c =
                weight == 0 ? palette[a[x] & 15u] : mixColours(palette[a[x] & 15u], palette[b[x] & 15u], weight);
            std::fill(dst + x * k, dst + x * k + k, c);
        }
        return;
    }
    // The source row (mixed from two) over the columns the output columns read, then each
    // output column from it.
    const int srcLo = scaler.columns[static_cast<size_t>(outLo)].a;
    const int srcHi = scaler.columns[static_cast<size_t>(outHi)].b;
    uint32_t* mixed = scaler.mixed.data();
    for (int x = srcLo; x <= srcHi; ++x) {
        mixed[x] = weight == 0 ? palette[a[x] & 15u] : mixColours(palette[a[x] & 15u], palette[b[x] & 15u], weight);
    }
    for (int i = outLo; i <= outHi; ++i) {
        const ScaleTap& c = scaler.columns[static_cast<size_t>(i)];
        dst[i] = c.weight == 0 ? mixed[c.a] : mixColours(mixed[c.a], mixed[c.b], c.weight);
    }
}

} // namespace

ScaledRows scalePage(PictureScaler& scaler, const uint8_t* page, int pagePitch, const uint32_t* palette, uint32_t* out,
                     int outPitch)
{
    const int n = scaler.sourceWidth;
    const int width = scaler.blockWidth;
    const int blocks = (n + width - 1) / width;
    const uint64_t everyBlock = blocks >= maxBlocks ? ~uint64_t{0} : (uint64_t{1} << blocks) - 1;
    const bool whole = !scaler.drawnValid;
    // The blocks of each source row that changed; they are kept for the next call.
    for (int r = 0; r < scaler.sourceHeight; ++r) {
        const uint8_t* now = page + static_cast<ptrdiff_t>(r) * pagePitch;
        uint8_t* was = scaler.drawnPage.data() + static_cast<ptrdiff_t>(r) * n;
        const uint64_t mask = whole ? everyBlock : changedMask(now, was, n, width);
        scaler.changedBlocks[static_cast<size_t>(r)] = mask;
        if (mask == everyBlock) {
            std::memcpy(was, now, static_cast<size_t>(n));
        } else {
            for (uint64_t m = mask; m != 0; m &= m - 1) {
                const int x = std::countr_zero(m) * width;
                std::memcpy(was + x, now + x, static_cast<size_t>(std::min(width, n - x)));
            }
        }
    }
    scaler.drawnValid = true;

    ScaledRows written{0, 0, whole};
    for (int j = 0; j < scaler.height; ++j) {
        const ScaleTap& row = scaler.rows[static_cast<size_t>(j)];
        uint64_t mask = scaler.changedBlocks[static_cast<size_t>(row.a)];
        if (row.weight != 0) mask |= scaler.changedBlocks[static_cast<size_t>(row.b)];
        if (mask == 0) continue;
        const uint8_t* a = page + static_cast<ptrdiff_t>(row.a) * pagePitch;
        const uint8_t* b = page + static_cast<ptrdiff_t>(row.b) * pagePitch;
        uint32_t* dst = out + static_cast<ptrdiff_t>(j) * outPitch;
        bool drawn = false;
        // Each run of changed blocks, and the output columns that read it (none where a
        // smaller picture skips them).
        while (mask != 0) {
            const int first = std::countr_zero(mask);
            const int run = std::countr_one(mask >> first);
            mask = run + first >= maxBlocks ? 0 : mask & ~(((uint64_t{1} << run) - 1) << first);
            const int lo = first * width;
            const int hi = std::min((first + run) * width, n) - 1;
            const int outLo = scaler.columnsRepeat ? lo * scaler.factorX : scaler.readingFirst[static_cast<size_t>(lo)];
            const int outHi =
                scaler.columnsRepeat ? (hi + 1) * scaler.factorX - 1 : scaler.readingLast[static_cast<size_t>(hi)];
            if (outLo > outHi) continue;
            drawColumns(scaler, a, b, row.weight, palette, dst, outLo, outHi);
            drawn = true;
        }
        if (drawn) {
            if (written.top == written.bottom) written.top = j;
            written.bottom = j + 1;
        }
    }
    return written;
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
