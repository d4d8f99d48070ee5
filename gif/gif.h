#pragma once
// Animated GIF writing with giflib: 640 x 350 pages of palette indices 0..15 become one
// looping animation with a single global 16-colour palette, scaled by whole rows and
// columns. A page is kept only when it is at least gifMinFrameMicros after the last one
// kept (at 70 pages a second: every second page); delays in 1/100 s follow the rounded
// running time, so every prefix stays within 1/200 s of the pages' own times. Each frame
// after the first holds only the rectangle that changed, unchanged pixels transparent.
// The file is written beside its final name and renamed into place when complete.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "gif/lzw.h"
#include "platform/output_file.h"

struct GifFileType;

// Width and height of a page handed to the writer.
constexpr int gifPageWidth = 640;
constexpr int gifPageHeight = 350;
// Picture size when none is asked for: 4:3 as the window shows the page.
constexpr int gifDefaultWidth = 640;
constexpr int gifDefaultHeight = 480;
// Largest width or height accepted.
constexpr int gifMaxSide = 4096;
// Shortest time a frame is shown (µs): browsers slow shorter GIF delays to 1/10 s.
constexpr uint64_t gifMinFrameMicros = 20000;
// Longest delay one frame can hold, in 1/100 s (a 16-bit field).
constexpr int gifMaxDelay = 65535;

// Size of the written picture in pixels.
struct GifSize {
    int width;  // 1..gifMaxSide
    int height; // 1..gifMaxSide
};

// What a finished file holds.
struct GifStats {
    uint32_t frames;   // frames written
    uint64_t bytes;    // size of the file
    uint64_t centis;   // sum of the frame delays, 1/100 s
    uint64_t micros;   // the time the pages covered, µs
};

// A frame kept but not yet written: the scaled picture and when it began on the timeline.
struct GifHeldFrame {
    std::vector<uint8_t> pixels; // width x height palette indices
    uint64_t start;              // timeline µs
};

// One GIF being written; fields are the writer's own, read them through the functions.
// giflib keeps its address, so it must not be moved or copied while open.
struct GifWriter {
    GifFileType* gif = nullptr;       // giflib's encoder state
    OutputFile output;                // the file under its temporary name
    std::string path;                 // final name
    GifSize size{gifDefaultWidth, gifDefaultHeight}; // output size
    std::vector<int> sourceRow;       // page row shown on each output row
    std::vector<int> sourceColumn;    // page column shown on each output column
    GifHeldFrame held[2];             // frames waiting for the next one's start time
    int heldCount = 0;                // how many of held are in use
    std::vector<uint8_t> canvas;      // the picture as the last written frame leaves it
    std::vector<uint8_t> scratch;     // a page being scaled
    std::vector<uint8_t> rect;        // the rectangle of a frame being written
    LzwCoder lzw;                     // the coder of its pixels and its tables
    std::vector<uint8_t> candidate;   // a page that came too soon after the last kept one
    bool hasCandidate = false;        // candidate holds such a page
    bool anyWritten = false;          // the first (full) frame is out
    uint64_t offset = 0;              // µs cut out of the timeline so far
    bool cut = false;                 // the shown picture ended at cutAt; time until the next page is left out
    uint64_t cutAt = 0;               // timeline µs where it ended
    uint64_t lastMicros = 0;          // time of the last page handed in
    bool started = false;             // a page was handed in
    uint32_t frames = 0;              // frames written
    uint64_t bytes = 0;               // bytes written
    uint64_t centis = 0;              // delays written
    uint64_t micros = 0;              // timeline time the written frames cover
    bool failed = false;              // an error happened; error says which
    std::string error;                // one-line message of the first error
    int writeErrno = 0;               // errno of a failed write
};

// Starts a GIF at path: makes the temporary file beside it and writes the header, the
// palette (palette[i] is 0xRRGGBB) and the loop block. An existing file at path is an
// error unless replace. False with gifError set when it cannot.
bool gifOpen(GifWriter& writer, const std::string& path, const uint32_t palette[16], GifSize size, bool replace);
// Hands in a page (gifPageHeight rows of gifPageWidth indices) shown from virtual time
// micros on; times must not go backwards. Errors are kept for gifClose.
void gifAddPage(GifWriter& writer, const uint8_t* page, uint64_t micros);
// The page shown last stops being part of the animation at micros; the time until the
// next page handed in is left out.
void gifCut(GifWriter& writer, uint64_t micros);
// Ends the last page at micros (unless cut earlier), writes what is held, closes the file
// and renames it to its final name. False with gifError set (and no file left) on failure.
bool gifClose(GifWriter& writer, uint64_t endMicros);
// Stops writing and removes the temporary file; the final name is left untouched.
void gifAbandon(GifWriter& writer);
// The first error's one-line message.
const std::string& gifError(const GifWriter& writer);
// Frames, bytes and time written so far (complete after gifClose).
GifStats gifStats(const GifWriter& writer);
