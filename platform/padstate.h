#pragma once
// The pads' state, free of any backend: which pads are connected and in what order,
// which player each one steers, press edges, stick pushes through a dead zone, and the
// menu pointer a stick moves. A backend reports each change and applies the result.

#include <cstdint>

#include "platform/padmap.h"

// Most pads followed at once; two steer the robots, the others give the shared keys.
constexpr int maxPads = 4;
// A stick direction or trigger counts as pressed once pushed beyond this ...
constexpr int padPushThreshold = 16384;
// ... and can count again only after coming back within this.
constexpr int padReleaseThreshold = 8000;
// The pointer ignores stick positions within this.
constexpr int pointerDeadZone = 8000;
// Largest axis value.
constexpr int padAxisMax = 32767;
// Pointer speed at full stick, in screen pixels per second.
constexpr double pointerFullSpeed = 400.0;
// Longest time one pointer step covers, so a pause in polling does not make it leap.
constexpr uint64_t pointerLongestStepMicros = 100000;

// The analogue axes of a pad.
enum PadAxis : uint8_t {
    padLeftX,
    padLeftY,
    padRightX,
    padRightY,
    padLeftTriggerAxis,
    padRightTriggerAxis,
    padAxisCount,
};

// One followed pad.
struct Pad {
    bool connected;              // this place holds a pad now
    int id;                      // the backend's name for it
    uint32_t order;              // connection number: earlier pads have smaller numbers
    int player;                  // the robot it steers (1, 2) or 0 for none
    uint32_t held;               // one bit per PadControl pressed now
    int16_t axes[padAxisCount];  // last reported axis positions
};

// What one change of a pad asks for.
struct PadAction {
    uint8_t key;      // a key for the key buffer, 0 for none
    bool clickStart;  // put the pointer on the Start point and click there
};

// All pads and what they steer.
struct Pads {
    Pad pads[maxPads];         // the places of the followed pads
    uint32_t connections;      // connections counted so far
    PadMode mode;              // menu or match: what the controls give
    bool human[3];             // players 1 and 2 played by people (element 0 unused)
    int startX, startY;        // the menu point Start clicks, in screen pixels
    double pointerRestX;       // pointer motion not yet a whole pixel
    double pointerRestY;       // the same, downwards
    uint64_t lastPointerStep;  // time of the last pointer step (µs), 0 for none yet
};

// No pads, the menu, both players human.
void resetPads(Pads& pads);
// Follows a newly connected pad and hands it to the first human player without one;
// false when it is already followed or every place is taken.
bool connectPad(Pads& pads, int id);
// Stops following a pad: its player is left without one until the next match starts.
void disconnectPad(Pads& pads, int id);
// Switches to the menu, where Start clicks the point (x, y).
void setPadMenuMode(Pads& pads, int startX, int startY);
// Switches to a match and hands the pads out again: in connection order to the human
// players, player 1 first.
void setPadMatchMode(Pads& pads, bool human1, bool human2);
// The player a pad steers: 1, 2, or 0 for none or an unknown pad.
int padPlayer(const Pads& pads, int id);
// A button of a pad went down or up; only a press of a button not yet held acts.
PadAction padButton(Pads& pads, int id, PadControl control, bool down);
// An axis of a pad moved; a stick direction or trigger pushed past the threshold acts
// like a button press, once, until it comes back.
PadAction padAxis(Pads& pads, int id, PadAxis axis, int value);
// True while the pointer's left button is held by a pad (A, in the menu).
bool padPointerHeld(const Pads& pads);
// Moves the pointer by the left sticks for the time since the last step (menu only):
// whole screen pixels in dx, dy; the rest is kept for the next step.
void padPointerStep(Pads& pads, uint64_t micros, int& dx, int& dy);
