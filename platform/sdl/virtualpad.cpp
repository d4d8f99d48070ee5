// Virtual game controllers of the window library, opened here so that their buttons
// and axes can be set; the pad input sees them connect like real ones.

#include "platform/sdl/virtualpad.h"

#include <SDL.h>

namespace {

constexpr int maxVirtualPads = 8;
constexpr Uint16 virtualVendor = 0x1234;
constexpr Uint16 virtualProduct = 0x5678;

// The virtual pads attached, with the joystick handle that sets their state.
struct VirtualPad {
    SDL_Joystick* joystick;
    SDL_JoystickID id;
};

VirtualPad virtualPads[maxVirtualPads] = {};

SDL_Joystick* joystickOf(int id)
{
    for (const VirtualPad& pad : virtualPads) {
        if (pad.joystick != nullptr && pad.id == id) {
            return pad.joystick;
        }
    }
    return nullptr;
}

int buttonOf(PadControl control)
{
    switch (control) {
    case padA: return SDL_CONTROLLER_BUTTON_A;
    case padB: return SDL_CONTROLLER_BUTTON_B;
    case padX: return SDL_CONTROLLER_BUTTON_X;
    case padY: return SDL_CONTROLLER_BUTTON_Y;
    case padBack: return SDL_CONTROLLER_BUTTON_BACK;
    case padGuide: return SDL_CONTROLLER_BUTTON_GUIDE;
    case padStart: return SDL_CONTROLLER_BUTTON_START;
    case padLeftStickPress: return SDL_CONTROLLER_BUTTON_LEFTSTICK;
    case padRightStickPress: return SDL_CONTROLLER_BUTTON_RIGHTSTICK;
    case padLeftShoulder: return SDL_CONTROLLER_BUTTON_LEFTSHOULDER;
    case padRightShoulder: return SDL_CONTROLLER_BUTTON_RIGHTSHOULDER;
    case padUp: return SDL_CONTROLLER_BUTTON_DPAD_UP;
    case padDown: return SDL_CONTROLLER_BUTTON_DPAD_DOWN;
    case padLeft: return SDL_CONTROLLER_BUTTON_DPAD_LEFT;
    case padRight: return SDL_CONTROLLER_BUTTON_DPAD_RIGHT;
    default: return -1;
    }
}

int axisOf(PadAxis axis)
{
    switch (axis) {
    case padLeftX: return SDL_CONTROLLER_AXIS_LEFTX;
    case padLeftY: return SDL_CONTROLLER_AXIS_LEFTY;
    case padRightX: return SDL_CONTROLLER_AXIS_RIGHTX;
    case padRightY: return SDL_CONTROLLER_AXIS_RIGHTY;
    case padLeftTriggerAxis: return SDL_CONTROLLER_AXIS_TRIGGERLEFT;
    case padRightTriggerAxis: return SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
    default: return -1;
    }
}

} // namespace

int attachVirtualPad()
{
    VirtualPad* free = nullptr;
    for (VirtualPad& pad : virtualPads) {
        if (pad.joystick == nullptr) {
            free = &pad;
            break;
        }
    }
    if (free == nullptr) {
        return -1;
    }
    // A game controller's buttons and axes in the window library's own numbering, so its
    // built-in mapping for virtual controllers applies.
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "Virtual pad";
    // With a vendor and product the pad has a GUID of the usual kind, so mapping lines for
    // it apply as they do to plugged-in pads; no built-in mapping names this pair.
    desc.vendor_id = virtualVendor;
    desc.product_id = virtualProduct;
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index < 0) {
        return -1;
    }
    SDL_Joystick* joystick = SDL_JoystickOpen(index);
    if (joystick == nullptr) {
        SDL_JoystickDetachVirtual(index);
        return -1;
    }
    free->joystick = joystick;
    free->id = SDL_JoystickInstanceID(joystick);
    return free->id;
}

void setVirtualPadButton(int id, PadControl button, bool down)
{
    SDL_Joystick* joystick = joystickOf(id);
    const int number = buttonOf(button);
    if (joystick != nullptr && number >= 0) {
        SDL_JoystickSetVirtualButton(joystick, number, down ? SDL_PRESSED : SDL_RELEASED);
    }
}

void setVirtualPadAxis(int id, PadAxis axis, int value)
{
    SDL_Joystick* joystick = joystickOf(id);
    const int number = axisOf(axis);
    if (joystick == nullptr || number < 0) {
        return;
    }
    // The virtual controller's triggers span the whole axis: 0..32767 is sent as -32768..32767.
    if (axis == padLeftTriggerAxis || axis == padRightTriggerAxis) {
        value = value * 2 - 32768;
    }
    SDL_JoystickSetVirtualAxis(joystick, number, static_cast<Sint16>(SDL_clamp(value, -32768, 32767)));
}

void detachVirtualPad(int id)
{
    for (VirtualPad& pad : virtualPads) {
        if (pad.joystick != nullptr && pad.id == id) {
            SDL_JoystickClose(pad.joystick);
            pad.joystick = nullptr;
            for (int i = 0; i < SDL_NumJoysticks(); ++i) {
                if (SDL_JoystickGetDeviceInstanceID(i) == id) {
                    SDL_JoystickDetachVirtual(i);
                    break;
                }
            }
            return;
        }
    }
}

void detachVirtualPads()
{
    for (const VirtualPad& pad : virtualPads) {
        if (pad.joystick != nullptr) {
            detachVirtualPad(pad.id);
        }
    }
}

std::string virtualPadGuid(int id)
{
    SDL_Joystick* joystick = joystickOf(id);
    if (joystick == nullptr) {
        return "";
    }
    char text[33] = {};
    SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(joystick), text, sizeof text);
    return text;
}
