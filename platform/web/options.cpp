// What the page has no use for: a command line and gamepads.

#include "platform/display.h"
#include "platform/gamepad.h"

// The page has no command line, so the window's start-up settings never reach it: the
// picture always fills the stage at 4:3 and fullscreen is the page's own button.
void setDisplayOptions(const DisplayOptions&)
{
}

// The page reads no gamepads: what they would steer is of no use to it.
void setPadMenu(int, int)
{
}

void setPadPlayers(bool, bool)
{
}

// Nor mapping files for them.
void setControllerMappings(std::string_view)
{
}
