#pragma once
// Where the 640 x 350 picture sits in a window of any size: the 4:3 shape of a VGA
// monitor, centred, with black bars, and the way back from window to screen pixels.

// The picture's place in the window and the whole-multiple scale used before smoothing.
struct Viewport {
    int x, y;          // top-left of the picture in the window
    int width, height; // size of the picture in the window
    int scaleX, scaleY; // whole nearest-neighbour factors applied first
};

// Places the picture in a window of the given size.
Viewport fitViewport(int windowWidth, int windowHeight);
// Maps a window position back to screen pixels, clamped to 0..639 and 0..349.
void windowToScreen(const Viewport& view, int windowX, int windowY, int& screenX, int& screenY);
// Places the picture at the largest whole multiple of 640 x 480 that fits, centred; a
// window smaller than 640 x 480 gets fitViewport's placement.
Viewport wholeMultipleViewport(int windowWidth, int windowHeight);
// Maps screen pixels to the window pixel whose centre maps back to them (for a picture
// at least as large as the screen).
void screenToWindow(const Viewport& view, int screenX, int screenY, int& windowX, int& windowY);
