// The two rollback sides' advantage: each side's estimate from the other's keys and the
// round trip, the balance of both estimates, and the waits of the side ahead.

#include "rollback/balance.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double framesPerSecond = 1007000000.0 / 14368000.0;
constexpr uint32_t delay = 1;

// The keys' end a side at frame `present` sends (its key for present + delay entered).
uint32_t keysEndAt(uint32_t present) { return present + delay + 1; }

// Both sides' estimates when the host is `lead` frames ahead of the guest in real time and
// the one-way time is `oneWayMillis`, each side measuring a round trip `rttError` ms off.
void estimate(FrameBalance& host, FrameBalance& guest, uint32_t hostPresent, uint32_t lead, uint32_t oneWayMillis,
              int32_t rttError)
{
    const uint32_t oneWayFrames = static_cast<uint32_t>(std::lround(oneWayMillis * framesPerSecond / 1000.0));
    const uint32_t guestPresent = hostPresent - lead;
    const uint32_t rtt = static_cast<uint32_t>(static_cast<int32_t>(oneWayFrames * 2 * 1000.0 / framesPerSecond) + rttError);
    // Each side's packet left one one-way time ago.
    noteRemoteKeys(host, hostPresent, keysEndAt(guestPresent - oneWayFrames), delay, rtt, advertisedAdvantage(guest));
    noteRemoteKeys(guest, guestPresent, keysEndAt(hostPresent - oneWayFrames), delay, rtt, advertisedAdvantage(host));
    noteRemoteKeys(host, hostPresent, keysEndAt(guestPresent - oneWayFrames), delay, rtt, advertisedAdvantage(guest));
}

TEST(Balance, TheSideAheadOnBalanceWaitsAndAnErrorInTheRoundTripCancelsOut)
{
    struct Case {
        uint32_t lead;      // frames the host is ahead
        uint32_t oneWay;    // ms
        int32_t rttError;   // ms, the same on both sides
        bool hostWaits;
    };
    const Case cases[] = {
        {0, 120, 0, false}, {0, 120, 100, false}, {0, 120, -100, false},
        {8, 120, 0, true},  {8, 120, 120, true},  {8, 10, 0, true}, {2, 60, 0, true}, {3, 60, -60, true},
    };
    for (const Case& c : cases) {
        FrameBalance host, guest;
        resetBalance(host);
        resetBalance(guest);
        estimate(host, guest, 500, c.lead, c.oneWay, c.rttError);
        EXPECT_NEAR(balancedAdvantage(host), c.lead, 0.6) << c.lead << " " << c.oneWay << " " << c.rttError;
        EXPECT_NEAR(balancedAdvantage(guest), -static_cast<double>(c.lead), 0.6) << c.lead << " " << c.oneWay;
        EXPECT_EQ(balanceWaitDue(host, 500), c.hostWaits) << c.lead << " " << c.oneWay << " " << c.rttError;
        EXPECT_FALSE(balanceWaitDue(guest, 500 - c.lead)) << "the side behind never waits";
    }
}

TEST(Balance, WaitsComeAtMostEverySpacingFramesAndNeverBeforeAnEstimate)
{
    FrameBalance b;
    resetBalance(b);
    EXPECT_FALSE(balanceWaitDue(b, 0));
    b.local = 6;
    b.remote = -6;
    b.known = true;
    EXPECT_TRUE(balanceWaitDue(b, 100));
    for (uint32_t f = 101; f < 100 + balanceSpacingFrames; ++f) EXPECT_FALSE(balanceWaitDue(b, f)) << f;
    EXPECT_TRUE(balanceWaitDue(b, 100 + balanceSpacingFrames));
    EXPECT_EQ(b.waits, 2u);
    // The estimate carried in a packet keeps quarter frames and stays within its byte.
    b.local = 2.3;
    EXPECT_EQ(advertisedAdvantage(b), 9);
    b.local = -1000;
    EXPECT_EQ(advertisedAdvantage(b), -128);
}

} // namespace
