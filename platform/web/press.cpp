/*
 * Subtracts overslept waiting from the clock, and keeps noted presses visible to reads for a span
 * of that game time.
 */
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
