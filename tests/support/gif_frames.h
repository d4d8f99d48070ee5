#pragma once
// Reading a written GIF back with giflib's decoder, for the tests: every frame expanded
// to the full picture it leaves on screen, with its delay and transparency.

#include <cstdint>
#include <string>
#include <vector>

// One frame as stored and the whole picture after it is drawn.
struct DecodedFrame {
    int left, top, width, height; // the stored rectangle
    int delay;                    // 1/100 s
    int transparent;              // transparent index, -1 for none
    int disposal;                 // giflib's disposal mode
    std::vector<uint8_t> picture; // the full picture after this frame, palette indices
};

// A whole decoded GIF.
struct DecodedGif {
    int width = 0, height = 0;       // canvas size
    std::vector<uint32_t> palette;   // the global colour table as 0xRRGGBB
    bool loops = false;              // an application block asks to loop for ever
    bool localPalettes = false;      // some frame brings its own colour table
    std::vector<DecodedFrame> frames; // in order
};

// Decodes a file with DGifSlurp; false (and a message in error) when giflib refuses it.
bool decodeGif(const std::string& path, DecodedGif& gif, std::string& error);

// A 640 x 350 page scaled to width x height by nearest rows and columns.
std::vector<uint8_t> scalePicture(const uint8_t* page, int width, int height);
