#pragma once
// Time: the PC clock tick (1193182 / 65536 Hz) and the VGA vertical retrace (70.086 Hz),
// both from a monotonic clock counted from program start. Waits sleep, never spin.

#include <cstdint>

// Clock ticks since program start, 32-bit unsigned.
uint32_t tickCount();
// Returns when n ticks have passed since the call (deadline = count + n); 0 returns at once.
void waitTicks(uint32_t n);
// Returns at the start of the next vertical retrace; shows the visible page if it changed.
void waitForRetrace();
// A number from the clock to seed the random generator with.
uint32_t clockSeed();
