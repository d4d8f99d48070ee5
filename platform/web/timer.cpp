// Time for the browser backend: the browser's monotonic clock and the hand-backs of the
// waits. Every wait (those for ticks and retraces are in platform/realtime.cpp) hands
// control back to the browser until it is over, so the page's events arrive and the page
// never freezes.

#include <emscripten.h>

#include <algorithm>

#include "platform/web/press.h"
#include "platform/web/web.h"

namespace {

// The moment the program started, taken when it is loaded (milliseconds).
const double startMillis = emscripten_get_now();
uint64_t lastMicros = 0;
// Time the browser kept the game waiting beyond what it asked for.
GameClock gameClock = {0};

// Idle polls in a row since the latest input.
int idlePolls = 0;

} // namespace

uint64_t elapsedMicros()
{
    const double millis = emscripten_get_now() - startMillis;
    const uint64_t micros = millis > 0 ? static_cast<uint64_t>(millis * 1000.0) : 0;
    // The clock never runs backwards, whatever the browser's rounding does.
    lastMicros = std::max(lastMicros, micros);
    return lastMicros;
}

namespace {

// Waits for a number of milliseconds, the game's stack put aside meanwhile. The timer is
// started from a message task rather than from the previous timer, so the browser does
// not stretch a chain of short timers to 4 ms each, as it does for timers set by timers.
EM_ASYNC_JS(void, pauseFor, (uint32_t millis), {
    var pause = Module.roboduelPause;
    if (!pause) {
        pause = Module.roboduelPause = { channel: new MessageChannel(), waiting: null };
        pause.channel.port1.onmessage = function () {
            var waiting = pause.waiting;
            pause.waiting = null;
            setTimeout(waiting.resolve, waiting.millis);
        };
    }
    await new Promise(function (resolve) {
        pause.waiting = { resolve: resolve, millis: millis };
        pause.channel.port2.postMessage(0);
    });
});

} // namespace

void yieldMillis(uint32_t millis)
{
    const uint64_t before = elapsedMicros();
    pauseFor(millis);
    noteWait(gameClock, millis * 1000ull, elapsedMicros() - before);
}

uint64_t gameMicros()
{
    return gameTime(gameClock, elapsedMicros());
}

void sleepWaitSlice(uint64_t micros)
{
    // Whole milliseconds, rounded up: the browser's timers are no finer.
    yieldMillis(static_cast<uint32_t>((micros + 999) / 1000));
}

// Briefly, a little longer after a long idle run unless a held button's press is acting.
void idleSleep()
{
    const uint64_t sinceTimedWait = elapsedMicros() - timedWaitEndMicros();
    yieldMillis(idleHandBackMillis(idlePolls, pointerButtonHeld(), sinceTimedWait));
    if (idlePolls < idlePollsBeforeLongSleep) {
        ++idlePolls;
    }
}

void resetIdle()
{
    idlePolls = 0;
}
