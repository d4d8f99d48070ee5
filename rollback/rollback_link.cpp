// Rollback over the input exchange.

#include "rollback/rollback_link.h"

#include "frontend/controls.h"
#include "match/step.h"

namespace {

PollRead pollOf(SideInput key) { return PollRead{key.keyRead != 0, key.key, {0, 0}}; }

} // namespace

// The order matters: the session takes its delay from the exchange after the reset, so both count
// with the same number, and the exchange takes its run-ahead from the window the session has after
// its start.
void startRollbackLink(RollbackSession& session, InputExchange& exchange, const MatchState& start, uint32_t window,
                       uint32_t delay, uint8_t localSide) {
    resetExchange(exchange, delay);
    startRollback(session, start, window, exchange.delay, localSide);
    allowRunAhead(exchange, session.window);
}

bool ownKeyDue(const RollbackSession& session, const InputExchange& exchange) {
    // With present 10 and delay 2, a key is due while both counts stand at 12, and no longer once
    // the key for frame 12 is in. The last test keeps the keys the other side has not confirmed
    // below the ring's length.
    return session.localCount == session.present + exchange.delay && exchange.localCount == session.localCount &&
           exchange.localCount - exchange.peerHolds < exchangeRingFrames;
}

void enterOwnKey(RollbackSession& session, InputExchange& exchange, SideInput key) {
    // The exchange goes first: if it refuses the key, the session must not get it either, or the
    // two counts would part and ownKeyDue would stay false.
    if (!enterLocalInput(exchange, session.present, key)) return;
    enterLocalKey(session, session.localCount, pollOf(key));
}

void takeExchangedKeys(RollbackSession& session, const InputExchange& exchange) {
    while (session.confirmed < exchange.remoteCount) {
        const uint32_t frame = session.confirmed;
        // A refused key ends the call and stays next in line, since confirmed is read afresh each
        // turn.
        if (!receiveRemoteKey(session, frame, pollOf(exchangedFrame(exchange, frame).remote))) return;
    }
}

RollbackHold presentHold(RollbackSession& session, MatchState& scratch) {
    if (session.present >= session.localCount) return RollbackHold::ownKey;
    if (!mayStep(session)) return RollbackHold::runAhead;
    catchUp(session);
    const MatchState& present = presentState(session);
    // An end reached by playing frames again waits until its frame is settled.
    if (present.phase != MatchPhase::playing) return RollbackHold::ending;
    // Both keys of this frame are known, so even an ending is final and needs no trial.
    if (session.present < session.confirmed) return RollbackHold::none;
    // The trial runs on a copy and without pages, so the session's state stays as it is and
    // nothing is drawn.
    scratch = present;
    stepFrame(scratch, keysOfFrame(session, session.present), nullptr);
    return scratch.phase == MatchPhase::playing ? RollbackHold::none : RollbackHold::ending;
}

int helpPoll(const FrameInput& input) {
    if (input.polls[0].keyRead && input.polls[0].key == keyHelp) return 0;
    if (input.polls[0].keyRead && input.polls[0].key == keyEscape) return -1;
    if (input.polls[1].keyRead && input.polls[1].key == keyHelp) return 1;
    return -1;
}
