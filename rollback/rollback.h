#pragma once
// Rollback: a match played ahead of the other machine's keys. The other side's key for a
// frame not yet received is predicted as nothing pressed. The state after every frame is
// kept in a ring of window + 1 copies; when a key arrives for a frame already played with
// a wrong prediction, that frame's starting state is restored and the frames up to the
// present are played again without drawing. The game may run at most `window` frames
// beyond the other side's confirmed keys, and waits there. No clock and no socket: the
// caller feeds the keys in, times its waits and tells how long they took.

#include <cstdint>

#include "match/state.h"
#include "render/scene.h"

// Fewest, default and most frames the game may run ahead of the other side's keys.
constexpr uint32_t rollbackMinFrames = 1;
constexpr uint32_t rollbackDefaultFrames = 8;
constexpr uint32_t rollbackMaxFrames = 30;
// Input delay in frames that rollback play uses unless told otherwise.
constexpr uint32_t rollbackDefaultDelay = 1;
// Frames of keys held: more than the two sides' presents, delays and run-ahead can span.
constexpr uint32_t rollbackKeyRing = 128;
// No frame: no misprediction pending.
constexpr uint32_t noFrame = UINT32_MAX;

// What rollback did in a match.
struct RollbackCounters {
    uint32_t rollbacks;   // times frames were played again
    uint64_t framesRerun; // frames played again in all
    uint32_t deepest;     // most frames played again at once
    uint32_t stalls;      // times the game waited for the other side
    uint64_t stallMicros; // time spent waiting
};

// Both sides' keys of one frame as far as they are known.
struct RollbackKeys {
    uint32_t frame;   // the frame this ring place holds
    bool localKnown;  // this side's key was entered
    bool remoteKnown; // the other side's key arrived
    PollRead local;   // this side's key
    PollRead remote;  // the other side's key, when it arrived
};

// One match played with rollback. Frames are counted by steps from the opened match, 0 up.
struct RollbackSession {
    uint32_t window;        // most frames played beyond the other side's confirmed keys
    uint8_t localSide;      // the poll of a frame's input that holds this side's key (0 or 1)
    uint32_t present;       // frames stepped; the state after them is the one shown
    uint32_t localCount;    // this side's keys entered for every frame below
    uint32_t confirmed;     // the other side's keys known for every frame below
    uint32_t mispredicted;  // earliest stepped frame played on a wrong prediction, or noFrame
    uint32_t settledTaken;  // settled states handed out by takeSettledState
    RollbackCounters counters; // rollbacks, frames played again, stalls
    MatchState states[rollbackMaxFrames + 1]; // state after f steps at f % (window + 1)
    RollbackKeys keys[rollbackKeyRing];       // keys of frame f at f % rollbackKeyRing
};

// Starts a session on an opened match (openMatch done) with a run-ahead limit (clamped
// to rollbackMinFrames..rollbackMaxFrames). The first `delay` frames hold no key on
// either side. The session is large: keep it out of the stack and the frame loop.
void startRollback(RollbackSession& session, const MatchState& start, uint32_t window, uint32_t delay,
                   uint8_t localSide);
// Enters this side's key for a frame, which must be the next one without a key; false
// (nothing entered) otherwise or when the frame lies beyond the key ring.
bool enterLocalKey(RollbackSession& session, uint32_t frame, const PollRead& key);
// Takes in the other side's key for a frame. A key already held is ignored; a frame
// beyond the key ring is refused (false). A key for a frame already stepped on the
// prediction "nothing pressed" that says otherwise marks that frame mispredicted.
bool receiveRemoteKey(RollbackSession& session, uint32_t frame, const PollRead& key);
// True when the present frame may be stepped: this side's key for it is entered and it
// lies within the window beyond the other side's confirmed keys.
bool mayStep(const RollbackSession& session);
// Plays again, without drawing, every frame from the earliest mispredicted one to the
// present, with the keys now known. Returns the frames played again (0 when none).
uint32_t catchUp(RollbackSession& session);
// Catches up, then steps the present frame (mayStep must hold) with this side's key and
// the other side's (nothing pressed while unknown), drawn on pages unless nullptr. Help
// screens are not shown here: the caller shows them once the frame is settled.
void stepPresent(RollbackSession& session, FramePages* pages);
// The state after the frames stepped so far.
const MatchState& presentState(const RollbackSession& session);
// Frames whose keys are known on both sides and whose states are final: neither a
// missing key nor a pending misprediction lies below.
uint32_t settledFrames(const RollbackSession& session);
// Catches up, then hands out, once each and in order, the states after each settled
// frame; false when none is left. Take them after every step: the ring keeps window + 1. `frame` is the frame stepped (from 0), `input` both sides' keys of it.
bool takeSettledState(RollbackSession& session, uint32_t& frame, FrameInput& input, const MatchState*& after);
// Both sides' keys of a frame still in the key ring (the other side's as predicted when unknown).
FrameInput keysOfFrame(const RollbackSession& session, uint32_t frame);
// Counts one wait for the other side and its length.
void countStall(RollbackCounters& counters, uint64_t micros);

// Plays one frame without help screens: a frame of play from input, or a frame of the
// closing animation; drawn on pages unless nullptr.
void stepWithoutHelp(MatchState& state, const FrameInput& input, FramePages* pages);

// The check that a match depends on nothing outside its state: after each frame played,
// the state `depth` frames back is restored and those frames are played again without
// drawing; every state must equal the first run's in every field the state hash covers.
struct SyncTest {
    uint32_t depth;         // frames played again after each frame
    uint32_t matches;       // matches started under the test, this one included
    uint32_t frames;        // frames of this match noted so far
    uint64_t framesRerun;   // frames played again in all matches
    MatchState states[rollbackMaxFrames + 1]; // first run's state after f frames at f % (depth + 1)
    FrameInput inputs[rollbackMaxFrames + 1]; // keys of frame f at f % (depth + 1)
    MatchState scratch;     // the state being played again
};

// Exit status of a sync test that found a difference.
constexpr int syncTestFailedStatus = 3;

// Starts a sync test on an opened match, depth clamped to 1..rollbackMaxFrames; counts
// the match (a test made zero counts from the first).
void startSyncTest(SyncTest& test, uint32_t depth, const MatchState& start);
// Notes a frame just played (its keys and the state after it), then plays the last depth
// frames again from the state before them. Returns true when every state agreed, else false
// with the first frame that differs, counted from 1 since the match opened.
bool checkSyncFrame(SyncTest& test, const FrameInput& input, const MatchState& after, uint32_t& differingFrame);
// checkSyncFrame for a frame played live: on a difference, prints "sync test: frame F of
// match M differs when played again" on standard error and ends the program with
// syncTestFailedStatus.
void syncTestFrame(SyncTest& test, const FrameInput& input, const MatchState& after);
