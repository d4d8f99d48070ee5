#pragma once
// The input exchange of two machines playing one match, free of sockets and clocks.
//
// Each side enters its own key for frame f + delay while it is at frame f, and sends all
// the keys the other side has not yet confirmed in every packet; so a lost packet costs nothing once a later one arrives. The other
// side's keys may arrive in any order, twice or not at all. Frame f can be played once
// both sides' keys for it are known. The first `delay` frames read no keys on either side.
//
// A rollback mode would keep this record as it is: it would play frames beyond
// remoteCount with a predicted remote key and play them again when the real one arrives.

#include <cstdint>

#include "net/packet.h"

// Frames of keys kept per side; more than the two sides can ever be apart, with the
// longest delay and, in rollback, the longest run-ahead on both sides.
constexpr uint32_t exchangeRingFrames = 128;
static_assert(exchangeRingFrames <= netInputWindow, "one packet carries every unconfirmed key");

// Both sides' keys of one frame, the host's first.
struct ExchangedFrame {
    SideInput local;  // this machine's key
    SideInput remote; // the other machine's key
};

// The keys of both sides around the frames being played.
struct InputExchange {
    uint32_t delay;                          // input delay in frames
    uint32_t localCount;                     // this side's keys entered for frames 0 .. localCount-1
    uint32_t remoteCount;                    // the other side's keys held for every frame below this
    uint32_t peerHolds;                      // frames of this side's keys the other side confirmed
    uint32_t runAhead;                       // frames the other side may play beyond our keys (rollback), else 0
    SideInput local[exchangeRingFrames];     // this side's keys by frame % exchangeRingFrames
    SideInput remote[exchangeRingFrames];    // the other side's keys by frame % exchangeRingFrames
    bool remoteKnown[exchangeRingFrames];    // a key beyond remoteCount has arrived
    uint32_t duplicates;                     // remote frames that arrived again
    uint32_t outOfWindow;                    // packets refused for frames too far ahead or bad confirmations
};

// Starts the exchange of a match with an input delay (clamped to netMaxDelay): the first
// `delay` frames of both sides hold no key.
void resetExchange(InputExchange& exchange, uint32_t delay);
// Lets the other side play up to `frames` beyond our keys (rollback mode): its keys for
// that many more frames are taken in.
void allowRunAhead(InputExchange& exchange, uint32_t frames);
// Enters this side's key for frame `frame + delay` while at frame `frame`. Each frame
// enters once; returns false (and enters nothing) when that frame's key is already
// entered or the ring would overwrite keys the other side has not confirmed.
bool enterLocalInput(InputExchange& exchange, uint32_t frame, SideInput input);
// Takes in a run of the other side's keys and its confirmation of ours. Keys already
// held are counted as duplicates; a packet reaching beyond the ring or confirming keys
// never entered is refused whole and counted. Returns false when refused.
bool receiveRemoteInputs(InputExchange& exchange, const InputsPacket& packet);
// Fills packet (all but match) with every key of this side the other side has not
// confirmed, and our confirmation of its keys.
void outgoingInputs(const InputExchange& exchange, InputsPacket& packet);
// True when both sides' keys for frame are known.
bool frameReady(const InputExchange& exchange, uint32_t frame);
// Both sides' keys for a frame that is ready.
ExchangedFrame exchangedFrame(const InputExchange& exchange, uint32_t frame);

// Frames of play between two state hashes compared.
constexpr uint32_t netHashInterval = 35;
// State hashes waiting for their counterpart, per side.
constexpr uint32_t hashCheckDepth = 32;
// Hash intervals a hash of this side waits for the other side's of the same frame; when
// this side has played that much further without it, and hashOverdueMillis have passed,
// the other side counts as out of step.
constexpr uint32_t hashOverdueIntervals = 3;
// Least time a hash of this side waits for the other side's: hashes travel on the reliable
// channel, whose resends under loss can hold one back for seconds while keys go on.
constexpr uint64_t hashOverdueMillis = 10000;

// A state hash after a frame of play.
struct FrameHash {
    uint32_t frame; // frames of play stepped
    uint64_t hash;  // the state hash then
    uint64_t noted; // when it was noted, in milliseconds of the caller's clock (local hashes)
};

// The comparison of both sides' state hashes, in frame order.
struct HashCheck {
    FrameHash local[hashCheckDepth];  // this side's hashes not yet compared
    FrameHash remote[hashCheckDepth]; // the other side's hashes not yet compared
    uint32_t localFirst, localUsed;   // ring position and fill of local
    uint32_t remoteFirst, remoteUsed; // ring position and fill of remote
    uint32_t lastRemoteFrame;         // frame of the latest remote hash taken
    uint32_t matched;                 // pairs compared equal
    uint32_t refused;                 // remote hashes refused (out of order, off the interval, too many)
};

// Starts a match's comparison: nothing pending.
void resetHashCheck(HashCheck& check);
// Notes this side's hash after a frame (every netHashInterval frames) at nowMillis.
void noteLocalHash(HashCheck& check, uint32_t frame, uint64_t hash, uint64_t nowMillis);
// Notes the other side's hash; false (and counted) when it is not on the interval, not
// after the previous one, or too far ahead.
bool noteRemoteHash(HashCheck& check, uint32_t frame, uint64_t hash);
// Compares the pending pairs; true with the frame when a pair differs, or when the other
// side's hash for a frame has not come while this side noted hashOverdueIntervals more and
// hashOverdueMillis passed until nowMillis.
bool findHashDifference(HashCheck& check, uint32_t& frame, uint64_t nowMillis);
