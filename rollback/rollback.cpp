// Rollback bookkeeping: the state ring, both sides' keys, predictions and their repair;
// and the sync test that plays every frame again.

#include "rollback/rollback.h"

#include <cinttypes>
#include <cstdio>

#include "match/step.h"
#include "platform/system.h"

namespace {

// The upper bound keeps window + 1 within the rollbackMaxFrames + 1 places of the states array.
uint32_t clampWindow(uint32_t window) {
    if (window < rollbackMinFrames) return rollbackMinFrames;
    if (window > rollbackMaxFrames) return rollbackMaxFrames;
    return window;
}

// One place more than the window, because a rollback needs the state before its first frame as
// well as the one after its last. With window 8, confirmed 5 and present 13, states 5 to 13 are
// nine copies.
uint32_t ringSize(const RollbackSession& s) { return s.window + 1; }

// The index counts steps, so place f holds the state before frame f is played and place f + 1 the
// state after it.
MatchState& stateAt(RollbackSession& s, uint32_t frames) { return s.states[frames % ringSize(s)]; }

// Keys below both the confirmed frames and the present are never read again.
uint32_t retiredFrames(const RollbackSession& s) { return s.confirmed < s.present ? s.confirmed : s.present; }

// The ring place of a frame's keys, made fresh when it held an older frame; nullptr when
// the frame is already retired or lies beyond the ring.
RollbackKeys* keysFor(RollbackSession& s, uint32_t frame) {
    const uint32_t retired = retiredFrames(s);
    // The first test also keeps the unsigned subtraction from wrapping. With 40 frames retired,
    // frames 40 to 167 are accepted; 168 would share its place with frame 40, which may still be
    // read.
    if (frame < retired || frame - retired >= rollbackKeyRing) return nullptr;
    RollbackKeys& k = s.keys[frame % rollbackKeyRing];
    // Without this reset, the known flags of a frame 128 earlier would pass for this frame's.
    if (k.frame != frame) k = RollbackKeys{frame, false, false, {}, {}};
    return &k;
}

const RollbackKeys* knownKeys(const RollbackSession& s, uint32_t frame) {
    const RollbackKeys& k = s.keys[frame % rollbackKeyRing];
    return k.frame == frame ? &k : nullptr;
}

bool sameKey(const PollRead& a, const PollRead& b) {
    if (a.keyRead != b.keyRead) return false;
    // When neither side read a key, the remaining fields carry no meaning and are not compared.
    if (!a.keyRead) return true;
    return a.key == b.key && a.helpKeys[0] == b.helpKeys[0] && a.helpKeys[1] == b.helpKeys[1];
}

} // namespace

void startRollback(RollbackSession& s, const MatchState& start, uint32_t window, uint32_t delay, uint8_t localSide) {
    s.window = clampWindow(window);
    s.localSide = localSide == 0 ? 0 : 1;
    s.present = 0;
    s.localCount = 0;
    s.confirmed = 0;
    s.mispredicted = noFrame;
    s.settledTaken = 0;
    s.counters = RollbackCounters{};
    // The noFrame tag stops an unused place from matching a real frame, frame 0 included.
    for (uint32_t f = 0; f < rollbackKeyRing; ++f) s.keys[f] = RollbackKeys{noFrame, false, false, {}, {}};
    s.states[0] = start;
    if (delay > rollbackKeyRing / 4) delay = rollbackKeyRing / 4;
    // These blank keys go through the normal entry paths so that the counts advance too: with
    // delay 2, localCount and confirmed both become 2, and the first key accepted from this side
    // is for frame 2.
    for (uint32_t f = 0; f < delay; ++f) {
        enterLocalKey(s, f, PollRead{});
        receiveRemoteKey(s, f, PollRead{});
    }
}

bool enterLocalKey(RollbackSession& s, uint32_t frame, const PollRead& key) {
    // Entry without gaps is what lets localCount alone tell mayStep whether the present frame has
    // its key.
    if (frame != s.localCount) return false;
    RollbackKeys* k = keysFor(s, frame);
    if (k == nullptr) return false;
    k->localKnown = true;
    k->local = key;
    ++s.localCount;
    return true;
}

bool receiveRemoteKey(RollbackSession& s, uint32_t frame, const PollRead& key) {
    // A repeated key for a confirmed frame counts as success; keysFor would refuse it once the
    // frame is retired.
    if (frame < s.confirmed) return true;
    RollbackKeys* k = keysFor(s, frame);
    if (k == nullptr) return false;
    if (k->remoteKnown) return true;
    k->remoteKnown = true;
    k->remote = key;
    // A stepped frame whose key was unknown then was played on "nothing pressed".
    if (frame < s.present && !sameKey(key, PollRead{}) && frame < s.mispredicted) s.mispredicted = frame;
    // Keys may arrive out of order. With confirmed at 5 and keys 6 and 7 held, the arrival of key
    // 5 moves confirmed to 8.
    while (true) {
        const RollbackKeys* next = knownKeys(s, s.confirmed);
        if (next == nullptr || !next->remoteKnown) break;
        ++s.confirmed;
    }
    return true;
}

bool mayStep(const RollbackSession& s) {
    return s.present < s.localCount && s.present < s.confirmed + s.window;
}

FrameInput keysOfFrame(const RollbackSession& s, uint32_t frame) {
    FrameInput input{};
    const RollbackKeys* k = knownKeys(s, frame);
    // Polls left untouched keep their blank value, which is the prediction itself.
    if (k == nullptr) return input;
    if (k->localKnown) input.polls[s.localSide] = k->local;
    if (k->remoteKnown) input.polls[1 - s.localSide] = k->remote;
    return input;
}

// The state before the mispredicted frame is still right, so replay starts there and overwrites
// each later state in place. With mispredicted 12 and present 15, frames 12, 13 and 14 run again
// and the depth is 3. Frames whose remote key is still missing are played on the prediction once
// more.
uint32_t catchUp(RollbackSession& s) {
    if (s.mispredicted == noFrame) return 0;
    const uint32_t from = s.mispredicted;
    s.mispredicted = noFrame;
    for (uint32_t f = from; f < s.present; ++f) {
        MatchState& next = stateAt(s, f + 1);
        next = stateAt(s, f);
        stepFrame(next, keysOfFrame(s, f), nullptr);
    }
    const uint32_t depth = s.present - from;
    ++s.counters.rollbacks;
    s.counters.framesRerun += depth;
    if (depth > s.counters.deepest) s.counters.deepest = depth;
    return depth;
}

void stepPresent(RollbackSession& s, FramePages* pages) {
    // This must come before the new state is written: state present + 1 takes the place of state
    // present - window, from which a pending rollback may have to start.
    catchUp(s);
    MatchState& next = stateAt(s, s.present + 1);
    next = stateAt(s, s.present);
    stepWithoutHelp(next, keysOfFrame(s, s.present), pages);
    ++s.present;
}

const MatchState& presentState(const RollbackSession& s) { return s.states[s.present % (s.window + 1)]; }

uint32_t settledFrames(const RollbackSession& s) {
    uint32_t settled = retiredFrames(s);
    // With nothing pending, mispredicted is noFrame, the largest uint32_t, so the retired count is
    // returned.
    return s.mispredicted < settled ? s.mispredicted : settled;
}

bool takeSettledState(RollbackSession& s, uint32_t& frame, FrameInput& input, const MatchState*& after) {
    catchUp(s);
    if (s.settledTaken >= settledFrames(s)) return false;
    frame = s.settledTaken++;
    input = keysOfFrame(s, frame);
    // This points into the ring, so the contents last only until later steps reuse the place.
    after = &stateAt(s, frame + 1);
    return true;
}

void countStall(RollbackCounters& counters, uint64_t micros) {
    ++counters.stalls;
    counters.stallMicros += micros;
}

void stepWithoutHelp(MatchState& state, const FrameInput& input, FramePages* pages) {
    if (state.phase == MatchPhase::ending) {
        stepEndAnimation(state, pages);
        return;
    }
    if (state.phase != MatchPhase::playing) return;
    beginFrame(state);
    applyPoll(state, input.polls[0], pages);
    showFrame(state, pages);
    // Asked only after the first poll has been applied and the frame shown, so the answer depends
    // on the state those steps leave.
    if (secondPollDue(state)) applyPoll(state, input.polls[1], pages);
    finishFrame(state, pages);
}

void startSyncTest(SyncTest& t, uint32_t depth, const MatchState& start) {
    t.depth = depth < 1 ? 1 : (depth > rollbackMaxFrames ? rollbackMaxFrames : depth);
    ++t.matches;
    // Restarting the count makes states and inputs left from an earlier match unreachable, while
    // matches and framesRerun carry on.
    t.frames = 0;
    t.states[0] = start;
}

bool checkSyncFrame(SyncTest& t, const FrameInput& input, const MatchState& after, uint32_t& differingFrame) {
    const uint32_t ring = t.depth + 1;
    // Stored before the count goes up and the state after it, so input f leads from state f to
    // state f + 1.
    t.inputs[t.frames % ring] = input;
    ++t.frames;
    t.states[t.frames % ring] = after;
    // Early in a match fewer than depth frames exist, and replay starts at the opening state. With
    // depth 3 and 5 frames noted, frames 2, 3 and 4 run again and are compared with states 3, 4
    // and 5.
    const uint32_t from = t.frames > t.depth ? t.frames - t.depth : 0;
    // Replaying in a separate copy leaves the first run's states intact for comparison, and a
    // difference carries on into the following frames.
    t.scratch = t.states[from % ring];
    for (uint32_t f = from; f < t.frames; ++f) {
        stepFrame(t.scratch, t.inputs[f % ring], nullptr);
        ++t.framesRerun;
        // Every field the state hash covers, compared directly: the same test as comparing
        // the two hashes, without hashing either state.
        if (!sameMatchState(t.scratch, t.states[(f + 1) % ring])) {
            differingFrame = f + 1;
            return false;
        }
    }
    return true;
}

void syncTestFrame(SyncTest& t, const FrameInput& input, const MatchState& after) {
    uint32_t frame = 0;
    if (checkSyncFrame(t, input, after, frame)) return;
    std::fprintf(stderr, "sync test: frame %" PRIu32 " of match %" PRIu32 " differs when played again\n", frame,
                 t.matches);
    std::fflush(stderr);
    endProgram(syncTestFailedStatus);
}
