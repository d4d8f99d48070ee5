#include "platform/web/webkeys.h"

#include <cstdint>

namespace {

// Physical key names and their USB HID usage codes, for the keys outside the letter,
// digit, function-key and keypad-digit runs that usageOfKeyCode works out itself.
struct NamedKey {
    std::string_view code;
    int usage;
};
constexpr NamedKey namedKeys[] = {
    {"Enter", 40},        {"Escape", 41},       {"Backspace", 42},    {"Tab", 43},
    {"Space", 44},        {"Minus", 45},        {"Equal", 46},        {"BracketLeft", 47},
    {"BracketRight", 48}, {"Backslash", 49},    {"Semicolon", 51},    {"Quote", 52},
    {"Backquote", 53},    {"Comma", 54},        {"Period", 55},       {"Slash", 56},
    {"CapsLock", 57},     {"PrintScreen", 70},  {"ScrollLock", 71},   {"Pause", 72},
    {"Insert", 73},       {"Home", 74},         {"PageUp", 75},       {"Delete", 76},
    {"End", 77},          {"PageDown", 78},     {"ArrowRight", 79},   {"ArrowLeft", 80},
    {"ArrowDown", 81},    {"ArrowUp", 82},      {"NumLock", 83},      {"NumpadDivide", 84},
    {"NumpadMultiply", 85}, {"NumpadSubtract", 86}, {"NumpadAdd", 87}, {"NumpadEnter", 88},
    {"Numpad0", 98},      {"NumpadDecimal", 99},
};

constexpr int usageA = 4;
constexpr int usageTab = 43;
constexpr int usage1 = 30;
constexpr int usage0 = 39;
constexpr int usageF1 = 58;
constexpr int usageF12 = 69;
constexpr int usageScrollLock = 71;
constexpr int usagePause = 72;
constexpr int usageKeypad1 = 89;

bool startsWith(std::string_view s, std::string_view prefix)
{
    return s.substr(0, prefix.size()) == prefix;
}

// A whole decimal number from 1 to 99 ("1", "12"); 0 for anything else.
int smallNumber(std::string_view s)
{
    if (s.empty() || s.size() > 2 || s[0] < '1' || s[0] > '9') {
        return 0;
    }
    int n = s[0] - '0';
    if (s.size() == 2) {
        if (s[1] < '0' || s[1] > '9') {
            return 0;
        }
        n = n * 10 + (s[1] - '0');
    }
    return n;
}

// The character a key value types, when it is one printable ASCII character.
bool printableChar(std::string_view key, uint8_t& c)
{
    if (key.size() != 1 || key[0] < ' ' || key[0] > '~') {
        return false;
    }
    c = static_cast<uint8_t>(key[0]);
    return true;
}

} // namespace

int usageOfKeyCode(std::string_view code)
{
    if (startsWith(code, "Key") && code.size() == 4 && code[3] >= 'A' && code[3] <= 'Z') {
        return usageA + (code[3] - 'A');
    }
    if (startsWith(code, "Digit") && code.size() == 6 && code[5] >= '0' && code[5] <= '9') {
        return code[5] == '0' ? usage0 : usage1 + (code[5] - '1');
    }
    if (startsWith(code, "Numpad") && code.size() == 7 && code[6] >= '1' && code[6] <= '9') {
        return usageKeypad1 + (code[6] - '1');
    }
    if (code.size() <= 3 && startsWith(code, "F")) {
        const int n = smallNumber(code.substr(1));
        if (n >= 1 && usageF1 + n - 1 <= usageF12) {
            return usageF1 + n - 1;
        }
        return 0;
    }
    for (const NamedKey& k : namedKeys) {
        if (k.code == code) {
            return k.usage;
        }
    }
    return 0;
}

WebKeyPress translateWebKey(std::string_view code, std::string_view key, unsigned modifiers)
{
    WebKeyPress press{{0, {0, 0}}, false, false};
    const bool ctrl = (modifiers & modCtrl) != 0;
    const bool alt = (modifiers & modAlt) != 0;
    // The system's and the browser's own combinations: nothing for the game.
    if ((modifiers & modMeta) != 0) {
        return press;
    }
    int usage = usageOfKeyCode(code);
    // Ctrl+Break: the PC's Break is Ctrl with Pause (or Scroll Lock on older keyboards).
    if (ctrl && (usage == usagePause || usage == usageScrollLock)) {
        press.ctrlBreak = true;
        press.consumed = true;
        return press;
    }
    uint8_t typed = 0;
    const bool printable = printableChar(key, typed);
    // AltGr comes as Ctrl and Alt together on some systems: when it makes a character,
    // the character is the key.
    if (ctrl && alt && printable && !(typed >= 'a' && typed <= 'z') && !(typed >= 'A' && typed <= 'Z')) {
        press.chars = KeyChars{1, {typed, 0}};
        press.consumed = true;
        return press;
    }
    // Letters with Ctrl or Alt follow the layout: Ctrl+A is the key that types "a".
    if ((ctrl || alt) && printable && ((typed | 0x20) >= 'a' && (typed | 0x20) <= 'z')) {
        usage = usageA + ((typed | 0x20) - 'a');
    }
    press.chars = translateKey(usage, modifiers & (modShift | modCtrl | modAlt));
    if (press.chars.count == 0 && !ctrl && !alt && printable) {
        press.chars = KeyChars{1, {typed, 0}};
    }
    // The game's keys are its own while it has the keyboard. Combinations with Ctrl or Alt,
    // the function keys (reload, developer tools, ...) and Tab (moving the focus on, a key
    // the game has no use for) stay the browser's, though the game still sees them.
    const bool functionKey = usage >= usageF1 && usage <= usageF12;
    press.consumed = press.chars.count > 0 && !ctrl && !alt && !functionKey && usage != usageTab;
    return press;
}
