#pragma once
// Clock maths shared by every backend: the PC timer tick (1193182 / 65536 Hz) and the
// VGA retrace of the 640 x 350 mode (25175000 / (800 x 449) Hz, about 70.086 Hz), both
// as exact integer functions of a time in microseconds since program start.

#include <cstdint>

// Timer input frequency in Hz; one tick every 65536 of its periods.
constexpr uint64_t timerInputHz = 1193182;
// Microseconds in 65536 periods of the timer input, times timerInputHz (one tick = this / timerInputHz µs).
constexpr uint64_t tickMicrosTimesHz = 65536ull * 1000000ull;
// A retrace period is retraceMicrosNum / retraceMicrosDen µs (= 800 x 449 / 25.175 µs, about 14268.12).
constexpr uint64_t retraceMicrosNum = 14368000;
constexpr uint64_t retraceMicrosDen = 1007;

// Whole ticks elapsed at a time (µs): floor(t x 1193182 / (65536 x 10^6)), not wrapped.
uint64_t ticksAtMicros(uint64_t micros);
// The 32-bit tick count the program sees at a time (µs).
uint32_t tickCountAtMicros(uint64_t micros);
// Earliest time (µs) at which ticksAtMicros reaches a tick number.
uint64_t microsAtTick(uint64_t tick);
// When a wait for n ticks started at a time ends: the moment the count reaches count + n.
uint64_t tickWaitDeadline(uint64_t micros, uint32_t n);
// Start time (µs) of retrace number n: floor(n x 14368000 / 1007); retrace 0 starts at 0.
uint64_t retraceStartMicros(uint64_t retrace);
// Number of the first retrace that starts strictly after a time (µs).
uint64_t nextRetraceAfter(uint64_t micros);
// Start time (µs) of the first retrace that starts strictly after a time.
uint64_t nextRetraceStartAfter(uint64_t micros);
