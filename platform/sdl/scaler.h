#pragma once
// Scaling the picture on the processor, for renderers that would otherwise scale in
// software far more slowly: the picture is first enlarged by whole factors (each pixel
// repeated), then smoothed to the window's size by sampling the enlargement at each
// window pixel's centre and mixing the two nearest pixels on each axis (weights in
// 256ths). No window-library types appear here.

#include <cstdint>
#include <vector>

// Where one output column (or row) takes its colour: source pixels a and b, b weighted
// weight / 256 and a the rest (weight 0: a alone).
struct ScaleTap {
    int a;
    int b;
    int weight;
};

// The set-up for one source size, whole factors and output size.
struct PictureScaler {
    int sourceWidth = 0;          // source pixels per row
    int sourceHeight = 0;         // source rows
    int factorX = 1;              // whole enlargement across
    int factorY = 1;              // whole enlargement down
    int width = 0;                // output pixels per row
    int height = 0;               // output rows
    bool columnsRepeat = false;   // every output column is source column x / factorX
    std::vector<ScaleTap> columns; // one per output column
    std::vector<ScaleTap> rows;    // one per output row
    std::vector<uint32_t> mixed;   // one source row mixed from two
    // For scalePage: the indexed picture drawn last; per source row, which blocks of
    // blockWidth columns changed since (bit k for block k); per source column, the output
    // columns that read it (first to last).
    std::vector<uint8_t> drawnPage;
    bool drawnValid = false;        // drawnPage is what the output shows
    int blockWidth = 16;            // columns per block, so that a row has at most 64
    std::vector<uint64_t> changedBlocks;
    std::vector<int> readingFirst;
    std::vector<int> readingLast;
};

// The output rows scalePage wrote: top to bottom - 1 (top == bottom: none), and whether
// the whole picture was drawn.
struct ScaledRows {
    int top;
    int bottom;
    bool whole;
};

// The taps of one axis: source size n enlarged by factor, then smoothed to size out.
void scaleTaps(int n, int factor, int out, std::vector<ScaleTap>& taps);
// Prepares a scaler; memory is taken only when a size differs from the last one.
void setUpScaler(PictureScaler& scaler, int sourceWidth, int sourceHeight, int factorX, int factorY, int width,
                 int height);
// Draws a source of 0xAARRGGBB words (rows sourcePitch words apart) into out (rows
// outPitch words apart) at the scaler's output size.
void scalePicture(PictureScaler& scaler, const uint32_t* source, int sourcePitch, uint32_t* out, int outPitch);
// Draws an indexed picture (bytes, rows pagePitch apart, colour palette[byte & 15]) into out
// at the scaler's output size, exactly as scalePicture draws its colours; after the first
// call only the output pixels that read a source pixel changed since the last call are
// written (the output must still hold what the last call drew). After a new set-up or
// forgetDrawnPage the whole picture is drawn.
ScaledRows scalePage(PictureScaler& scaler, const uint8_t* page, int pagePitch, const uint32_t* palette, uint32_t* out,
                     int outPitch);
// Makes the next scalePage draw the whole picture (the output was drawn over meanwhile).
void forgetDrawnPage(PictureScaler& scaler);
// Mixes two 0xAARRGGBB colours, the second weighted weight / 256 (each channel rounded to
// the nearest value, halves up).
uint32_t mixColours(uint32_t first, uint32_t second, int weight);
