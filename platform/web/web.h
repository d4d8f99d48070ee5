#pragma once
// Shared between the browser backend's files. The page runs the game on the browser's
// own thread: every wait hands control back to the browser (its events arrive then),
// and the picture goes into the page's canvas.

#include <cstdint>

// Path the program's file has on the page's virtual file system, beside the shape file.
constexpr const char* webProgramPath = "/roboduel/roboduel";

// Microseconds of the browser's monotonic clock since program start.
uint64_t elapsedMicros();
// Gives control back to the browser for about a number of milliseconds (at least one turn).
void yieldMillis(uint32_t millis);
// Microseconds the game itself had since program start: the clock less the time the
// browser kept it waiting beyond what it asked for (busy with input, painting, ...).
uint64_t gameMicros();
// Gives control back for one idle poll: briefly, a little longer after a long idle run.
void idleSleep();
// Starts the idle run again (after input or a retrace wait).
void resetIdle();

// Registers the page's key and mouse handlers and puts the input state back to its start.
void startInput();
// Removes the page's key and mouse handlers.
void stopInput();
// Shows or hides the pointer over the canvas.
void showPointer(bool visible);
// Maps a pointer position in the page (CSS pixels from the viewport's top left) to screen pixels.
void pageToScreen(double clientX, double clientY, int& screenX, int& screenY);

// Shows the current picture (visible page or text screen) if it changed since the last
// present and no present happened yet in the current retrace period.
void presentIfDue();
// Makes the next presentIfDue lay the canvas out again and show the picture.
void requestRedraw();
// Gives the keyboard to the canvas.
void focusCanvas();
