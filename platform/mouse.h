#pragma once
// The mouse: position in screen pixels, a button mask, and a show level for the pointer.

#include <cstdint>

// Position (0..639, 0..349) and buttons (bit 0 left, bit 1 right, bit 2 middle).
struct MouseState {
    int16_t x;
    int16_t y;
    int16_t buttons;
};

// Returns the current mouse position and buttons.
MouseState readMouse();
// Raises the pointer's show level by one, not above 0; the pointer shows at level 0.
void showMouse();
// Lowers the pointer's show level by one.
void hideMouse();
// Returns the pointer's show level (starts at -1, hidden).
int mouseShowLevel();
