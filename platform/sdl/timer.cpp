// Time for the window backend: the monotonic clock, sleeping waits, the tick count and
// the emulated retrace. Every wait keeps handling window events and presenting.

#include <time.h>

#include <algorithm>

#include "platform/clock.h"
#include "platform/sdl/backend.h"
#include "platform/sdl/idle_wait.h"
#include "platform/timer.h"

namespace {

uint64_t monotonicMicros()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

// The moment the program started, taken when it is loaded.
const uint64_t startMicros = monotonicMicros();

// Longest sleep between two looks at the window's events during a wait.
constexpr uint64_t waitSliceMicros = 4000;

// Idle polls in a row since the latest input or retrace wait.
int idlePolls = 0;
uint64_t timedWaitEnd = 0; // when the latest waitTicks or waitForRetrace ended

// Sleeps until a time, looking at events and presenting in slices no longer than
// waitSliceMicros and never past a retrace start, so frames go out on time.
void waitUntil(uint64_t deadline)
{
    for (;;) {
        pumpEvents();
        endIfAsked();
        presentIfDue();
        const uint64_t now = elapsedMicros();
        if (now >= deadline) {
            timedWaitEnd = now;
            return;
        }
        uint64_t slice = std::min(deadline - now, waitSliceMicros);
        slice = std::min(slice, nextRetraceStartAfter(now) - now);
        sleepMicros(slice);
    }
}

} // namespace

uint64_t elapsedMicros()
{
    return monotonicMicros() - startMicros;
}

void sleepMicros(uint64_t micros)
{
    if (micros == 0) {
        return;
    }
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(micros / 1000000u);
    ts.tv_nsec = static_cast<long>(micros % 1000000u) * 1000;
    // A signal cuts the sleep short; the caller looks at its flag and the clock again.
    nanosleep(&ts, nullptr);
}

void idleSleep()
{
    const uint64_t now = elapsedMicros();
    const IdleWait wait = idleWaitAt(now, idlePolls, timedWaitEnd, nextPresentTime(), pointerChangeTime());
    if (idlePolls < idlePollsBeforeWaiting) {
        ++idlePolls;
    }
    if (wait.brief) {
        sleepMicros(shortIdleMicros);
    } else if (wait.until > now) {
        waitForEvents(wait.until - now);
    }
}

void resetIdle()
{
    idlePolls = 0;
}

uint32_t tickCount()
{
    return tickCountAtMicros(elapsedMicros());
}

void waitTicks(uint32_t n)
{
    const uint64_t now = elapsedMicros();
    if (n == 0) {
        pumpEvents();
        endIfAsked();
        presentIfDue();
        return;
    }
    waitUntil(tickWaitDeadline(now, n));
}

void waitForRetrace()
{
    resetIdle();
    waitUntil(nextRetraceStartAfter(elapsedMicros()));
}

uint32_t clockSeed()
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<uint32_t>(ts.tv_sec) * 2654435761u ^ static_cast<uint32_t>(ts.tv_nsec);
}
