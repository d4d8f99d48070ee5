// Rollback over the real input exchange between two simulated machines: packets as the
// exchange writes and reads them cross a link with delay, jitter and loss. Both sides must
// settle on the single-machine match, show help at the same frames, and step into the
// end of the match only on a frame whose keys both sides entered.

#include "rollback/rollback_link.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <vector>

#include "frontend/controls.h"
#include "match/step.h"
#include "shell/startup.h"
#include "tests/support/match_support.h"

namespace {

// Plays one scripted match on a single machine as the reference, then plays it again for several
// link shapes on two rollback sessions whose packets wait in in-memory inboxes. In each tick a
// side takes the packets that are due, enters its own key, may step its present, collects settled
// states and sends a packet. The keys depend only on side, frame and delay, and losses and transit
// times come from a fixed seed, so a run repeats exactly. At the end the settled hashes, help
// frames and ending frame of both sides are compared with the reference.
uint32_t mix(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

// Later than the largest delay in the shapes, 15, so the check for delayed frames never swallows
// this key.
constexpr uint32_t escapeFrame = 380;

// Side 0's keys drive robot 1, side 1's robot 2; now and then help; side 0 ends the match.
SideInput scriptedKey(int side, uint32_t frame, uint32_t delay) {
    // A side enters its keys delay frames ahead, so the first delay frames hold none. The
    // reference goes through this same function and so sees the same empty frames.
    if (frame < delay) return {};
    if (side == 0 && frame == escapeFrame) return {1, keyEscape};
    const uint32_t r = mix(frame * 2246822519U + static_cast<uint32_t>(side) * 131U + 7U);
    if (r % 4 != 0) return {};
    static const char pad1[] = "edcrfvtgbzx";
    static const char pad2[] = "741852963.0";
    // Different bits of r than the test above uses. Picks 0 to 10 index the eleven pad characters;
    // 11 would hit the string's terminator, so it is taken out first for help or zoom.
    const uint32_t pick = (r >> 8) % 12;
    if (pick == 11) return {1, (r >> 20) % 5 == 0 ? keyHelp : keyZoomIn};
    return {1, static_cast<uint8_t>(side == 0 ? pad1[pick] : pad2[pick])};
}

FrameInput scriptedInput(uint32_t frame, uint32_t delay) {
    FrameInput in{};
    for (int side = 0; side < 2; ++side) {
        const SideInput k = scriptedKey(side, frame, delay);
        in.polls[side] = PollRead{k.keyRead != 0, k.key, {0, 0}};
    }
    return in;
}

// Waits in the receiver's inbox until the tick named by due; the inbox is kept sorted by it.
struct Packet {
    uint32_t due;
    InputsPacket inputs;
};

// One machine of the pair, with what the test records about it. noFrame in the two ending fields
// means not reached yet, and the loop relies on that to record each only once.
struct Side {
    RollbackSession session;
    InputExchange exchange;
    MatchState scratch;
    std::deque<Packet> inbox;
    std::vector<uint64_t> settled;     // hash after each settled frame
    std::vector<uint32_t> helpFrames;  // settled frames whose keys show help
    uint32_t endingFrame = noFrame;    // the frame stepped into the end, as drawn
    uint32_t endingSettled = noFrame;  // the settled frame that left play
    uint32_t holds[4] = {};            // steps held, by reason
};

// Reused for every shape, so the recorded lists, marks and counts must be cleared before each
// restart.
Side sides[2];

struct LinkShape {
    const char* name;
    uint32_t window, delay, minTicks, maxTicks, lossPercent;
    bool slowGuest; // the guest's machine steps on every other tick only
};

TEST(RollbackLink, TwoSidesOverTheExchangeSettleOnOneMatchAndEndTogether) {
    prepareHeadlessMatch(false, false, 1, 1);
    MatchState start;
    resetMatch(start, game.robot1, game.robot2, game.floor, game.stars, game.camera, game.random, game.gameSpeed);
    openMatch(start, nullptr);
    const LinkShape shapes[] = {
        {"60 ms +- 20, 5 % loss", 8, 1, 3, 6, 5, false},
        {"250 ms, N = 8", 8, 1, 17, 18, 0, false},
        {"N = 30, delay 15, 10 % loss", 30, 15, 4, 30, 10, false},
        {"N = 1, delay 0", 1, 0, 1, 2, 0, false},
        {"a slow guest, N = 30", 30, 2, 1, 3, 0, true},
    };
    for (const LinkShape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        // The match on one machine: hashes, frames with help, the frame that ends it.
        std::vector<uint64_t> reference;
        std::vector<uint32_t> referenceHelp;
        uint32_t referenceEnd = noFrame;
        {
            MatchState s = start;
            for (uint32_t f = 0; s.phase != MatchPhase::over; ++f) {
                const FrameInput in = scriptedInput(f, shape.delay);
                // Asked before the step, while s still has the phase the frame starts in. The
                // frame that ends play therefore still counts, just as it does in the sides'
                // settled loop.
                if (s.phase == MatchPhase::playing && helpPoll(in) >= 0) referenceHelp.push_back(f);
                stepFrame(s, in, nullptr);
                if (s.phase != MatchPhase::playing && referenceEnd == noFrame) referenceEnd = f;
                reference.push_back(hashMatchState(s));
            }
        }
        // Without a help frame in the script, the comparison of the two help lists would pass on
        // empty lists.
        ASSERT_FALSE(referenceHelp.empty());
        for (int i = 0; i < 2; ++i) {
            sides[i].inbox.clear();
            sides[i].settled.clear();
            sides[i].helpFrames.clear();
            sides[i].endingFrame = sides[i].endingSettled = noFrame;
            std::fill(std::begin(sides[i].holds), std::end(sides[i].holds), 0u);
            startRollbackLink(sides[i].session, sides[i].exchange, start, shape.window, shape.delay,
                              static_cast<uint8_t>(i));
        }
        // Restarted for each shape, so its losses and transit times do not depend on the shapes
        // before it.
        uint32_t random = 99;
        bool done[2] = {false, false};
        for (uint32_t tick = 0; !(done[0] && done[1]) && tick < 30000; ++tick) {
            // Side 0 goes first within a tick, but its packet cannot reach side 1 in that same
            // tick, because every shape has a transit of at least one tick.
            for (int i = 0; i < 2; ++i) {
                Side& me = sides[i];
                RollbackSession& s = me.session;
                while (!me.inbox.empty() && me.inbox.front().due <= tick) {
                    receiveRemoteInputs(me.exchange, me.inbox.front().inputs);
                    me.inbox.pop_front();
                }
                takeExchangedKeys(s, me.exchange);
                if (ownKeyDue(s, me.exchange)) enterOwnKey(s, me.exchange, scriptedKey(i, s.localCount, shape.delay));
                // A side that has settled the end stops stepping but still receives and sends,
                // because the other side may still lack its keys.
                const bool ended = me.endingSettled != noFrame;
                if (!ended && !(shape.slowGuest && i == 1 && tick % 2 == 1)) {
                    const RollbackHold hold = presentHold(s, me.scratch);
                    ++me.holds[static_cast<int>(hold)];
                    if (hold == RollbackHold::none && presentState(s).phase == MatchPhase::playing) {
                        // Both values are read before stepPresent moves the present on. With
                        // confirmed at 5 the keys of frames 0 to 4 are held, so a step of frame 4
                        // is known and one of frame 5 rests on a prediction.
                        const uint32_t frame = s.present;
                        const bool known = frame < s.confirmed;
                        stepPresent(s, nullptr);
                        if (presentState(s).phase != MatchPhase::playing && me.endingFrame == noFrame) {
                            EXPECT_TRUE(known) << "stepped into the end on a predicted key at frame " << frame;
                            me.endingFrame = frame;
                        }
                    }
                }
                uint32_t frame = 0;
                FrameInput input{};
                const MatchState* after = nullptr;
                // Stops at the first settled frame that leaves play, so after keeps pointing at
                // that state for the code below.
                while (me.endingSettled == noFrame && takeSettledState(s, frame, input, after)) {
                    me.settled.push_back(hashMatchState(*after));
                    if (helpPoll(input) >= 0) me.helpFrames.push_back(frame);
                    if (after->phase != MatchPhase::playing) me.endingSettled = frame;
                }
                if (me.endingSettled != noFrame) {
                    // The end animation needs no keys: it is played from the settled end.
                    if (!done[i]) {
                        MatchState rest = *after;
                        while (rest.phase != MatchPhase::over) {
                            // The reference fed scripted keys through these frames, so matching
                            // hashes also show that keys have no effect on them.
                            stepFrame(rest, FrameInput{}, nullptr);
                            me.settled.push_back(hashMatchState(rest));
                        }
                    }
                    done[i] = true;
                }
                random = mix(random);
                // Leaves out only the send, which is the last thing in a turn. A percentage of 0
                // never skips.
                if (random % 100 < shape.lossPercent) continue;
                // Both bounds are included: for 3 to 6 ticks the remainder is taken by 4, giving 3
                // plus 0 to 3.
                Packet p{tick + shape.minTicks + mix(random + 3) % (shape.maxTicks - shape.minTicks + 1), {}};
                outgoingInputs(me.exchange, p.inputs);
                std::deque<Packet>& to = sides[1 - i].inbox;
                // Jitter lets a later packet overtake: sent at tick 0 with transit 6 it is due at
                // 6, sent at tick 1 with transit 3 at 4. Packets due at the same tick keep their
                // sending order.
                to.insert(std::upper_bound(to.begin(), to.end(), p,
                                           [](const Packet& a, const Packet& b) { return a.due < b.due; }),
                          p);
            }
        }
        for (int i = 0; i < 2; ++i) {
            const Side& me = sides[i];
            SCOPED_TRACE(i == 0 ? "host" : "guest");
            // False when the tick limit ran out before this side settled the end.
            EXPECT_TRUE(done[i]);
            EXPECT_EQ(me.settled, reference);
            EXPECT_EQ(me.helpFrames, referenceHelp);
            EXPECT_EQ(me.endingSettled, referenceEnd);
            // Set only when stepPresent itself leaves play, so it may still be noFrame here.
            if (me.endingFrame != noFrame) {
                EXPECT_EQ(me.endingFrame, referenceEnd) << "a drawn end is never taken back";
            }
            EXPECT_EQ(me.exchange.outOfWindow, 0u) << "the other side's run-ahead fits the exchange";
            EXPECT_LE(me.session.counters.deepest, shape.window);
            EXPECT_GT(me.holds[static_cast<int>(RollbackHold::none)], 0u);
        }
        // Holds for the shape with 17 ticks and a window of 8: keys need longer to arrive than a
        // side may play ahead, so it has to wait.
        if (shape.minTicks > shape.window) {
            EXPECT_GT(sides[0].holds[static_cast<int>(RollbackHold::runAhead)], 0u) << "a far side is waited for";
        }
    }
}

} // namespace
