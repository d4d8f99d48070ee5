#pragma once
// Gamepads as the game sees them: the menu and the shell say what the pads steer; the
// pads' presses reach the game as keys in the key buffer and as the mouse pointer.

#include <string_view>

// The menu shows: a pad's stick moves the pointer, A clicks, and Start clicks the point
// (startX, startY) in screen pixels.
void setPadMenu(int startX, int startY);
// A match starts: the pads go, in the order they were connected, to the robots people
// play (robot 1 first) and give that robot's keys.
void setPadPlayers(bool human1, bool human2);
// Controller mappings (the checked text of a mapping file) to add, from the next
// startPlatform on, to the built-in ones and those of SDL_GAMECONTROLLERCONFIG.
void setControllerMappings(std::string_view text);
