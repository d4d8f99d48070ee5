// The headless twin has no pads: what they would steer is of no use to it.

#include "platform/gamepad.h"

void setPadMenu(int, int)
{
}

void setPadPlayers(bool, bool)
{
}

void setControllerMappings(std::string_view)
{
}
