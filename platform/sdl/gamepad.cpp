// Gamepads for the window backend: game controllers opened as they connect, their
// buttons and sticks fed through the pad state, which turns them into keys in the key
// buffer and, in the menu, into the pointer and its left button.

#include <SDL.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/gamepad.h"
#include "platform/graphics.h"
#include "platform/keybuffer.h"
#include "platform/padstate.h"
#include "platform/sdl/backend.h"

namespace {

// The pads' state and the controllers open for it, by place.
struct OpenPads {
    Pads state;
    SDL_GameController* controllers[maxPads];
    SDL_JoystickID ids[maxPads];
    bool started;      // the game controller layer is running
    bool pointerHeld;  // a pad holds the pointer's left button
};

OpenPads opened = {};
// Mappings from the command line, added at every start of the game controller layer.
std::string extraMappings;

bool controlOfButton(int button, PadControl& control)
{
    switch (button) {
    case SDL_CONTROLLER_BUTTON_A: control = padA; return true;
    case SDL_CONTROLLER_BUTTON_B: control = padB; return true;
    case SDL_CONTROLLER_BUTTON_X: control = padX; return true;
    case SDL_CONTROLLER_BUTTON_Y: control = padY; return true;
    case SDL_CONTROLLER_BUTTON_BACK: control = padBack; return true;
    case SDL_CONTROLLER_BUTTON_GUIDE: control = padGuide; return true;
    case SDL_CONTROLLER_BUTTON_START: control = padStart; return true;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK: control = padLeftStickPress; return true;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK: control = padRightStickPress; return true;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: control = padLeftShoulder; return true;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: control = padRightShoulder; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: control = padUp; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: control = padDown; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: control = padLeft; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: control = padRight; return true;
    default: return false;
    }
}

bool padAxisOf(int axis, PadAxis& padAxisOut)
{
    switch (axis) {
    case SDL_CONTROLLER_AXIS_LEFTX: padAxisOut = padLeftX; return true;
    case SDL_CONTROLLER_AXIS_LEFTY: padAxisOut = padLeftY; return true;
    case SDL_CONTROLLER_AXIS_RIGHTX: padAxisOut = padRightX; return true;
    case SDL_CONTROLLER_AXIS_RIGHTY: padAxisOut = padRightY; return true;
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT: padAxisOut = padLeftTriggerAxis; return true;
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: padAxisOut = padRightTriggerAxis; return true;
    default: return false;
    }
}

int placeOf(SDL_JoystickID id)
{
    for (int i = 0; i < maxPads; ++i) {
        if (opened.controllers[i] != nullptr && opened.ids[i] == id) {
            return i;
        }
    }
    return -1;
}

void openController(int deviceIndex)
{
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    if (id < 0 || placeOf(id) >= 0) {
        return;
    }
    int place = 0;
    while (place < maxPads && opened.controllers[place] != nullptr) {
        ++place;
    }
    if (place == maxPads) {
        return;
    }
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    if (controller == nullptr) {
        return;
    }
    if (!connectPad(opened.state, id)) {
        SDL_GameControllerClose(controller);
        return;
    }
    opened.controllers[place] = controller;
    opened.ids[place] = id;
}

void closeController(SDL_JoystickID id)
{
    const int place = placeOf(id);
    if (place < 0) {
        return;
    }
    disconnectPad(opened.state, id);
    SDL_GameControllerClose(opened.controllers[place]);
    opened.controllers[place] = nullptr;
}

// Carries out what a pad asked for; true when it asked for anything.
bool apply(const PadAction& action)
{
    if (action.key != 0) {
        pushKey(keyBuffer, action.key);
    }
    if (action.clickStart) {
        movePointerTo(opened.state.startX, opened.state.startY);
        clickPointer();
    }
    return action.key != 0 || action.clickStart;
}

// Handles one game controller event; true when it gave a key or a click (a stick's
// small wobbles, reported all the time, are no input).
bool handle(const SDL_Event& e)
{
    switch (e.type) {
    case SDL_CONTROLLERDEVICEADDED:
        openController(e.cdevice.which);
        return false;
    case SDL_CONTROLLERDEVICEREMOVED:
        closeController(e.cdevice.which);
        return false;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        PadControl control = padControlCount;
        return controlOfButton(e.cbutton.button, control) &&
               apply(padButton(opened.state, e.cbutton.which, control, e.type == SDL_CONTROLLERBUTTONDOWN));
    }
    case SDL_CONTROLLERAXISMOTION: {
        PadAxis axis = padAxisCount;
        return padAxisOf(e.caxis.axis, axis) && apply(padAxis(opened.state, e.caxis.which, axis, e.caxis.value));
    }
    default:
        return false;
    }
}

// True when a mapping line is for this system: it names no platform, or this one.
bool forThisPlatform(std::string_view line)
{
    constexpr std::string_view field = "platform:";
    const std::size_t at = line.find(field);
    if (at == std::string_view::npos) {
        return true;
    }
    std::string_view name = line.substr(at + field.size());
    name = name.substr(0, name.find(','));
    const std::string_view here = SDL_GetPlatform();
    return name.size() == here.size() && SDL_strncasecmp(name.data(), here.data(), here.size()) == 0;
}

// The mapping lines of a checked mapping text that are for this system, after those of
// SDL_GAMECONTROLLERCONFIG; the window library reads them all as its own setting, where
// a later line for a pad replaces an earlier one, so the file wins over the environment.
std::string userMappings(std::string_view text)
{
    std::string all;
    if (const char* environment = SDL_getenv("SDL_GAMECONTROLLERCONFIG")) {
        all = environment;
        all += '\n';
    }
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string_view::npos || line[first] == '#' || !forThisPlatform(line)) {
            continue;
        }
        all += line.substr(first);
        all += '\n';
    }
    return all;
}

} // namespace

void startPads()
{
    resetPads(opened.state);
    if (!extraMappings.empty()) {
        SDL_SetHintWithPriority(SDL_HINT_GAMECONTROLLERCONFIG, userMappings(extraMappings).c_str(), SDL_HINT_OVERRIDE);
    }
    // Without pads the game is played with the keyboard and the mouse as ever.
    opened.started = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
}

void stopPads()
{
    if (!opened.started) {
        return;
    }
    for (int i = 0; i < maxPads; ++i) {
        if (opened.controllers[i] != nullptr) {
            SDL_GameControllerClose(opened.controllers[i]);
        }
    }
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    SDL_ResetHint(SDL_HINT_GAMECONTROLLERCONFIG);
    opened = OpenPads{};
}

bool pumpPads()
{
    if (!opened.started) {
        return false;
    }
    bool input = false;
    SDL_Event e;
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_CONTROLLERAXISMOTION, SDL_CONTROLLERDEVICEREMAPPED) == 1) {
        input = handle(e) || input;
    }
    const bool held = padPointerHeld(opened.state);
    if (held != opened.pointerHeld) {
        opened.pointerHeld = held;
        holdPointerButton(held);
        input = true;
    }
    int dx = 0;
    int dy = 0;
    padPointerStep(opened.state, elapsedMicros(), dx, dy);
    if (dx != 0 || dy != 0) {
        int x = 0;
        int y = 0;
        pointerOnScreen(x, y);
        movePointerTo(std::clamp(x + dx, 0, screenWidth - 1), std::clamp(y + dy, 0, screenHeight - 1));
        input = true;
    }
    return input;
}

int padPlayerOf(int padId)
{
    return padPlayer(opened.state, padId);
}

void setPadMenu(int startX, int startY)
{
    setPadMenuMode(opened.state, startX, startY);
}

void setPadPlayers(bool human1, bool human2)
{
    setPadMatchMode(opened.state, human1, human2);
}

void setControllerMappings(std::string_view text)
{
    extraMappings.assign(text);
}
