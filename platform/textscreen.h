#pragma once
// The 80 x 25 text screen of a backend that draws it itself (the window, the browser):
// what the start-up text and runtime errors leave on it, and its picture.

#include <cstdint>
#include <string_view>

// Writes characters to the text screen: "\n" starts a new line, "\r" goes to the line's
// start, "\b" one column back, "\t" to the next multiple of 8; the bottom line scrolls.
void putText(std::string_view text);
// The character at a row and column (0-based) of the text screen; 0 outside it.
uint8_t textScreenChar(int row, int column);
// The cursor's row and column (0-based).
void textScreenCursor(int& row, int& column);
// Version of the text screen, bumped by every change to it.
uint32_t textScreenVersion();
// Draws the 80 x 25 text screen as 640 x 400 words 0xAARRGGBB, rows pitchPixels apart.
void renderTextScreen(uint32_t* pixels, int pitchPixels);
// Empties the text screen and puts the cursor top left.
void clearTextScreen();
