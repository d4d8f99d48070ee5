#pragma once
// Turning a browser key press into the PC's key characters, free of any browser code so
// it can be checked natively. Keys are named as the page's KeyboardEvent names them:
// `code` is the physical key ("KeyA", "Numpad1", "ArrowUp"), `key` what the layout makes
// of it ("a", "!", "End", "Enter").

#include <string_view>

#include "platform/keymap.h"

// Modifier bits of a browser key press (modShift, modCtrl and modAlt from keymap.h, and these).
enum WebKeyModifier : unsigned {
    modMeta = 8, // the system key (Windows, Command)
};

// What a key press does: the characters for the key buffer, a Ctrl+Break, and whether
// the page keeps the browser from acting on it too.
struct WebKeyPress {
    KeyChars chars;  // 0, 1 or 2 characters (extended keys: 0, scan code)
    bool ctrlBreak;  // Ctrl+Pause (or Ctrl+Scroll Lock) was pressed
    bool consumed;   // the game uses the key: the browser's default action is cancelled
};

// The USB HID usage code of a physical key name (0 when the key is not one the game knows).
int usageOfKeyCode(std::string_view code);
// Translates one key press; modifiers is a mask of modShift, modCtrl, modAlt and modMeta.
WebKeyPress translateWebKey(std::string_view code, std::string_view key, unsigned modifiers);
