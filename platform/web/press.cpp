#include "platform/web/press.h"

void noteWait(GameClock& clock, uint64_t askedMicros, uint64_t tookMicros)
{
    if (tookMicros > askedMicros) {
        clock.heldBackMicros += tookMicros - askedMicros;
    }
}

uint64_t gameTime(const GameClock& clock, uint64_t clockMicros)
{
    return clockMicros > clock.heldBackMicros ? clockMicros - clock.heldBackMicros : 0;
}

uint32_t idleHandBackMillis(int idlePolls, bool buttonHeld, uint64_t sinceTimedWaitMicros)
{
    // A button held on a menu button acts again on each pass over the widgets, waiting a few
    // ticks each time, and sends no events meanwhile: the polls of the rest of that pass
    // must not be drawn out, or the repeat slows down once the idle run is long. Held over
    // nothing, it waits no ticks and the polls slow down as when idle.
    if (idlePolls < idlePollsBeforeLongSleep || (buttonHeld && sinceTimedWaitMicros < heldPassMicros)) {
        return shortIdleMillis;
    }
    return longIdleMillis;
}

void notePress(RecentPresses& recent, int buttonBit)
{
    recent.buttons |= buttonBit;
    // A new press restarts the time for bits already showing too.
    recent.seen = false;
}

int shownPresses(RecentPresses& recent, uint64_t gameMicros)
{
    if (recent.buttons == 0) {
        return 0;
    }
    if (!recent.seen) {
        recent.seen = true;
        // After a first read at 200000, a read at 250000 clears the bits and returns 0.
        recent.until = gameMicros + shortestPressMicros;
    } else if (gameMicros >= recent.until) {
        recent.buttons = 0;
    }
    return recent.buttons;
}
