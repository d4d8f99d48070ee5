#include "platform/clock.h"

// All maths splits the time into whole periods of the fraction's denominator so that the
// products stay far below 2^64 for centuries of running.

uint64_t ticksAtMicros(uint64_t micros)
{
    const uint64_t whole = micros / tickMicrosTimesHz;
    const uint64_t rest = micros % tickMicrosTimesHz;
    return whole * timerInputHz + rest * timerInputHz / tickMicrosTimesHz;
}

uint32_t tickCountAtMicros(uint64_t micros)
{
    return static_cast<uint32_t>(ticksAtMicros(micros));
}

uint64_t microsAtTick(uint64_t tick)
{
    // Smallest t with floor(t * Hz / M) >= tick, i.e. t = ceil(tick * M / Hz).
    const uint64_t whole = tick / timerInputHz;
    const uint64_t rest = tick % timerInputHz;
    return whole * tickMicrosTimesHz + (rest * tickMicrosTimesHz + timerInputHz - 1) / timerInputHz;
}

uint64_t tickWaitDeadline(uint64_t micros, uint32_t n)
{
    if (n == 0) {
        return micros;
    }
    // The count is compared as one unsigned number; counting in 64 bits means a wait
    // across the 32-bit wrap still lasts its n ticks instead of ending early.
    return microsAtTick(ticksAtMicros(micros) + n);
}

uint64_t retraceStartMicros(uint64_t retrace)
{
    const uint64_t whole = retrace / retraceMicrosDen;
    const uint64_t rest = retrace % retraceMicrosDen;
    return whole * retraceMicrosNum + rest * retraceMicrosNum / retraceMicrosDen;
}

uint64_t nextRetraceAfter(uint64_t micros)
{
    // Smallest n with floor(n * N / D) > t, i.e. n * N >= (t + 1) * D.
    const uint64_t target = micros + 1;
    const uint64_t whole = target / retraceMicrosNum;
    const uint64_t rest = target % retraceMicrosNum;
    return whole * retraceMicrosDen + (rest * retraceMicrosDen + retraceMicrosNum - 1) / retraceMicrosNum;
}

uint64_t nextRetraceStartAfter(uint64_t micros)
{
    return retraceStartMicros(nextRetraceAfter(micros));
}
