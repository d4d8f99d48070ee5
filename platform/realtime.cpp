/*
 * Polls and waits in real time, built on the backend's event, present and sleep functions. Polls
 * that find nothing new present the picture and sleep briefly, so a caller's busy loop does not
 * hold the processor. Timed waits go through one sliced loop that records when it ended. The
 * pointer's show level and last mouse read are shared state, put back by resetMouseState.
 */
#include "platform/realtime.h"

#include <time.h>

#include <algorithm>
#include <climits>

#include "platform/clock.h"
#include "platform/keybuffer.h"
#include "platform/keyboard.h"
#include "platform/timer.h"

namespace {

// 0 means visible and below 0 hidden; it never rises above 0.
int showLevel = -1;
MouseState lastRead = {0, 0, 0};
uint64_t timedWaitEnd = 0;

bool sameMouse(const MouseState& a, const MouseState& b)
{
    return a.x == b.x && a.y == b.y && a.buttons == b.buttons;
}

// Sleeps until a time, handling events and presenting in slices no longer than
// waitSliceMicros and never past a retrace start, so frames go out on time.
void waitUntil(uint64_t deadline)
{
    for (;;) {
        handleEvents();
        presentIfDue();
        const uint64_t now = elapsedMicros();
        if (now >= deadline) {
            timedWaitEnd = now;
            return;
        }
        uint64_t slice = std::min(deadline - now, waitSliceMicros);
        // With 10000 µs left and a retrace 1500 µs away, this sleeps 1500, not 4000.
        slice = std::min(slice, nextRetraceStartAfter(now) - now);
        sleepWaitSlice(slice);
    }
}

} // namespace

void resetMouseState()
{
    // Only the count changes here; showPointer is not called.
    showLevel = -1;
    lastRead = MouseState{0, 0, 0};
}

uint64_t timedWaitEndMicros()
{
    return timedWaitEnd;
}

bool keyWaiting()
{
    handleEvents();
    if (keyReady(keyBuffer)) {
        return true;
    }
    presentIfDue();
    idleSleep();
    // Picks up a key that arrived during the sleep.
    handleEvents();
    return keyReady(keyBuffer);
}

void keepResponsive()
{
    handleEvents();
    presentIfDue();
}

uint8_t nextKey()
{
    for (;;) {
        handleEvents();
        uint8_t key = 0;
        if (takeKey(keyBuffer, key)) {
            return key;
        }
        presentIfDue();
        idleSleep();
    }
}

MouseState readMouse()
{
    handleEvents();
    MouseState state = currentMouse();
    // An unchanged state suggests a polling loop, so only then does the read sleep and look again.
    if (sameMouse(state, lastRead)) {
        presentIfDue();
        idleSleep();
        handleEvents();
        state = currentMouse();
    }
    lastRead = state;
    return state;
}

void showMouse()
{
    if (showLevel < 0) {
        ++showLevel;
        if (showLevel == 0) {
            showPointer(true);
        }
    }
}

void hideMouse()
{
    if (showLevel == 0) {
        showPointer(false);
    }
    // Hides nest: two from level 0 give -2, and two shows are needed before the pointer returns.
    if (showLevel > INT_MIN) {
        --showLevel;
    }
}

int mouseShowLevel()
{
    return showLevel;
}

uint32_t tickCount()
{
    return tickCountAtMicros(elapsedMicros());
}

void waitTicks(uint32_t n)
{
    // Taken before events are handled, so that time counts towards the wait.
    const uint64_t now = elapsedMicros();
    if (n == 0) {
        handleEvents();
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
