#pragma once
// Shared between the browser backend's files. The page runs the game on the browser's
// own thread: every wait hands control back to the browser (its events arrive then),
// and the picture goes into the page's canvas.

#include <cstdint>

#include "platform/realtime.h"

// Path the program's file has on the page's virtual file system, beside the shape file.
constexpr const char* webProgramPath = "/roboduel/roboduel";

// Gives control back to the browser for about a number of milliseconds (at least one turn).
void yieldMillis(uint32_t millis);
// Microseconds the game itself had since program start: the clock less the time the
// browser kept it waiting beyond what it asked for (busy with input, painting, ...).
uint64_t gameMicros();

// Registers the page's key and mouse handlers and puts the input state back to its start.
void startInput();
// Removes the page's key and mouse handlers.
void stopInput();
// True while a mouse button is held down on the page.
bool pointerButtonHeld();
// Maps a pointer position in the page (CSS pixels from the viewport's top left) to screen pixels.
void pageToScreen(double clientX, double clientY, int& screenX, int& screenY);

// Makes the next presentIfDue lay the canvas out again and show the picture.
void requestRedraw();
// Gives the keyboard to the canvas.
void focusCanvas();
