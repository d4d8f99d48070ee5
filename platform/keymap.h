#pragma once
// Turning physical keys into the PC's key characters. Keys are named by their USB HID
// usage code (the numbering of the keyboard standard), so this stays free of any backend.

#include <cstdint>

// Modifier bits for translateKey.
enum KeyModifier : unsigned {
    modShift = 1,
    modCtrl = 2,
    modAlt = 4,
};

// Characters produced by one key press: count is 0, 1 or 2 (extended keys: 0, scan code).
struct KeyChars {
    int count;
    uint8_t chars[2];
};

// Translates a key press that gives no typed text (or that the layout's text must not
// override, such as Ctrl and Alt combinations and the keypad) to the PC characters.
KeyChars translateKey(int usage, unsigned modifiers);
