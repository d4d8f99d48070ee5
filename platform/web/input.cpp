// Keyboard and mouse for the browser backend: the page's key and mouse events become PC
// key characters in the key buffer and a pointer position in screen pixels. The events
// arrive while the game hands control back to the browser.

#include <emscripten/html5.h>

#include "platform/keybuffer.h"
#include "platform/mouse.h"
#include "platform/system.h"
#include "platform/web/press.h"
#include "platform/web/web.h"
#include "platform/web/webkeys.h"

namespace {

// The element that takes the keyboard and the mouse presses.
constexpr const char* canvasTarget = "#canvas";

// The pointer in page coordinates, the buttons held, and recent presses still shown.
struct Pointer {
    double clientX, clientY;
    int held;
    RecentPresses recent;
};
Pointer pointer = {0, 0, 0, {0, false, 0}};

// Mouse button numbers of the page (0 left, 1 middle, 2 right) as bits of the button mask.
int buttonBit(unsigned short button)
{
    switch (button) {
    case 0:
        return 1;
    case 1:
        return 4;
    case 2:
        return 2;
    default:
        return 0;
    }
}

EM_BOOL onKeyDown(int, const EmscriptenKeyboardEvent* e, void*)
{
    const unsigned modifiers = (e->shiftKey ? modShift : 0u) | (e->ctrlKey ? modCtrl : 0u) |
                               (e->altKey ? modAlt : 0u) | (e->metaKey ? modMeta : 0u);
    const WebKeyPress press = translateWebKey(e->code, e->key, modifiers);
    if (press.ctrlBreak) {
        pressCtrlBreak(keyBuffer);
    } else if (press.chars.count > 0) {
        pushKeyChars(keyBuffer, press.chars.chars, press.chars.count);
    }
    resetIdle();
    return press.consumed ? EM_TRUE : EM_FALSE;
}

EM_BOOL onMouseMove(int, const EmscriptenMouseEvent* e, void*)
{
    pointer.clientX = static_cast<double>(e->clientX);
    pointer.clientY = static_cast<double>(e->clientY);
    resetIdle();
    return EM_FALSE;
}

EM_BOOL onMouseDown(int, const EmscriptenMouseEvent* e, void*)
{
    onMouseMove(0, e, nullptr);
    const int bit = buttonBit(e->button);
    pointer.held |= bit;
    notePress(pointer.recent, bit);
    focusCanvas();
    // Cancelled, so that a drag over the picture selects nothing on the page.
    return EM_TRUE;
}

EM_BOOL onMouseUp(int, const EmscriptenMouseEvent* e, void*)
{
    onMouseMove(0, e, nullptr);
    pointer.held &= ~buttonBit(e->button);
    return EM_FALSE;
}

} // namespace

MouseState currentMouse()
{
    MouseState state{};
    int x = 0;
    int y = 0;
    pageToScreen(pointer.clientX, pointer.clientY, x, y);
    state.x = static_cast<int16_t>(x);
    state.y = static_cast<int16_t>(y);
    state.buttons = static_cast<int16_t>(pointer.held | shownPresses(pointer.recent, gameMicros()));
    return state;
}

bool pointerButtonHeld()
{
    return pointer.held != 0;
}

void startInput()
{
    pointer = Pointer{0, 0, 0, {0, false, 0}};
    resetMouseState();
    clearKeyBuffer(keyBuffer);
    emscripten_set_keydown_callback(canvasTarget, nullptr, EM_TRUE, onKeyDown);
    emscripten_set_mousedown_callback(canvasTarget, nullptr, EM_TRUE, onMouseDown);
    // Moves and releases anywhere on the page count, so a drag that leaves the picture ends.
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, onMouseMove);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, onMouseUp);
    showPointer(false);
}

void stopInput()
{
    emscripten_set_keydown_callback(canvasTarget, nullptr, EM_TRUE, nullptr);
    emscripten_set_mousedown_callback(canvasTarget, nullptr, EM_TRUE, nullptr);
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
    showPointer(true);
}

void handleEvents()
{
    // The page's events are handled as they arrive, while the game gives control back.
}

void endIfRequested()
{
    // Nothing outside the page asks the game to end: closing the page ends it at once,
    // and Ctrl+Break is acted upon where keys are read.
}
