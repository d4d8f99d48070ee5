#pragma once
// Keeping two rollback sides equally far ahead. A side that starts later, or whose frames
// run slower, stays behind the other, which then runs ahead by the whole round trip and
// does all the correcting (and waits at its run-ahead limit). Each side estimates how many
// frames it is ahead of the other, from the other side's keys and the round trip, and
// tells the other its estimate with its keys; the side ahead on balance of both estimates
// (where an error of the round trip cancels out) waits a fraction of a frame now and then.
// No clock and no socket: the caller times the waits.

#include <cstdint>

// Frames a balancing wait lasts.
constexpr double balanceWaitFrames = 0.5;
// Fewest frames stepped between two balancing waits.
constexpr uint32_t balanceSpacingFrames = 4;
// Frames ahead on balance from which a side waits.
constexpr double balanceThresholdFrames = 1.0;
// The advantage carried in a packet is in these parts of a frame.
constexpr double advantageUnitsPerFrame = 4.0;

// What one side knows of the two sides' advantage.
struct FrameBalance {
    double local;           // frames this side runs ahead of the other, as last estimated here
    double remote;          // frames the other side runs ahead of this one, as it last told
    bool known;             // both estimates have been taken at least once
    uint32_t lastWaitFrame; // frame before which this side last waited
    uint32_t waits;         // balancing waits so far
};

// Starts a match's balance: nothing known, no wait.
void resetBalance(FrameBalance& balance);
// Takes in a packet of the other side's keys while this side is at frame `present`: its
// keys reach frame keysEnd (exclusive), entered `delay` frames ahead of the frame it was
// at, one one-way time (half of roundTripMillis) ago; its own estimate in quarter frames.
void noteRemoteKeys(FrameBalance& balance, uint32_t present, uint32_t keysEnd, uint32_t delay,
                    uint32_t roundTripMillis, int8_t remoteAdvantage);
// This side's estimate for its packets, in quarter frames (clamped to the byte).
int8_t advertisedAdvantage(const FrameBalance& balance);
// Frames this side is ahead on balance: half of its estimate less the other side's.
double balancedAdvantage(const FrameBalance& balance);
// Whether this side should wait balanceWaitFrames before stepping frame `present`; when
// true, the wait is counted.
bool balanceWaitDue(FrameBalance& balance, uint32_t present);
