#pragma once
// Shared between the window backend's files. No window-library types appear here.

#include <cstdint>
#include <string_view>

#include "platform/present_gate.h"
#include "platform/realtime.h"
#include "platform/textscreen.h"

// Sleeps for a number of microseconds (returns at once for 0).
void sleepMicros(uint64_t micros);
// Sleeps until a window event (input included) is waiting or a number of µs passed.
void waitForEvents(uint64_t micros);
// When a picture that changed will be presented (the next retrace); UINT64_MAX for none.
uint64_t nextPresentTime();
// When the mouse state changes by itself (a click's shortest press ends); UINT64_MAX for never.
uint64_t pointerChangeTime();
// True while a mouse button (or a pad's button standing for the left one) is held down.
bool pointerButtonHeld();

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed (before the window
// system opens anything); writes to a standard output that was closed then fail.
void holdStandardDescriptors();
// Sends standard error to /dev/null; returns the saved descriptor for restoreStandardError.
int muteStandardError();
// Puts back standard error saved by muteStandardError.
void restoreStandardError(int saved);

// True while the window is open.
bool windowOpen();
// Handles every pending window event (keys into the key buffer, the mouse, resizing,
// the fullscreen keys, closing); true when keys or mouse input arrived.
bool pumpEvents();
// Ends the program when the window was closed (status 0) or a SIGINT/SIGTERM came (255).
void endIfAsked();
// Asks that the program end with status 0 at the next platform call (window closed).
void requestClose();
// Installs the SIGINT and SIGTERM handlers (and ignores SIGPIPE).
void installSignalHandlers();
// Puts keys, pointer, show level and the end requests back to their start state.
void resetInput();
// Records the window position of the pointer.
void setPointer(int windowX, int windowY);

// Makes the next presentIfDue show the picture even if it did not change.
void requestRedraw();
// Switches between a window and the desktop-sized fullscreen.
void toggleFullscreen();
// Maps a window position (in window coordinates) to screen pixels 0..639 x 0..349.
void pointerToScreen(int windowX, int windowY, int& screenX, int& screenY);

// Number of presents since the window opened.
uint64_t presentCount();
// Microseconds all presents since the window opened took in all.
uint64_t presentMicrosTotal();
// The median and 99th percentile of the latest (up to 4096) presents' times in µs.
void presentTimePercentiles(uint32_t& p50, uint32_t& p99);

// How the picture reaches the window: scaled on the processor into the window's own
// pixels, through the renderer, or (automatic) the first when the renderer draws on the
// processor anyway and the second when a graphics processor does.
enum class ScalingPath { automatic, surface, renderer };
// Chooses the way before the window opens (automatic unless set).
void setScalingPath(ScalingPath path);
// True when presents go to the window's pixels.
bool presentingOnSurface();

// Starts the game controller layer with no pads followed yet (pads already plugged in
// are reported as connecting at the next pump).
void startPads();
// Closes every pad and the game controller layer.
void stopPads();
// Handles the game controller events waiting and moves the pointer by the sticks in the
// menu; true when a pad was pressed, released or moved.
bool pumpPads();
// The player a pad (by its joystick instance id) steers: 1, 2, or 0 for none.
int padPlayerOf(int padId);
// The pointer's position in screen pixels.
void pointerOnScreen(int& screenX, int& screenY);
// Puts the pointer (and the system's pointer) on a screen pixel.
void movePointerTo(int screenX, int screenY);
// A left-button press that shows in readMouse for the shortest press time.
void clickPointer();
// Holds or releases the left button for a pad; a new hold shows at least as a click.
void holdPointerButton(bool held);
