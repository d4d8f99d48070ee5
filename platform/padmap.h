#pragma once
// Gamepad controls and the keys they stand for. Backend-free: a backend names the
// control that changed and this says which key of the player's block it gives.

#include <cstdint>

// Every control of a standard pad that can give a key: the buttons, then each stick
// direction and each trigger, which count as pressed while pushed past the dead zone.
enum PadControl : uint8_t {
    padA,
    padB,
    padX,
    padY,
    padBack,
    padGuide,
    padStart,
    padLeftStickPress,
    padRightStickPress,
    padLeftShoulder,
    padRightShoulder,
    padUp,
    padDown,
    padLeft,
    padRight,
    padLeftStickLeft,
    padLeftStickRight,
    padLeftStickUp,
    padLeftStickDown,
    padRightStickLeft,
    padRightStickRight,
    padRightStickUp,
    padRightStickDown,
    padLeftTrigger,
    padRightTrigger,
    padControlCount,
};

// What the pads steer: the menu (pointer, click, Play) or a match (the robots' keys).
enum PadMode : uint8_t {
    padMenu,
    padMatch,
};

// The key character a press of a control gives, or 0 for none. In a match player 1
// gets the letter block, player 2 the digit block, player 0 (a pad with no robot of
// its own) only the shared camera, help and Escape keys. In the menu only B gives a
// key (Enter, which ends typing a name and leaves the help screens); the stick, A and
// Start work the pointer instead.
uint8_t padKey(PadMode mode, int player, PadControl control);
