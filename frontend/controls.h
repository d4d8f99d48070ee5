#pragma once
// The keys of a match: each player's pad, the walk keys, the camera keys and help. The
// match reads them and the help screens show them.

#include <cstdint>

// Ends a match.
constexpr uint8_t keyEscape = 27;
// The first byte of a key without a character; the scan code follows.
constexpr uint8_t keyExtendedPrefix = 0;
// Shows the two help screens.
constexpr uint8_t keyHelp = 'h';
// Camera: one zoom level nearer, one farther, and a turn about the orbit axis.
constexpr uint8_t keyZoomIn = '+';
constexpr uint8_t keyZoomOut = '-';
constexpr uint8_t keyOrbit = '*';
// Walks: robot 1 away and towards, robot 2 away and towards (only when nobody plays by computer).
constexpr uint8_t keyWalkAway1 = 'z';
constexpr uint8_t keyWalkTowards1 = 'x';
constexpr uint8_t keyWalkAway2 = '.';
constexpr uint8_t keyWalkTowards2 = '0';

// The two pads, column by column, top to bottom: robot 1's letters (typed in lower case)
// and robot 2's digits.
constexpr char padKeys1[] = "EDCRFVTGB";
constexpr char padKeys2[] = "741852963";
