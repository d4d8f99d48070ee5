// The input exchange of two sides, driven by hand: packets lost, late, twice, out of order.

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "net/lockstep.h"

namespace {

// The leading 1 marks a key as read, so a key of value 0 still differs from SideInput{}, which
// stands for a frame without a key.
SideInput key(uint8_t k) { return SideInput{1, k}; }

// Takes the sender as const: making a packet confirms nothing, so the same keys go out again until
// the other side's received count covers them.
InputsPacket packetFrom(const InputExchange& sender)
{
    InputsPacket p{};
    outgoingInputs(sender, p);
    return p;
}

TEST(Lockstep, FirstDelayFramesAreEmptyAndReadyAtOnce)
{
    InputExchange ex;
    resetExchange(ex, 3);
    for (uint32_t f = 0; f < 3; ++f) {
        EXPECT_TRUE(frameReady(ex, f)) << f;
        ExchangedFrame x = exchangedFrame(ex, f);
        EXPECT_EQ(x.local.keyRead, 0);
        EXPECT_EQ(x.remote.keyRead, 0);
    }
    // Frame 3 is the first that needs an entered key from both sides; frames 0 to 2 were filled
    // with empty input by the reset.
    EXPECT_FALSE(frameReady(ex, 3));
}

TEST(Lockstep, LocalKeyActsAfterExactlyTheDelay)
{
    InputExchange a, b;
    resetExchange(a, 3);
    resetExchange(b, 3);
    ASSERT_TRUE(enterLocalInput(a, 0, key('e')));
    ASSERT_TRUE(enterLocalInput(b, 0, key('7')));
    EXPECT_FALSE(frameReady(a, 3)); // b's key for frame 3 not yet here
    ASSERT_TRUE(receiveRemoteInputs(a, packetFrom(b)));
    ASSERT_TRUE(receiveRemoteInputs(b, packetFrom(a)));
    ASSERT_TRUE(frameReady(a, 3));
    ExchangedFrame fa = exchangedFrame(a, 3), fb = exchangedFrame(b, 3);
    EXPECT_EQ(fa.local.key, 'e');
    EXPECT_EQ(fa.remote.key, '7');
    EXPECT_EQ(fb.local.key, '7');
    EXPECT_EQ(fb.remote.key, 'e');
}

// Entry goes strictly frame by frame. After frame 0 only frame 1 is accepted, and the two refusals
// between leave that expectation as it was.
TEST(Lockstep, EachFrameEntersOnce)
{
    InputExchange ex;
    resetExchange(ex, 2);
    EXPECT_TRUE(enterLocalInput(ex, 0, key('e')));
    EXPECT_FALSE(enterLocalInput(ex, 0, key('r'))); // twice for the same frame
    EXPECT_FALSE(enterLocalInput(ex, 2, key('r'))); // a frame skipped
    EXPECT_TRUE(enterLocalInput(ex, 1, key('r')));
}

TEST(Lockstep, ZeroDelayNeedsTheKeyOfTheFrameItself)
{
    InputExchange ex;
    resetExchange(ex, 0);
    EXPECT_FALSE(frameReady(ex, 0));
    ASSERT_TRUE(enterLocalInput(ex, 0, key('e')));
    // The local key alone is not enough; with no delay the frame waits for the other side's key of
    // the same frame.
    EXPECT_FALSE(frameReady(ex, 0));
    InputsPacket p{};
    p.firstFrame = 0;
    p.count = 1;
    p.inputs[0] = key('8');
    ASSERT_TRUE(receiveRemoteInputs(ex, p));
    EXPECT_TRUE(frameReady(ex, 0));
}

TEST(Lockstep, OutOfOrderAndDuplicatesFillTheGapOnce)
{
    InputExchange ex;
    resetExchange(ex, 15);
    // These keys act in frames 15 to 29, so frame 17, read at the end, has a local half as well as
    // a remote one.
    for (uint32_t f = 0; f < 15; ++f) ASSERT_TRUE(enterLocalInput(ex, f, SideInput{}));
    InputsPacket late{}, early{};
    late.firstFrame = 15;
    late.count = 2;
    late.inputs[0] = key('1');
    late.inputs[1] = key('2');
    early.firstFrame = 17;
    early.count = 2;
    early.inputs[0] = key('3');
    early.inputs[1] = key('4');
    ASSERT_TRUE(receiveRemoteInputs(ex, early));
    EXPECT_EQ(ex.remoteCount, 15u); // a gap at 15, 16
    ASSERT_TRUE(receiveRemoteInputs(ex, late));
    // remoteCount counts frames without a gap from 0. Frames 17 and 18 were already held, so
    // filling 15 and 16 moves it from 15 to 19 at once.
    EXPECT_EQ(ex.remoteCount, 19u);
    ASSERT_TRUE(receiveRemoteInputs(ex, early));
    // Counted by key, not by packet: one repeated packet with two keys gives 2.
    EXPECT_EQ(ex.duplicates, 2u);
    EXPECT_EQ(exchangedFrame(ex, 17).remote.key, '3'); // the second copy changed nothing
}

TEST(Lockstep, PacketsBeyondWhatThePeerCanHaveEnteredAreRefusedWhole)
{
    InputExchange ex;
    resetExchange(ex, 3);
    // Our keys reach frame 3, so the other side is at frame 3 at most and has entered
    // keys for frames up to 3 + 3.
    InputsPacket far{};
    far.firstFrame = 5;
    far.count = 3; // ends at 8, one beyond
    far.inputs[0] = key('1');
    EXPECT_FALSE(receiveRemoteInputs(ex, far));
    InputsPacket lie{};
    lie.received = 50; // confirms keys we never entered
    EXPECT_FALSE(receiveRemoteInputs(ex, lie));
    InputsPacket wrap{};
    // firstFrame + count wraps to 2 in 32 bits, which would look like an early, harmless end if
    // the sum were compared unwidened.
    wrap.firstFrame = UINT32_MAX - 1;
    wrap.count = 4;
    EXPECT_FALSE(receiveRemoteInputs(ex, wrap));
    // One count for each refused packet, while neither the keys held nor the peer's confirmed
    // count has moved from the 3 of the reset.
    EXPECT_EQ(ex.outOfWindow, 3u);
    EXPECT_EQ(ex.remoteCount, 3u);
    EXPECT_EQ(ex.peerHolds, 3u);
}

TEST(Lockstep, PacketsCarryFromTheFirstUnconfirmedFrame)
{
    InputExchange ex;
    resetExchange(ex, 15);
    for (uint32_t f = 0; f < 10; ++f) ASSERT_TRUE(enterLocalInput(ex, f, key(static_cast<uint8_t>('a' + f))));
    InputsPacket p = packetFrom(ex);
    EXPECT_EQ(p.firstFrame, 15u);
    EXPECT_EQ(p.count, 10);
    // Once the other side confirms frames up to 20, the packet starts there.
    InputsPacket ack{};
    ack.received = 20;
    ack.firstFrame = 15;
    ack.count = 1;
    ASSERT_TRUE(receiveRemoteInputs(ex, ack));
    p = packetFrom(ex);
    EXPECT_EQ(p.firstFrame, 20u);
    EXPECT_EQ(p.count, 5);
    EXPECT_EQ(p.inputs[0].key, 'f');
    EXPECT_EQ(p.received, 16u);
}

// Two sides, the packets between them lost at random, delayed by random frames, doubled
// and reordered: both play every frame with the same keys, each side's keys after exactly
// the delay, and neither runs more than the delay ahead of the other.
TEST(Lockstep, TwoSidesThroughALossyPathPlayTheSameKeys)
{
    for (uint32_t delay : {0u, 3u, 15u}) {
        // A fixed seed for each delay makes a failing run repeat exactly.
        std::mt19937 rng(delay + 7);
        InputExchange side[2];
        resetExchange(side[0], delay);
        resetExchange(side[1], delay);
        uint32_t frame[2] = {0, 0};
        // A side may wait many ticks on one frame, but the exchange takes its key only once; this
        // flag keeps the key from being entered again.
        bool entered[2] = {false, false};
        std::vector<std::pair<uint32_t, InputsPacket>> inFlight[2]; // (arrival tick, packet) towards each side
        std::vector<ExchangedFrame> played[2];
        constexpr uint32_t frames = 400;
        // A key every fifth frame. Values repeat only after 485 frames, more than are played, so a
        // key shifted to another frame shows up; side 1 stays at 196 or below and fits a byte.
        auto keyOf = [](int s, uint32_t f) { return f % 5 == 0 ? key(static_cast<uint8_t>(s * 100 + f % 97)) : SideInput{}; };
        // The tick limit ends a run in which both sides wait forever; the size checks after the
        // loop then fail.
        for (uint32_t tick = 0; tick < 20000 && (frame[0] < frames || frame[1] < frames); ++tick) {
            for (int s = 0; s < 2; ++s) {
                for (size_t i = 0; i < inFlight[s].size();) {
                    if (inFlight[s][i].first <= tick) {
                        receiveRemoteInputs(side[s], inFlight[s][i].second);
                        // The next packet moves into place i, so i advances only when nothing is
                        // erased.
                        inFlight[s].erase(inFlight[s].begin() + static_cast<long>(i));
                    } else {
                        ++i;
                    }
                }
                if (frame[s] >= frames) continue;
                if (!entered[s]) entered[s] = enterLocalInput(side[s], frame[s], keyOf(s, frame[s]));
                ASSERT_TRUE(entered[s]);
                if (frameReady(side[s], frame[s])) {
                    played[s].push_back(exchangedFrame(side[s], frame[s]));
                    ++frame[s];
                    entered[s] = false;
                }
                // Playing frame f needs the key the other side entered at f - delay. With delay 3,
                // a side that has played frame 3 stands at 4 while the other may still be at 0.
                ASSERT_LE(frame[s], frame[1 - s] + delay + 1);
                InputsPacket p{};
                // Sent on every tick, even while waiting, because repetition is what replaces lost
                // packets.
                outgoingInputs(side[s], p);
                if (rng() % 10 < 3) continue; // lost
                uint32_t arrival = tick + 1 + rng() % 6;
                inFlight[1 - s].push_back({arrival, p});
                if (rng() % 10 == 0) inFlight[1 - s].push_back({arrival + 2, p}); // doubled
            }
        }
        ASSERT_EQ(played[0].size(), frames) << delay;
        ASSERT_EQ(played[1].size(), frames) << delay;
        for (uint32_t f = 0; f < frames; ++f) {
            const ExchangedFrame& a = played[0][f];
            const ExchangedFrame& b = played[1][f];
            ASSERT_EQ(a.local.keyRead, b.remote.keyRead) << delay << " frame " << f;
            ASSERT_EQ(a.local.key, b.remote.key) << delay << " frame " << f;
            ASSERT_EQ(a.remote.key, b.local.key) << delay << " frame " << f;
            // With delay 3, frame 8 must show the key entered at frame 5, and frames 0 to 2 none.
            SideInput want = f < delay ? SideInput{} : keyOf(0, f - delay);
            ASSERT_EQ(a.local.keyRead, want.keyRead) << delay << " frame " << f;
            ASSERT_EQ(a.local.key, want.key) << delay << " frame " << f;
        }
    }
}

// Two sides playing a frame per tick at most, each sending its packet every tick, the
// packets taking oneWay ticks each way: with a delay longer than the one-way time no frame
// waits once the first keys are across, however long the round trip.
TEST(Lockstep, ADelayLongerThanTheOneWayTimeNeverWaitsWhateverTheRoundTrip)
{
    for (uint32_t oneWay : {2u, 8u, 14u}) {
        const uint32_t delay = oneWay + 1;
        InputExchange sides[2];
        uint32_t frames[2] = {0, 0};
        std::vector<std::vector<InputsPacket>> inFlight(oneWay + 1, std::vector<InputsPacket>(2));
        uint32_t waits = 0;
        const uint32_t ticks = 400;
        for (int s = 0; s < 2; ++s) resetExchange(sides[s], delay);
        for (uint32_t t = 0; t < ticks; ++t) {
            // What was sent oneWay ticks ago arrives now.
            std::vector<InputsPacket>& arriving = inFlight[t % (oneWay + 1)];
            if (t >= oneWay) {
                for (int s = 0; s < 2; ++s) ASSERT_TRUE(receiveRemoteInputs(sides[s], arriving[1 - s]));
            }
            for (int s = 0; s < 2; ++s) {
                InputExchange& ex = sides[s];
                if (ex.localCount == frames[s] + delay) enterLocalInput(ex, frames[s], key(frames[s] % 5 == 0 ? 'e' : 'x'));
                arriving[s] = packetFrom(ex);
                if (frameReady(ex, frames[s])) {
                    ++frames[s];
                } else if (t > 2 * oneWay) {
                    ++waits;
                }
            }
        }
        EXPECT_EQ(waits, 0u) << "one way " << oneWay;
        EXPECT_GT(frames[0], ticks - 2 * oneWay - 2) << "one way " << oneWay;
    }
}

TEST(Lockstep, HashesCompareInOrderAndNameTheFirstDifference)
{
    HashCheck c;
    resetHashCheck(c);
    noteLocalHash(c, 35, 1, 0);
    uint32_t frame = 0;
    EXPECT_FALSE(findHashDifference(c, frame, 0)); // the other side's not yet here
    EXPECT_TRUE(noteRemoteHash(c, 35, 1));
    noteLocalHash(c, 70, 2, 0);
    EXPECT_FALSE(findHashDifference(c, frame, 0));
    EXPECT_EQ(c.matched, 1u);
    EXPECT_FALSE(noteRemoteHash(c, 35, 1)); // again
    EXPECT_FALSE(noteRemoteHash(c, 36, 1)); // off the interval
    EXPECT_TRUE(noteRemoteHash(c, 70, 3));
    ASSERT_TRUE(findHashDifference(c, frame, 0));
    EXPECT_EQ(frame, 70u);
    EXPECT_EQ(c.refused, 2u);
}

TEST(Lockstep, AHashThatDoesNotComeWithinThreeIntervalsAndTheWaitIsADifference)
{
    // The other side's hashes arrive `late` intervals after ours, or (late 0) never; this
    // side plays an interval every `millis`. A hash held back on a lossy link while the
    // keys go on (late by many intervals of a fast side, within the wait) is no difference.
    struct Case {
        uint32_t late;
        uint64_t millis;
        bool differs;
        uint32_t foundAtInterval; // the interval whose check names frame 35
    };
    for (const Case c : {Case{1, 500, false, 0}, Case{3, 500, false, 0}, Case{6, 500, false, 0},
                         Case{0, 5000, true, hashOverdueIntervals + 1},
                         Case{0, 500, true, 1 + static_cast<uint32_t>(hashOverdueMillis / 500)}}) {
        HashCheck check;
        resetHashCheck(check);
        uint32_t frame = 0;
        bool found = false;
        uint32_t foundAt = 0;
        for (uint32_t i = 1; i <= 30 && !found; ++i) {
            const uint64_t now = i * c.millis;
            noteLocalHash(check, i * netHashInterval, i, now);
            if (c.late != 0 && i > c.late) noteRemoteHash(check, (i - c.late) * netHashInterval, i - c.late);
            found = findHashDifference(check, frame, now);
            foundAt = i;
        }
        EXPECT_EQ(found, c.differs) << "late " << c.late << " every " << c.millis << " ms";
        if (c.differs) {
            EXPECT_EQ(frame, netHashInterval) << "every " << c.millis << " ms";
            EXPECT_EQ(foundAt, c.foundAtInterval) << "every " << c.millis << " ms";
        }
    }
}

} // namespace
