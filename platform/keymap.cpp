#include "platform/keymap.h"

namespace {

// USB HID usage codes of the keys the translation knows.
constexpr int usageA = 4;
constexpr int usageZ = 29;
constexpr int usage1 = 30;
constexpr int usage0 = 39;
constexpr int usageEnter = 40;
constexpr int usageEscape = 41;
constexpr int usageBackspace = 42;
constexpr int usageTab = 43;
constexpr int usageSpace = 44;
constexpr int usageMinus = 45;
constexpr int usageSlash = 56;
constexpr int usageF1 = 58;
constexpr int usageF10 = 67;
constexpr int usageF11 = 68;
constexpr int usageF12 = 69;
constexpr int usageInsert = 73;
constexpr int usageUp = 82;
constexpr int usageKeypadSlash = 84;
constexpr int usageKeypadDot = 99;

// PC scan codes of the letter keys a..z.
constexpr uint8_t letterScan[26] = {
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50, // a..m
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44, // n..z
};

// Alt+1..Alt+0 give 0 and 120..129.
constexpr uint8_t altDigitScanFirst = 120;

// Punctuation keys from "-" (45) to "/" (56): the extended code with Alt and the control
// character with Ctrl, as the PC keyboard gives them (0: none).
struct PunctuationKey {
    uint8_t altScan;
    uint8_t ctrlChar;
};
constexpr PunctuationKey punctuation[usageSlash - usageMinus + 1] = {
    {130, 31}, // -
    {131, 0},  // =
    {26, 27},  // [
    {27, 29},  // ]
    {43, 28},  // backslash
    {43, 28},  // the extra key beside Enter on some layouts
    {39, 0},   // ;
    {40, 0},   // '
    {41, 0},   // `
    {51, 0},   // ,
    {52, 0},   // .
    {53, 0},   // /
};

// The block of Insert, Home, PgUp, Delete, End, PgDn and the arrows (usages 73..82):
// plain, Ctrl and Alt scan codes.
struct NavigationKey {
    uint8_t plain;
    uint8_t ctrl;
    uint8_t alt;
};
constexpr NavigationKey navigation[usageUp - usageInsert + 1] = {
    {82, 146, 162}, // Insert
    {71, 119, 151}, // Home
    {73, 132, 153}, // PgUp
    {83, 147, 163}, // Delete
    {79, 117, 159}, // End
    {81, 118, 161}, // PgDn
    {77, 116, 157}, // Right
    {75, 115, 155}, // Left
    {80, 145, 160}, // Down
    {72, 141, 152}, // Up
};

// Characters of the keypad keys from "/" (84) to "." (99), whatever NumLock and the modifiers.
constexpr char keypadChars[usageKeypadDot - usageKeypadSlash + 1] = {
    '/', '*', '-', '+', 13, '1', '2', '3', '4', '5', '6', '7', '8', '9', '0', '.',
};

KeyChars none()
{
    return KeyChars{0, {0, 0}};
}

KeyChars plain(uint8_t c)
{
    return KeyChars{1, {c, 0}};
}

KeyChars extended(uint8_t scan)
{
    return KeyChars{2, {0, scan}};
}

} // namespace

KeyChars translateKey(int usage, unsigned modifiers)
{
    const bool shift = (modifiers & modShift) != 0;
    const bool ctrl = (modifiers & modCtrl) != 0;
    const bool alt = (modifiers & modAlt) != 0;

    if (usage >= usageKeypadSlash && usage <= usageKeypadDot) {
        return plain(static_cast<uint8_t>(keypadChars[usage - usageKeypadSlash]));
    }
    if (usage >= usageA && usage <= usageZ) {
        const int letter = usage - usageA;
        if (alt) {
            return extended(letterScan[letter]);
        }
        if (ctrl) {
            return plain(static_cast<uint8_t>(letter + 1));
        }
        return none(); // the layout's text gives the letter
    }
    if (usage >= usage1 && usage <= usage0) {
        const int digit = usage - usage1; // 0 for "1" .. 9 for "0"
        if (alt) {
            return extended(static_cast<uint8_t>(altDigitScanFirst + digit));
        }
        if (ctrl && usage == usage1 + 1) {
            return extended(3); // Ctrl+2: the NUL character
        }
        if (ctrl && usage == usage1 + 5) {
            return plain(30); // Ctrl+6
        }
        return none();
    }
    if (usage >= usageMinus && usage <= usageSlash) {
        const PunctuationKey& key = punctuation[usage - usageMinus];
        if (alt) {
            return extended(key.altScan);
        }
        if (ctrl && key.ctrlChar != 0) {
            return plain(key.ctrlChar);
        }
        return none();
    }
    if (usage >= usageF1 && usage <= usageF10) {
        const int n = usage - usageF1; // 0 for F1
        if (alt) {
            return extended(static_cast<uint8_t>(104 + n));
        }
        if (ctrl) {
            return extended(static_cast<uint8_t>(94 + n));
        }
        if (shift) {
            return extended(static_cast<uint8_t>(84 + n));
        }
        return extended(static_cast<uint8_t>(59 + n));
    }
    if (usage == usageF11 || usage == usageF12) {
        const int n = usage - usageF11;
        const int base = alt ? 139 : ctrl ? 137 : shift ? 135 : 133;
        return extended(static_cast<uint8_t>(base + n));
    }
    if (usage >= usageInsert && usage <= usageUp) {
        const NavigationKey& key = navigation[usage - usageInsert];
        return extended(alt ? key.alt : ctrl ? key.ctrl : key.plain);
    }
    switch (usage) {
    case usageEnter:
        return alt ? extended(28) : plain(ctrl ? 10 : 13);
    case usageEscape:
        return alt ? extended(1) : plain(27);
    case usageBackspace:
        return alt ? extended(14) : plain(ctrl ? 127 : 8);
    case usageTab:
        if (alt) {
            return extended(165);
        }
        if (ctrl) {
            return extended(148);
        }
        return shift ? extended(15) : plain(9);
    case usageSpace:
        // Plain Space comes as the layout's text; with Ctrl or Alt no text comes.
        return (ctrl || alt) ? plain(' ') : none();
    default:
        return none();
    }
}
