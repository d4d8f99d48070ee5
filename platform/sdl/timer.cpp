// Time for the window backend: the monotonic clock, sleeping waits and the idle sleep.
// The waits for ticks and retraces (platform/realtime.cpp) keep handling window events
// and presenting while they sleep.

#include <time.h>

#include "platform/sdl/backend.h"
#include "platform/sdl/idle_wait.h"

namespace {

uint64_t monotonicMicros()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

// The moment the program started, taken when it is loaded.
const uint64_t startMicros = monotonicMicros();

// Idle polls in a row since the latest input or retrace wait.
int idlePolls = 0;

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

void sleepWaitSlice(uint64_t micros)
{
    sleepMicros(micros);
}

// About 1 ms soon after input or while a mouse button is held; after a long run of idle
// polls, until input or a window event arrives or the next moment the game could see a
// change without them (just before the next tick, a held-back present, a click's end).
void idleSleep()
{
    const uint64_t now = elapsedMicros();
    const IdleWait wait = idleWaitAt(now, idlePolls, timedWaitEndMicros(), nextPresentTime(), pointerChangeTime(),
                                      pointerButtonHeld());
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
