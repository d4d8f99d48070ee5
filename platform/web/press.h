#pragma once
// Mouse presses as the game's widgets see them on the page, free of any browser code so it
// can be checked natively. A press shows in readMouse for at least shortestPressMicros,
// even when the button comes up sooner: the menu looks at the mouse once per widget, so a
// click faster than one pass over the widgets would otherwise reach only whichever widget
// looked first. That time is the game's own, from the first read that sees the press: the
// browser may hold the game back for tens of milliseconds after handling input, and that
// pause must not eat the pass.

#include <cstdint>

#include "platform/clock.h"

// How long a press shows at the least, in the game's own microseconds.
constexpr uint64_t shortestPressMicros = 50000;

// The time the game itself had: the clock less what the browser overslept its waits.
struct GameClock {
    uint64_t heldBackMicros; // waiting beyond what the game asked for, in all
};

// Notes a wait that asked for askedMicros and took tookMicros.
void noteWait(GameClock& clock, uint64_t askedMicros, uint64_t tookMicros);
// The game's own time at a clock time (µs).
uint64_t gameTime(const GameClock& clock, uint64_t clockMicros);

// Idle polls in a row after which a poll hands back for longIdleMillis instead of shortIdleMillis.
constexpr int idlePollsBeforeLongSleep = 500;
// The hand-back of an idle poll soon after input, in milliseconds.
constexpr uint32_t shortIdleMillis = 1;
// The hand-back of an idle poll after a long idle run, in milliseconds.
constexpr uint32_t longIdleMillis = 4;
// While a button is held, polls less than a tick (µs) after a timed wait hand back briefly.
constexpr uint64_t heldPassMicros = tickMicrosTimesHz / timerInputHz;

// How long an idle poll hands control back (ms): briefly for the first idlePollsBeforeLongSleep
// polls after input and, while a mouse button is held, for polls less than heldPassMicros
// after a timed wait ended (sinceTimedWaitMicros); longer otherwise.
uint32_t idleHandBackMillis(int idlePolls, bool buttonHeld, uint64_t sinceTimedWaitMicros);

// Presses that went down since they were last shown in full.
struct RecentPresses {
    int buttons;    // button bits pressed (1 left, 2 right, 4 middle)
    bool seen;      // a read has seen them: they show until `until`
    uint64_t until; // game time at which they stop showing
};

// Notes a button going down.
void notePress(RecentPresses& recent, int buttonBit);
// The pressed bits a read at a game time shows (the buttons held are added by the caller).
int shownPresses(RecentPresses& recent, uint64_t gameMicros);
