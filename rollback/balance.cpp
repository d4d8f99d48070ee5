// The frame advantage of two rollback sides and the waits that even it out.

#include "rollback/balance.h"

#include <algorithm>
#include <cmath>

namespace {

// Frames shown per second: one per retrace.
constexpr double framesPerSecond = 1007000000.0 / 14368000.0;

} // namespace

void resetBalance(FrameBalance& balance)
{
    balance = FrameBalance{};
}

void noteRemoteKeys(FrameBalance& balance, uint32_t present, uint32_t keysEnd, uint32_t delay,
                    uint32_t roundTripMillis, int8_t remoteAdvantage)
{
    // The other side entered its key for frame keysEnd - 1 at frame keysEnd - 1 - delay,
    // and has played on for the one-way time since.
    const double remoteThen = static_cast<double>(keysEnd) - 1.0 - delay;
    const double oneWayFrames = roundTripMillis / 2.0 * framesPerSecond / 1000.0;
    balance.local = static_cast<double>(present) - (remoteThen + oneWayFrames);
    balance.remote = remoteAdvantage / advantageUnitsPerFrame;
    balance.known = true;
}

int8_t advertisedAdvantage(const FrameBalance& balance)
{
    const double units = std::round(balance.local * advantageUnitsPerFrame);
    return static_cast<int8_t>(std::clamp(units, -128.0, 127.0));
}

double balancedAdvantage(const FrameBalance& balance)
{
    return (balance.local - balance.remote) / 2.0;
}

bool balanceWaitDue(FrameBalance& balance, uint32_t present)
{
    if (!balance.known || balancedAdvantage(balance) < balanceThresholdFrames) return false;
    if (balance.waits > 0 && present < balance.lastWaitFrame + balanceSpacingFrames) return false;
    balance.lastWaitFrame = present;
    ++balance.waits;
    return true;
}
