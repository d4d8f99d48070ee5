#pragma once
// How long the window backend sleeps after a poll that found nothing new. No window-library
// types appear here.

#include <cstdint>

#include "platform/clock.h"

// Idle polls in a row that sleep briefly before the backend waits for events instead.
constexpr int idlePollsBeforeWaiting = 500;
// A brief idle sleep: what a poll costs the game.
constexpr uint64_t shortIdleMicros = 1000;
// Polls less than this long after a timed wait ended sleep briefly too.
constexpr uint64_t pacedPollMicros = 2000;
// While a mouse button is held, polls less than a tick after a timed wait sleep briefly too.
constexpr uint64_t heldPassMicros = tickMicrosTimesHz / timerInputHz;

// The sleep of one idle poll.
struct IdleWait {
    bool brief;     // sleep shortIdleMicros
    uint64_t until; // else wait for events until this time (µs)
};

// The sleep of an idle poll at a time (µs): brief for the first idlePollsBeforeWaiting
// polls after input, for polls just after a timed wait, and while a mouse button is held
// (buttonHeld) for polls within heldPassMicros of one; else until input comes or, at the
// latest, the next tick, a held-back present (nextPresent) or a click's end
// (pointerChange), whichever is first.
IdleWait idleWaitAt(uint64_t now, int idlePolls, uint64_t timedWaitEnd, uint64_t nextPresent, uint64_t pointerChange,
                    bool buttonHeld);
