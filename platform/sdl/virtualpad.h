#pragma once
// Pads that exist only inside the program, for tests of the window backend's pad input:
// they connect, press and move like plugged-in controllers. Needs startPlatform first.

#include <string>

#include "platform/padmap.h"
#include "platform/padstate.h"

// Plugs in a virtual game controller; returns its id (the joystick instance id the pad
// input knows it by), or -1 when the window library refuses.
int attachVirtualPad();
// Presses or releases one of a virtual pad's buttons (padA .. padRight).
void setVirtualPadButton(int id, PadControl button, bool down);
// Moves one of a virtual pad's axes to a position: sticks -32768..32767, triggers 0..32767.
void setVirtualPadAxis(int id, PadAxis axis, int value);
// Unplugs a virtual pad.
void detachVirtualPad(int id);
// Unplugs every virtual pad.
void detachVirtualPads();
// The GUID (32 hex digits) a mapping line names a virtual pad by; "" for an unknown id.
std::string virtualPadGuid(int id);
