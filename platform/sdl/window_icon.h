#pragma once
// The window's icon: the robot figure drawn at build time by roboduel_icon.

#include <cstdint>

// The icon's side in pixels.
constexpr int windowIconSide = 64;
// The icon's pixels as 0xAARRGGBB words, row by row.
extern const uint32_t windowIconPixels[windowIconSide * windowIconSide];
