#include <gtest/gtest.h>

#include <string>

#include "platform/keymap.h"

namespace {

// USB HID usage codes used below.
constexpr int kA = 4, kC = 6, kH = 11, kQ = 20, kZ = 29;
constexpr int k1 = 30, k2 = 31, k6 = 35, k0 = 39;
constexpr int kEnter = 40, kEscape = 41, kBackspace = 42, kTab = 43, kSpace = 44;
constexpr int kMinus = 45, kLeftBracket = 47, kSemicolon = 51, kSlash = 56;
constexpr int kF1 = 58, kF10 = 67, kF11 = 68, kF12 = 69;
constexpr int kPause = 72, kInsert = 73, kHome = 74, kPageUp = 75, kDelete = 76, kEnd = 77;
constexpr int kPageDown = 78, kRight = 79, kLeft = 80, kDown = 81, kUp = 82;
constexpr int kKpSlash = 84, kKpStar = 85, kKpMinus = 86, kKpPlus = 87, kKpEnter = 88;
constexpr int kKp1 = 89, kKp5 = 93, kKp9 = 97, kKp0 = 98, kKpDot = 99;
constexpr int kCapsLock = 57, kNumLock = 83, kLeftShift = 225, kLeftCtrl = 224, kLeftAlt = 226;

constexpr unsigned none = 0;
constexpr unsigned shift = modShift, ctrl = modCtrl, alt = modAlt;

// The characters as a string, so a failure shows them all.
std::string charsOf(const KeyChars& k)
{
    return std::string(reinterpret_cast<const char*>(k.chars), static_cast<size_t>(k.count));
}

std::string ext(int scan)
{
    return std::string{'\0', static_cast<char>(scan)};
}

std::string one(int c)
{
    return std::string(1, static_cast<char>(c));
}

struct Case {
    const char* what;
    int usage;
    unsigned mods;
    std::string expected;
};

TEST(TranslateKey, TableOfKeys)
{
    const Case cases[] = {
        // Keys with a character of their own.
        {"Escape", kEscape, none, one(27)},
        {"Enter", kEnter, none, one(13)},
        {"Shift+Enter", kEnter, shift, one(13)},
        {"Ctrl+Enter", kEnter, ctrl, one(10)},
        {"Backspace", kBackspace, none, one(8)},
        {"Ctrl+Backspace", kBackspace, ctrl, one(127)},
        {"Tab", kTab, none, one(9)},
        {"Shift+Tab", kTab, shift, ext(15)},
        {"Ctrl+Space", kSpace, ctrl, one(' ')},
        // Ctrl+letter: 1..26, with or without Shift.
        {"Ctrl+A", kA, ctrl, one(1)},
        {"Ctrl+C", kC, ctrl, one(3)},
        {"Ctrl+H", kH, ctrl, one(8)},
        {"Ctrl+Z", kZ, ctrl, one(26)},
        {"Ctrl+Shift+Q", kQ, ctrl | shift, one(17)},
        {"Ctrl+[", kLeftBracket, ctrl, one(27)},
        {"Ctrl+-", kMinus, ctrl, one(31)},
        {"Ctrl+2", k2, ctrl, ext(3)},
        {"Ctrl+6", k6, ctrl, one(30)},
        // Alt+letter and Alt+digit: 0 and the PC scan code.
        {"Alt+A", kA, alt, ext(30)},
        {"Alt+C", kC, alt, ext(46)},
        {"Alt+H", kH, alt, ext(35)},
        {"Alt+Q", kQ, alt, ext(16)},
        {"Alt+Z", kZ, alt, ext(44)},
        {"Ctrl+Alt+Z", kZ, ctrl | alt, ext(44)},
        {"Alt+1", k1, alt, ext(120)},
        {"Alt+0", k0, alt, ext(129)},
        {"Alt+-", kMinus, alt, ext(130)},
        {"Alt+;", kSemicolon, alt, ext(39)},
        {"Alt+/", kSlash, alt, ext(53)},
        {"Alt+Escape", kEscape, alt, ext(1)},
        {"Alt+Backspace", kBackspace, alt, ext(14)},
        // Function keys.
        {"F1", kF1, none, ext(59)},
        {"F10", kF10, none, ext(68)},
        {"Shift+F1", kF1, shift, ext(84)},
        {"Ctrl+F1", kF1, ctrl, ext(94)},
        {"Alt+F10", kF10, alt, ext(113)},
        {"F11", kF11, none, ext(133)},
        {"F12", kF12, none, ext(134)},
        {"Ctrl+F12", kF12, ctrl, ext(138)},
        // Arrows and the block above them.
        {"Up", kUp, none, ext(72)},
        {"Left", kLeft, none, ext(75)},
        {"Right", kRight, none, ext(77)},
        {"Down", kDown, none, ext(80)},
        {"Shift+Up", kUp, shift, ext(72)},
        {"Home", kHome, none, ext(71)},
        {"End", kEnd, none, ext(79)},
        {"PgUp", kPageUp, none, ext(73)},
        {"PgDn", kPageDown, none, ext(81)},
        {"Ins", kInsert, none, ext(82)},
        {"Del", kDelete, none, ext(83)},
        {"Ctrl+Left", kLeft, ctrl, ext(115)},
        {"Ctrl+Right", kRight, ctrl, ext(116)},
        {"Ctrl+Home", kHome, ctrl, ext(119)},
        {"Alt+Up", kUp, alt, ext(152)},
        // The layout's text gives printable keys: no characters from the translation.
        {"a", kA, none, ""},
        {"Shift+A", kA, shift, ""},
        {"1", k1, none, ""},
        {"Ctrl+1", k1, ctrl, ""},
        {"Space", kSpace, none, ""},
        {"-", kMinus, none, ""},
        {"Shift+;", kSemicolon, shift, ""},
        // Keys that give nothing at all.
        {"Pause", kPause, none, ""},
        {"CapsLock", kCapsLock, none, ""},
        {"NumLock", kNumLock, none, ""},
        {"Left Shift", kLeftShift, shift, ""},
        {"Left Ctrl", kLeftCtrl, ctrl, ""},
        {"Left Alt", kLeftAlt, alt, ""},
        {"usage 0", 0, none, ""},
        {"usage -1", -1, none, ""},
        {"usage 300", 300, none, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(charsOf(translateKey(c.usage, c.mods)), c.expected) << c.what;
    }
}

// The keypad gives its characters whatever the modifiers. With NumLock off the keys keep
// their usage codes (only their text goes), so this covers both NumLock states.
TEST(TranslateKey, KeypadGivesItsCharacterUnderEveryModifier)
{
    const struct {
        int usage;
        char c;
    } keypad[] = {
        {kKpSlash, '/'}, {kKpStar, '*'}, {kKpMinus, '-'}, {kKpPlus, '+'}, {kKpEnter, 13},
        {kKp1, '1'},     {kKp5, '5'},    {kKp9, '9'},     {kKp0, '0'},    {kKpDot, '.'},
    };
    for (const auto& key : keypad) {
        for (unsigned mods = 0; mods <= (modShift | modCtrl | modAlt); ++mods) {
            EXPECT_EQ(charsOf(translateKey(key.usage, mods)), one(key.c))
                << "usage " << key.usage << " modifiers " << mods;
        }
    }
    // Every keypad digit in its place: 1..9 then 0.
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(charsOf(translateKey(kKp1 + i, none)), one('1' + i));
    }
}

// Each letter's Ctrl code is its place in the alphabet, and the Alt codes are all
// distinct PC scan codes in the letter rows (16..25, 30..38, 44..50).
TEST(TranslateKey, EveryLetterWithCtrlAndAlt)
{
    bool seen[256] = {};
    for (int i = 0; i < 26; ++i) {
        EXPECT_EQ(charsOf(translateKey(kA + i, ctrl)), one(i + 1));
        const KeyChars k = translateKey(kA + i, alt);
        ASSERT_EQ(k.count, 2);
        EXPECT_EQ(k.chars[0], 0);
        const int scan = k.chars[1];
        EXPECT_TRUE((scan >= 16 && scan <= 25) || (scan >= 30 && scan <= 38) || (scan >= 44 && scan <= 50))
            << "letter " << static_cast<char>('a' + i) << " scan " << scan;
        EXPECT_FALSE(seen[scan]) << "scan " << scan << " given twice";
        seen[scan] = true;
    }
}

} // namespace
