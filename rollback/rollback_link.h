#pragma once
// Rollback over the input exchange of two machines: this side's keys go into both the
// exchange (which sends them) and the rollback session; the other side's keys, once the
// exchange holds them in order, go into the session. A frame's help screens and the end
// of a match wait until its keys are known from both sides, so nothing shown is taken
// back: the present is not stepped into an ending the other side's keys could still change.

#include <cstdint>

#include "net/lockstep.h"
#include "rollback/rollback.h"

// Why the present frame cannot be stepped now.
enum class RollbackHold : uint8_t {
    none,     // it may be stepped
    ownKey,   // this side's key for it is not entered yet
    runAhead, // it lies `window` frames beyond the other side's keys: wait
    ending,   // it would end the match, and the other side's key for it is not known yet; or the
              // match has ended in a frame played again that is not settled yet
};

// Starts a match: the exchange reset with the delay and opened to the other side's
// run-ahead, the session started on the opened match. localSide: 0 host (robot 1), 1 guest.
void startRollbackLink(RollbackSession& session, InputExchange& exchange, const MatchState& start, uint32_t window,
                       uint32_t delay, uint8_t localSide);
// True when this side's key for frame present + delay is due and the exchange has room.
bool ownKeyDue(const RollbackSession& session, const InputExchange& exchange);
// Enters this side's key for frame present + delay in both (ownKeyDue must hold).
void enterOwnKey(RollbackSession& session, InputExchange& exchange, SideInput key);
// Hands the session the other side's keys the exchange has come to hold in order.
void takeExchangedKeys(RollbackSession& session, const InputExchange& exchange);
// Catches up, then tells whether the present may be stepped; scratch takes a trial step.
RollbackHold presentHold(RollbackSession& session, MatchState& scratch);
// The poll of a frame's input that reads a key showing the help screens, or -1: the first
// poll, or the second when the first did not read Escape.
int helpPoll(const FrameInput& input);
