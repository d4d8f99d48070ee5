#pragma once
// What the two backends that run in real time, the window and the browser, share: the
// polls of the keyboard and the mouse, the pointer's show level, and the waits for ticks
// and retraces, which keep handling events and presenting while they sleep. (The headless
// twin has its own, on virtual time.) Such a backend provides the functions of the first
// group; the second group is this file's own.

#include <cstdint>

#include "platform/mouse.h"

// Longest sleep between two looks at the events and the picture during a wait.
constexpr uint64_t waitSliceMicros = 4000;

// Microseconds of the monotonic clock since program start.
uint64_t elapsedMicros();
// Handles the events waiting (keys into the key buffer, the mouse, the window) and ends
// the program when it was asked to end.
void handleEvents();
// Shows the current picture (visible page or text screen) if it changed since the last
// present and no present happened yet in the current retrace period.
void presentIfDue();
// Sleeps, or gives control back, for a slice of a wait of at most waitSliceMicros (µs).
void sleepWaitSlice(uint64_t micros);
// Sleeps after a poll that found nothing; how long is the backend's choice.
void idleSleep();
// Starts the idle run again (after input or a retrace wait).
void resetIdle();
// The mouse as it is now: the position in screen pixels, the buttons held and the
// presses still shown.
MouseState currentMouse();
// Shows or hides the system pointer.
void showPointer(bool visible);

// Puts the pointer's show level (hidden, -1) and the last mouse read back to their start.
void resetMouseState();
// When the latest wait for ticks or a retrace ended (µs since program start).
uint64_t timedWaitEndMicros();
