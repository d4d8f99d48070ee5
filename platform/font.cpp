#include "platform/screen.h"

// The 8 x 8 font: glyph rows top to bottom, bit 7 the leftmost dot.
const uint8_t font8x8[256][8] = {};
