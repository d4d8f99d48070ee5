#pragma once
// Where the picture goes on the page, free of any browser code so it can be checked
// natively: the 4:3 place of the window backend inside the page's stage, a canvas
// backing store of whole multiples of the picture (drawn nearest-neighbour) that the
// browser shrinks smoothly to that place, and the way back from the pointer to screen pixels.

#include <cstdint>

#include "platform/screen.h"
#include "platform/viewport.h"

// Rows of the text screen's picture (25 rows of 16 pixels).
constexpr int textPictureHeight = 400;
// Largest side of the canvas backing store in pixels.
constexpr int largestCanvasSide = 8192;

// The canvas's size and place for one stage size.
struct CanvasLayout {
    Viewport view;        // the picture's place in the stage, in device pixels
    double pixelRatio;    // device pixels per CSS pixel
    int backingWidth;     // canvas pixels across: 640 x a whole factor
    int backingHeight;    // canvas pixels down: the picture's rows x a whole factor
    double cssLeft;       // the canvas's left edge in the stage, CSS pixels
    double cssTop;        // its top edge in the stage, CSS pixels
    double cssWidth;      // its width on the page, CSS pixels
    double cssHeight;     // its height on the page, CSS pixels
};

// Lays the canvas out in a stage of a CSS size at a device pixel ratio, for a picture of
// 640 x pictureHeight (350 for a page, 400 for the text screen).
CanvasLayout layoutCanvas(double stageWidth, double stageHeight, double pixelRatio, int pictureHeight);
// Maps a pointer position in the stage (CSS pixels) to screen pixels 0..639 x 0..349.
void stageToScreen(const CanvasLayout& layout, double stageX, double stageY, int& screenX, int& screenY);
// One palette colour as a canvas pixel: bytes R, G, B, 255 in memory order.
uint32_t canvasColour(uint32_t argb);
// Converts a page to canvas pixels, 640 per row.
void pageToCanvas(const Page& page, uint32_t* pixels);
// Converts 0xAARRGGBB words to canvas pixels in place.
void argbToCanvas(uint32_t* pixels, int count);
