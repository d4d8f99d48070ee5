#pragma once
// The LZW coding of GIF image data, with a directly indexed string table: a code's
// follower for each pixel value is one array element, so finding the longest known
// string takes one load a pixel. Runs of one value (the transparent pixels of a frame's
// unchanged parts, above all) skip even that: the codes of the strings of one value
// repeated are kept by length, and a run is measured and jumped in one step. The codes
// are the same, bit for bit, as giflib's coder gives for the same pixels (the same table,
// widths and clearing when it is full).

#include <cstddef>
#include <cstdint>
#include <vector>

// Largest code a GIF may use (12 bits).
constexpr int lzwMaxCode = 4095;

// A coder's tables, kept between images so that coding allocates nothing once warm.
struct LzwCoder {
    int bits = 0;                 // pixel bits the table was made for
    std::vector<uint16_t> next;   // next[code << bits | pixel]: the code of that string, 0 when unknown
    std::vector<uint16_t> runCode; // runCode[pixel * (lzwMaxCode + 2) + k]: the code of pixel repeated k times
    std::vector<uint16_t> runKnown; // runKnown[pixel]: the longest such string with a code
    std::vector<uint8_t> blocks;  // the coded data as GIF sub-blocks (length byte, up to 255 bytes)
};

// Codes count pixels (each below 1 << bits; bits from 2 to 8, the code size written
// before the data) into coder.blocks: sub-blocks of up to 255 bytes, each led by its
// length, without the empty block that ends the image.
void lzwEncode(LzwCoder& coder, const uint8_t* pixels, std::size_t count, int bits);
