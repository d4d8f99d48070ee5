// The window backend's pad input, driven by virtual game controllers on the window
// library's dummy video driver (no display needed).

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/gamepad.h"
#include "platform/keybuffer.h"
#include "platform/mouse.h"
#include "platform/padmap.h"
#include "platform/sdl/backend.h"
#include "platform/sdl/virtualpad.h"
#include "platform/system.h"

namespace {

class Gamepad : public testing::Test {
protected:
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        // The dummy window never has the keyboard focus, without which pad events are held back.
        setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
        startPlatform();
    }
    void TearDown() override
    {
        detachVirtualPads();
        stopPlatform();
    }
};

// Lets the window library read the virtual pads and the backend handle what changed.
void pump()
{
    pumpEvents();
}

std::string takeKeys()
{
    std::string keys;
    while (hasKey(keyBuffer)) {
        keys += char(popKey(keyBuffer));
    }
    return keys;
}

int plugIn()
{
    const int id = attachVirtualPad();
    EXPECT_GE(id, 0);
    pump();
    return id;
}

void press(int id, PadControl button)
{
    setVirtualPadButton(id, button, true);
    pump();
    setVirtualPadButton(id, button, false);
    pump();
}

// A stick direction: the axis and the sign of a full push.
struct Push {
    PadControl control;
    PadAxis axis;
    int value;
};

const Push pushes[] = {
    {padLeftStickLeft, padLeftX, -32768},  {padLeftStickRight, padLeftX, 32767},
    {padLeftStickUp, padLeftY, -32768},    {padLeftStickDown, padLeftY, 32767},
    {padRightStickLeft, padRightX, -32768}, {padRightStickRight, padRightX, 32767},
    {padRightStickUp, padRightY, -32768},  {padRightStickDown, padRightY, 32767},
};

// Every button and stick direction of each of two pads gives its own player's key in
// the buffer, one key per press.
TEST_F(Gamepad, EachControlGivesItsPlayersKey)
{
    const int pads[3] = {-1, plugIn(), plugIn()};
    setPadPlayers(true, true);
    ASSERT_EQ(padPlayerOf(pads[1]), 1);
    ASSERT_EQ(padPlayerOf(pads[2]), 2);
    int mapped = 0;
    for (int player = 1; player <= 2; ++player) {
        for (int c = padA; c <= padRight; ++c) {
            SCOPED_TRACE(testing::Message() << "player " << player << " button " << c);
            press(pads[player], PadControl(c));
            const uint8_t key = padKey(padMatch, player, PadControl(c));
            EXPECT_EQ(takeKeys(), key != 0 ? std::string(1, char(key)) : "");
            mapped += key != 0;
        }
        for (const Push& p : pushes) {
            SCOPED_TRACE(testing::Message() << "player " << player << " push " << int(p.control));
            setVirtualPadAxis(pads[player], p.axis, p.value);
            pump();
            setVirtualPadAxis(pads[player], p.axis, 0);
            pump();
            const uint8_t key = padKey(padMatch, player, p.control);
            EXPECT_EQ(takeKeys(), key != 0 ? std::string(1, char(key)) : "");
            mapped += key != 0;
        }
    }
    EXPECT_EQ(mapped, 2 * 18) << "per pad twelve controls for the robot (guard middle on two) and six shared";
}

// A computer-played robot takes no pad: the first pad goes to robot 2.
TEST_F(Gamepad, ComputerRobotTakesNoPad)
{
    const int first = plugIn();
    const int second = plugIn();
    setPadPlayers(false, true);
    EXPECT_EQ(padPlayerOf(first), 2);
    EXPECT_EQ(padPlayerOf(second), 0);
    press(first, padX);
    press(second, padX);
    press(second, padBack);
    EXPECT_EQ(takeKeys(), "7h") << "a spare pad gives only the shared keys";
}

// Hot-plug in a match: a pad plugged in is taken up by the robot without one; a pad
// pulled out stops, even with a button held, and the other pad and the buffer are
// left as they were.
TEST_F(Gamepad, HotPlugMidMatch)
{
    const int first = plugIn();
    setPadPlayers(true, true);
    press(first, padY);
    EXPECT_EQ(takeKeys(), "t");

    const int second = plugIn();
    EXPECT_EQ(padPlayerOf(second), 2);
    press(second, padY);
    EXPECT_EQ(takeKeys(), "9");

    press(first, padUp);
    setVirtualPadButton(first, padDown, true);
    pump();
    detachVirtualPad(first);
    pump();
    EXPECT_EQ(padPlayerOf(first), 0);
    EXPECT_EQ(padPlayerOf(second), 2);
    press(second, padUp);
    EXPECT_EQ(takeKeys(), "rv8");
}

// Held for many polls, a button or a stick push gives one key; within the dead zone a
// stick gives none.
TEST_F(Gamepad, HeldControlsAndTheDeadZone)
{
    const int pad = plugIn();
    setPadPlayers(true, true);
    setVirtualPadButton(pad, padA, true);
    for (int i = 0; i < 20; ++i) {
        pump();
    }
    EXPECT_EQ(takeKeys(), "c");
    setVirtualPadButton(pad, padA, false);
    pump();

    for (int v : {3000, 9000, 15000, -15000, 0}) {
        setVirtualPadAxis(pad, padLeftX, v);
        EXPECT_FALSE(pumpEvents()) << "a wobble is no input, so waits go on sleeping";
    }
    EXPECT_EQ(takeKeys(), "") << "within the dead zone";
    for (int v : {20000, 32767, 12000, 32767}) {
        setVirtualPadAxis(pad, padLeftX, v);
        pump();
    }
    EXPECT_EQ(takeKeys(), "x") << "one push";
}

// In the menu the left stick moves the pointer, A holds its left button, and Start
// puts it on the Start point with a click.
TEST_F(Gamepad, MenuPointer)
{
    const int pad = plugIn();
    setPadMenu(100, 200);
    const MouseState before = readMouse();

    setVirtualPadAxis(pad, padLeftX, 32767);
    for (int i = 0; i < 20; ++i) {
        readMouse();
        sleepMicros(5000);
    }
    setVirtualPadAxis(pad, padLeftX, 0);
    const MouseState moved = readMouse();
    EXPECT_GT(moved.x, before.x);
    EXPECT_EQ(moved.y, before.y);
    EXPECT_EQ(moved.buttons, 0);

    setVirtualPadButton(pad, padA, true);
    EXPECT_EQ(readMouse().buttons, 1);
    setVirtualPadButton(pad, padA, false);
    sleepMicros(60000); // past the shortest press
    EXPECT_EQ(readMouse().buttons, 0);

    setVirtualPadButton(pad, padStart, true);
    const MouseState start = readMouse();
    EXPECT_EQ(start.x, 100);
    EXPECT_EQ(start.y, 200);
    EXPECT_EQ(start.buttons, 1);
    EXPECT_EQ(takeKeys(), "") << "no key in the menu but B's Enter";
    press(pad, padB);
    EXPECT_EQ(takeKeys(), "\r");
}

// Mappings from a file (--controller-db) and from SDL_GAMECONTROLLERCONFIG replace the
// built-in one for the same pad, the file's winning over the environment's.
TEST_F(Gamepad, MappingsReplaceTheBuiltInOne)
{
    const std::string guid = virtualPadGuid(plugIn());
    ASSERT_EQ(guid.size(), 32u);
    // Each case wires the pad's button 0 (A on the built-in mapping) to another button.
    struct Case {
        const char* environment;
        const char* file;
        const char* key; // what pressing button 0 gives player 1
    };
    const Case cases[] = {
        {nullptr, nullptr, "c"},     // built in: A, low kick
        {"b:b0", nullptr, "b"},      // the environment's: B
        {nullptr, "x:b0", "e"},      // the file's: X
        {"b:b0", "y:b0", "t"},       // both: the file's Y
        {nullptr, nullptr, "c"},     // and back to the built-in one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.environment ? c.environment : "-") << " " << (c.file ? c.file : "-"));
        detachVirtualPads();
        stopPlatform();
        if (c.environment != nullptr) {
            setenv("SDL_GAMECONTROLLERCONFIG", (guid + ",Rewired," + c.environment + ",").c_str(), 1);
        } else {
            unsetenv("SDL_GAMECONTROLLERCONFIG");
        }
        setControllerMappings(c.file != nullptr ? guid + ",Rewired," + c.file + ",\n" : "");
        startPlatform();
        const int pad = plugIn();
        setPadPlayers(true, true);
        press(pad, padA);
        EXPECT_EQ(takeKeys(), c.key);
    }
    unsetenv("SDL_GAMECONTROLLERCONFIG");
    setControllerMappings("");
}

} // namespace
