// Keyboard and mouse for the window backend: window events become PC key characters in
// the key buffer and a pointer position in screen pixels. Also the ways the program is
// asked to end from outside: the window's close button, SIGINT and SIGTERM.

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <csignal>

#include "platform/keybuffer.h"
#include "platform/keymap.h"
#include "platform/mouse.h"
#include "platform/sdl/backend.h"
#include "platform/system.h"

namespace {

// Set by the signal handler; read by the next platform call.
volatile std::sig_atomic_t signalled = 0;
bool closeRequested = false;

// A press shows in readMouse for at least this long, even when the button comes up
// sooner: the menu looks at the mouse once per widget, so a click faster than one pass
// over the widgets would otherwise reach only whichever widget looked first.
constexpr uint64_t shortestPressMicros = 50000;

// The pointer in window coordinates, the buttons held, and recent presses still shown.
struct Pointer {
    int windowX, windowY;
    int held;
    bool padHeld;          // the left button held on a pad
    int recentPresses;
    uint64_t recentUntil;
};
Pointer pointer = {0, 0, 0, false, 0, 0};

// Least time between two looks at the window's events from endIfRequested.
constexpr uint64_t busyPumpMicros = 10000;

int buttonBit(uint8_t button)
{
    switch (button) {
    case SDL_BUTTON_LEFT:
        return 1;
    case SDL_BUTTON_RIGHT:
        return 2;
    case SDL_BUTTON_MIDDLE:
        return 4;
    default:
        return 0;
    }
}

// The first event waiting in the queue, if it is typed text.
bool nextEventIsText()
{
    SDL_Event e;
    return SDL_PeepEvents(&e, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 && e.type == SDL_TEXTINPUT;
}

// A key press that was translated here must not also arrive as text: the text event
// the window system sends right after it for the same press is removed.
void dropFollowingText()
{
    if (nextEventIsText()) {
        SDL_Event e;
        SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT);
    }
}

void handleKeyDown(const SDL_KeyboardEvent& key)
{
    const SDL_Scancode code = key.keysym.scancode;
    const unsigned mod = key.keysym.mod;
    const bool shift = (mod & KMOD_SHIFT) != 0;
    const bool ctrl = (mod & KMOD_CTRL) != 0;
    const bool leftAlt = (mod & KMOD_LALT) != 0;
    const bool rightAlt = (mod & KMOD_RALT) != 0;
    const bool alt = leftAlt || rightAlt;

    // The window's own keys never reach the game.
    if (code == SDL_SCANCODE_F11 || (alt && (code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER))) {
        if (key.repeat == 0) {
            toggleFullscreen();
        }
        dropFollowingText();
        return;
    }
    // Ctrl+Break: the PC's Break is Ctrl with Pause (or Scroll Lock on older keyboards).
    if (ctrl && (code == SDL_SCANCODE_PAUSE || code == SDL_SCANCODE_SCROLLLOCK)) {
        pressCtrlBreak(keyBuffer);
        dropFollowingText();
        return;
    }
    // Right Alt as AltGr: when it makes a character, the character is the key.
    if (rightAlt && !leftAlt && nextEventIsText()) {
        return;
    }
    // Letters with Ctrl or Alt follow the layout: Ctrl+A is the key that types "a".
    int usage = static_cast<int>(code);
    const SDL_Keycode sym = key.keysym.sym;
    if ((ctrl || alt) && sym >= SDLK_a && sym <= SDLK_z) {
        usage = SDL_SCANCODE_A + static_cast<int>(sym - SDLK_a);
    }
    const unsigned modifiers = (shift ? modShift : 0u) | (ctrl ? modCtrl : 0u) | (alt ? modAlt : 0u);
    const KeyChars chars = translateKey(usage, modifiers);
    if (chars.count > 0) {
        pushKeyChars(keyBuffer, chars.chars, chars.count);
    }
    // With Ctrl or Alt the translation alone decides, whatever text the layout makes.
    if (chars.count > 0 || ctrl || alt) {
        dropFollowingText();
    }
}

// Typed text in UTF-8: characters 32..126 become keys; others have no place in the
// game's character set and are dropped.
void handleText(const char* utf8)
{
    for (const char* p = utf8; *p != '\0'; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c >= 32 && c < 127) {
            pushKey(keyBuffer, c);
        }
    }
}

void handleSignal(int)
{
    signalled = 1;
}

} // namespace

void installSignalHandlers()
{
    struct sigaction action = {};
    action.sa_handler = handleSignal;
    sigemptyset(&action.sa_mask);
    // A second signal while the first is still unanswered ends the program the usual way.
    action.sa_flags = SA_RESETHAND;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // A closed standard output must show up as a failed write, not kill the program.
    std::signal(SIGPIPE, SIG_IGN);
}

void resetInput()
{
    signalled = 0;
    closeRequested = false;
    pointer = Pointer{0, 0, 0, false, 0, 0};
    resetMouseState();
    clearKeyBuffer(keyBuffer);
}

void requestClose()
{
    closeRequested = true;
}

void endIfAsked()
{
    if (signalled) {
        endProgram(255);
    }
    if (closeRequested) {
        endProgram(0);
    }
}

void endIfRequested()
{
    // Window events are looked at every few milliseconds, so a busy loop stays cheap.
    static uint64_t lastPump = 0;
    const uint64_t now = elapsedMicros();
    if (now - lastPump >= busyPumpMicros) {
        lastPump = now;
        pumpEvents();
    }
    endIfAsked();
}

void setPointer(int windowX, int windowY)
{
    pointer.windowX = windowX;
    pointer.windowY = windowY;
}

namespace {

// True right after a wait for events ended with none waiting.
bool eventsJustRead = false;

} // namespace

bool pumpEvents()
{
    if (!windowOpen()) {
        return false;
    }
    if (!eventsJustRead) {
        SDL_PumpEvents();
    }
    eventsJustRead = false;
    bool input = pumpPads();
    SDL_Event e;
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
        switch (e.type) {
        case SDL_QUIT:
            closeRequested = true;
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                closeRequested = true;
            } else {
                // Resized, exposed, restored: the window's contents must be drawn again.
                requestRedraw();
            }
            break;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            requestRedraw();
            break;
        case SDL_KEYDOWN:
            input = true;
            handleKeyDown(e.key);
            break;
        case SDL_TEXTINPUT:
            input = true;
            handleText(e.text.text);
            break;
        case SDL_MOUSEMOTION:
            input = true;
            setPointer(e.motion.x, e.motion.y);
            break;
        case SDL_MOUSEBUTTONDOWN:
            input = true;
            setPointer(e.button.x, e.button.y);
            pointer.held |= buttonBit(e.button.button);
            pointer.recentPresses |= buttonBit(e.button.button);
            pointer.recentUntil = elapsedMicros() + shortestPressMicros;
            break;
        case SDL_MOUSEBUTTONUP:
            input = true;
            setPointer(e.button.x, e.button.y);
            pointer.held &= ~buttonBit(e.button.button);
            break;
        default:
            break;
        }
    }
    if (input) {
        resetIdle();
    }
    return input;
}

void waitForEvents(uint64_t micros)
{
    if (!windowOpen()) {
        sleepMicros(micros);
        return;
    }
    // Whole milliseconds, rounded up, so that the wake is never before the moment asked for.
    const uint64_t ms = std::min<uint64_t>((micros + 999) / 1000, INT32_MAX);
    // A wait that ended with nothing to read has just looked at the window system: the
    // next pump need not look again.
    eventsJustRead = SDL_WaitEventTimeout(nullptr, static_cast<int>(ms)) == 0;
}

uint64_t pointerChangeTime()
{
    return pointer.recentPresses != 0 ? pointer.recentUntil : UINT64_MAX;
}

bool pointerButtonHeld()
{
    return pointer.held != 0 || pointer.padHeld;
}

void handleEvents()
{
    pumpEvents();
    endIfAsked();
}

MouseState currentMouse()
{
    MouseState state{};
    int x = 0;
    int y = 0;
    pointerToScreen(pointer.windowX, pointer.windowY, x, y);
    state.x = static_cast<int16_t>(x);
    state.y = static_cast<int16_t>(y);
    if (pointer.recentPresses != 0 && elapsedMicros() >= pointer.recentUntil) {
        pointer.recentPresses = 0;
    }
    state.buttons = static_cast<int16_t>(pointer.held | (pointer.padHeld ? 1 : 0) | pointer.recentPresses);
    return state;
}

void pointerOnScreen(int& screenX, int& screenY)
{
    pointerToScreen(pointer.windowX, pointer.windowY, screenX, screenY);
}

void clickPointer()
{
    pointer.recentPresses |= 1;
    pointer.recentUntil = elapsedMicros() + shortestPressMicros;
}

void holdPointerButton(bool held)
{
    if (held && !pointer.padHeld) {
        clickPointer();
    }
    pointer.padHeld = held;
}
