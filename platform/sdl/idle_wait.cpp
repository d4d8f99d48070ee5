#include "platform/sdl/idle_wait.h"

#include <algorithm>

#include "platform/clock.h"

IdleWait idleWaitAt(uint64_t now, int idlePolls, uint64_t timedWaitEnd, uint64_t nextPresent, uint64_t pointerChange,
                    bool buttonHeld)
{
    // Soon after input the game polls in quick rounds (every caller in one loop must see a
    // click while it lasts), and a poll between timed waits (a blinking cursor: poll, wait
    // a tick, poll) must not make its loop slower: both sleep as briefly as a poll costs.
    // A held button is input that sends no events: a menu button under it acts (and waits a
    // few ticks) on each pass over the widgets, and the rest of that pass must not cost a
    // tick per widget. A button held over nothing waits no ticks, so its polls wait as idle.
    const uint64_t sinceTimedWait = now - timedWaitEnd;
    if (idlePolls < idlePollsBeforeWaiting || sinceTimedWait < pacedPollMicros ||
        (buttonHeld && sinceTimedWait < heldPassMicros)) {
        return IdleWait{true, now + shortIdleMicros};
    }
    // Otherwise nothing can change for the game before input arrives or one of these comes.
    uint64_t until = tickWaitDeadline(now, 1);
    until = std::min(until, nextPresent);
    until = std::min(until, pointerChange);
    return IdleWait{false, until};
}
