#include <gtest/gtest.h>

#include <string>

#include "platform/web/webkeys.h"

namespace {

constexpr unsigned none = 0;
constexpr unsigned shift = modShift, ctrl = modCtrl, alt = modAlt, meta = modMeta;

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
    const char* code;
    const char* key;
    unsigned mods;
    std::string expected;
    bool consumed;
};

TEST(TranslateWebKey, TableOfKeys)
{
    const Case cases[] = {
        // Typed characters follow the layout; the physical key does not matter.
        {"KeyA", "a", none, "a", true},
        {"KeyA", "A", shift, "A", true},
        {"KeyQ", "a", none, "a", true},        // a French layout's A key
        {"Digit1", "!", shift, "!", true},
        {"Equal", "+", shift, "+", true},
        {"Space", " ", none, " ", true},
        // Keys with a PC character of their own.
        {"Escape", "Escape", none, one(27), true},
        {"Enter", "Enter", none, one(13), true},
        {"Backspace", "Backspace", none, one(8), true},
        // The keypad types its digits whatever NumLock says.
        {"Numpad1", "End", none, "1", true},
        {"Numpad1", "1", none, "1", true},
        {"Numpad0", "Insert", none, "0", true},
        {"Numpad9", "PageUp", none, "9", true},
        {"NumpadDecimal", "Delete", none, ".", true},
        {"NumpadEnter", "Enter", none, one(13), true},
        {"NumpadAdd", "+", none, "+", true},
        {"NumpadMultiply", "*", none, "*", true},
        // Extended keys: 0 and the scan code, as in the window.
        {"ArrowUp", "ArrowUp", none, ext(72), true},
        {"ArrowLeft", "ArrowLeft", none, ext(75), true},
        {"Home", "Home", none, ext(71), true},
        {"Delete", "Delete", none, ext(83), true},
        {"ArrowRight", "ArrowRight", ctrl, ext(116), false},
        // Function keys reach the game but stay the browser's too (reload, developer tools).
        {"F1", "F1", none, ext(59), false},
        {"F5", "F5", none, ext(63), false},
        {"F12", "F12", none, ext(134), false},
        // Ctrl and Alt combinations follow the layout's letter and stay the browser's.
        {"KeyC", "c", ctrl, one(3), false},
        {"KeyQ", "a", ctrl, one(1), false},    // Ctrl+A on a French layout
        {"KeyX", "x", alt, ext(45), false},
        {"Digit2", "2", ctrl, ext(3), false},
        // AltGr as Ctrl+Alt: the character it makes is the key.
        {"KeyQ", "@", ctrl | alt, "@", true},
        // Tab moves the focus on; the game sees it all the same.
        {"Tab", "Tab", none, one(9), false},
        // Nothing for the game.
        {"KeyC", "c", meta, "", false},
        {"ShiftLeft", "Shift", shift, "", false},
        {"Digit2", "\xc3\xa9", none, "", false}, // a letter outside the game's character set
        {"Quote", "Dead", none, "", false},
        {"", "Unidentified", none, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << " / " << c.key << " mods " << c.mods);
        const WebKeyPress press = translateWebKey(c.code, c.key, c.mods);
        EXPECT_EQ(charsOf(press.chars), c.expected);
        EXPECT_EQ(press.consumed, c.consumed);
        EXPECT_FALSE(press.ctrlBreak);
    }
}

TEST(TranslateWebKey, CtrlBreakIsCtrlWithPauseOrScrollLock)
{
    for (const char* code : {"Pause", "ScrollLock"}) {
        const WebKeyPress press = translateWebKey(code, "Cancel", ctrl);
        EXPECT_TRUE(press.ctrlBreak) << code;
        EXPECT_TRUE(press.consumed) << code;
        EXPECT_EQ(press.chars.count, 0) << code;
    }
    EXPECT_FALSE(translateWebKey("Pause", "Pause", none).ctrlBreak);
    EXPECT_FALSE(translateWebKey("KeyC", "c", ctrl).ctrlBreak);
}

TEST(UsageOfKeyCode, NamesOfTheRuns)
{
    EXPECT_EQ(usageOfKeyCode("KeyA"), 4);
    EXPECT_EQ(usageOfKeyCode("KeyZ"), 29);
    EXPECT_EQ(usageOfKeyCode("Digit1"), 30);
    EXPECT_EQ(usageOfKeyCode("Digit0"), 39);
    EXPECT_EQ(usageOfKeyCode("F1"), 58);
    EXPECT_EQ(usageOfKeyCode("F12"), 69);
    EXPECT_EQ(usageOfKeyCode("Numpad1"), 89);
    EXPECT_EQ(usageOfKeyCode("Numpad9"), 97);
    EXPECT_EQ(usageOfKeyCode("Numpad0"), 98);
    for (const char* unknown : {"", "Key", "Keya", "KeyAB", "Digit", "F", "F0", "F13", "F1x", "Numpad", "Fn",
                                "MetaLeft"}) {
        EXPECT_EQ(usageOfKeyCode(unknown), 0) << unknown;
    }
}

} // namespace
