#include "platform/padstate.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

Pad* findPad(Pads& pads, int id)
{
    for (Pad& pad : pads.pads) {
        if (pad.connected && pad.id == id) {
            return &pad;
        }
    }
    return nullptr;
}

bool playerHasPad(const Pads& pads, int player)
{
    for (const Pad& pad : pads.pads) {
        if (pad.connected && pad.player == player) {
            return true;
        }
    }
    return false;
}

// The first human player without a pad, or 0.
int freePlayer(const Pads& pads)
{
    for (int player = 1; player <= 2; ++player) {
        if (pads.human[player] && !playerHasPad(pads, player)) {
            return player;
        }
    }
    return 0;
}

uint32_t bit(PadControl control)
{
    return 1u << control;
}

// A press edge of a control: what it does in the current mode.
PadAction press(Pads& pads, const Pad& pad, PadControl control)
{
    PadAction action{0, false};
    if (pads.mode == padMenu && control == padStart) {
        action.clickStart = true;
        return action;
    }
    action.key = padKey(pads.mode, pad.player, control);
    return action;
}

// Sets a control held or not; a press of one not held yet acts.
PadAction setHeld(Pads& pads, Pad& pad, PadControl control, bool down)
{
    const bool wasHeld = (pad.held & bit(control)) != 0;
    if (down) {
        pad.held |= bit(control);
    } else {
        pad.held &= ~bit(control);
    }
    if (down && !wasHeld) {
        return press(pads, pad, control);
    }
    return PadAction{0, false};
}

// Whether a direction stays or becomes pushed at an axis position (negative values for
// the low direction): past the push threshold it is pushed, within the release threshold
// it is not, and in between it keeps what it was.
bool pushedAt(int value, bool wasPushed)
{
    if (value > padPushThreshold) {
        return true;
    }
    if (value < padReleaseThreshold) {
        return false;
    }
    return wasPushed;
}

// Pointer speed along one axis in pixels per second: nothing within the dead zone, then
// growing with the square of the push so small pushes move finely.
double pointerSpeed(int value)
{
    const int magnitude = std::abs(value);
    if (magnitude <= pointerDeadZone) {
        return 0.0;
    }
    const double f = static_cast<double>(std::min(magnitude, padAxisMax) - pointerDeadZone) /
                     (padAxisMax - pointerDeadZone);
    return (value < 0 ? -1.0 : 1.0) * pointerFullSpeed * f * f;
}

} // namespace

void resetPads(Pads& pads)
{
    pads = Pads{};
    pads.mode = padMenu;
    pads.human[1] = true;
    pads.human[2] = true;
}

bool connectPad(Pads& pads, int id)
{
    if (findPad(pads, id) != nullptr) {
        return false;
    }
    for (Pad& pad : pads.pads) {
        if (!pad.connected) {
            pad = Pad{};
            pad.connected = true;
            pad.id = id;
            pad.order = ++pads.connections;
            pad.player = freePlayer(pads);
            return true;
        }
    }
    return false;
}

void disconnectPad(Pads& pads, int id)
{
    if (Pad* pad = findPad(pads, id)) {
        *pad = Pad{};
    }
}

void setPadMenuMode(Pads& pads, int startX, int startY)
{
    pads.mode = padMenu;
    pads.startX = startX;
    pads.startY = startY;
    pads.pointerRestX = 0.0;
    pads.pointerRestY = 0.0;
    pads.lastPointerStep = 0;
}

void setPadMatchMode(Pads& pads, bool human1, bool human2)
{
    pads.mode = padMatch;
    pads.human[1] = human1;
    pads.human[2] = human2;
    for (Pad& pad : pads.pads) {
        pad.player = 0;
    }
    // Each round gives the free player to the earliest connected pad still without one.
    for (;;) {
        const int player = freePlayer(pads);
        Pad* earliest = nullptr;
        for (Pad& pad : pads.pads) {
            if (pad.connected && pad.player == 0 && (earliest == nullptr || pad.order < earliest->order)) {
                earliest = &pad;
            }
        }
        if (player == 0 || earliest == nullptr) {
            return;
        }
        earliest->player = player;
    }
}

int padPlayer(const Pads& pads, int id)
{
    for (const Pad& pad : pads.pads) {
        if (pad.connected && pad.id == id) {
            return pad.player;
        }
    }
    return 0;
}

PadAction padButton(Pads& pads, int id, PadControl control, bool down)
{
    Pad* pad = findPad(pads, id);
    if (pad == nullptr || control >= padControlCount) {
        return PadAction{0, false};
    }
    return setHeld(pads, *pad, control, down);
}

PadAction padAxis(Pads& pads, int id, PadAxis axis, int value)
{
    Pad* pad = findPad(pads, id);
    if (pad == nullptr || axis >= padAxisCount) {
        return PadAction{0, false};
    }
    pad->axes[axis] = static_cast<int16_t>(std::clamp(value, -padAxisMax - 1, padAxisMax));
    // Each axis has a low and a high direction (triggers only the high one).
    PadControl low = padControlCount;
    PadControl high = padControlCount;
    switch (axis) {
    case padLeftX:
        low = padLeftStickLeft;
        high = padLeftStickRight;
        break;
    case padLeftY:
        low = padLeftStickUp;
        high = padLeftStickDown;
        break;
    case padRightX:
        low = padRightStickLeft;
        high = padRightStickRight;
        break;
    case padRightY:
        low = padRightStickUp;
        high = padRightStickDown;
        break;
    case padLeftTriggerAxis:
        high = padLeftTrigger;
        break;
    case padRightTriggerAxis:
        high = padRightTrigger;
        break;
    default:
        break;
    }
    // A release first, so a flick straight across counts the new side.
    PadAction action{0, false};
    if (low != padControlCount) {
        const bool pushed = pushedAt(-value, (pad->held & bit(low)) != 0);
        const PadAction a = setHeld(pads, *pad, low, pushed);
        if (a.key != 0 || a.clickStart) {
            action = a;
        }
    }
    const bool pushed = pushedAt(value, (pad->held & bit(high)) != 0);
    const PadAction b = setHeld(pads, *pad, high, pushed);
    if (b.key != 0 || b.clickStart) {
        action = b;
    }
    return action;
}

bool padPointerHeld(const Pads& pads)
{
    if (pads.mode != padMenu) {
        return false;
    }
    for (const Pad& pad : pads.pads) {
        if (pad.connected && (pad.held & bit(padA)) != 0) {
            return true;
        }
    }
    return false;
}

void padPointerStep(Pads& pads, uint64_t micros, int& dx, int& dy)
{
    dx = 0;
    dy = 0;
    const uint64_t last = pads.lastPointerStep;
    pads.lastPointerStep = micros;
    if (pads.mode != padMenu || last == 0 || micros <= last) {
        return;
    }
    double vx = 0.0;
    double vy = 0.0;
    for (const Pad& pad : pads.pads) {
        if (pad.connected) {
            vx += pointerSpeed(pad.axes[padLeftX]);
            vy += pointerSpeed(pad.axes[padLeftY]);
        }
    }
    if (vx == 0.0 && vy == 0.0) {
        pads.pointerRestX = 0.0;
        pads.pointerRestY = 0.0;
        return;
    }
    const double seconds = static_cast<double>(std::min(micros - last, pointerLongestStepMicros)) / 1e6;
    const double x = pads.pointerRestX + vx * seconds;
    const double y = pads.pointerRestY + vy * seconds;
    dx = static_cast<int>(std::trunc(x));
    dy = static_cast<int>(std::trunc(y));
    pads.pointerRestX = x - dx;
    pads.pointerRestY = y - dy;
}
