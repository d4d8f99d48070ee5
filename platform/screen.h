#pragma once
// The in-memory display behind graphics.h, as the backends and tests see it: three
// pages of 8-bit colour indices, the page on screen, and the drawing state.

#include <cstdint>

#include "platform/graphics.h"

// One page of colour indices, row by row.
using Page = uint8_t[screenHeight][screenWidth];

// Everything the graphics layer holds; one instance for the whole run.
struct alignas(64) Screen {
    Page pages[pageCount];           // pixel data of pages 0, 1, 2
    uint32_t pageVersion[pageCount]; // bumped by every change to a page's pixels
    uint16_t drawnBlocks[pageCount][screenHeight]; // per row, bit k set: pixels 64k..64k+63 may not be black
    int activePage;                  // the page drawing goes to
    int visiblePage;                 // the page on screen
    uint32_t showCount;              // number of showPage calls so far
    bool graphicsMode;               // true between openGraphics and closeGraphics
    int drawColour;                  // colour of lines, outlines and text
    int fillColour;                  // solid fill colour
    int textSize;                    // text magnification n
    int alignH;                      // 0 left, 1 centre
    int alignV;                      // 0 bottom, 1 centre, 2 top
    uint8_t stampRows[maxStampRows][screenWidth]; // a band's pixels, kept aside while a stamp is recorded
    uint16_t stampBlocks[screenHeight];           // the page's drawn blocks when the recording began
    uint32_t stampVersion;                        // the page's version when the recording began
};

// The display's state.
extern Screen screen;

// Pixels per bit of Screen::drawnBlocks; a row has screenWidth / drawnBlockWidth blocks.
constexpr int drawnBlockWidth = 64;
// Every block of a row.
constexpr uint16_t allDrawnBlocks = (1u << (screenWidth / drawnBlockWidth)) - 1;
static_assert(screenWidth % drawnBlockWidth == 0 && screenWidth / drawnBlockWidth <= 16);

// Tells the graphics layer that a page's pixels were written directly, not by drawing:
// the next clear then clears all of it (it clears only the blocks drawing touched).
void markPageWritten(int page);
// Puts the display back to its state at program start (text mode, all pages black).
void resetScreen();
// Sets the drawing state graphics start with: page 0 active and visible, colour 15,
// solid fill 15, text size 1, alignment left/top.
void resetDrawingState();

// The 16 colours of the standard VGA palette as 0xRRGGBB.
extern const uint32_t vgaPalette[16];

// The 8 x 8 font: one byte per row, bit 7 the leftmost dot, for characters 0..255
// (printable ASCII 32..126 drawn; others blank).
extern const uint8_t font8x8[256][8];

// A 64-bit FNV-1a hash of one page's pixels.
uint64_t pageHash(int page);
