// Rollback between two simulated machines in memory: keys cross a link with delay, jitter
// and loss, each side plays ahead on predictions and repairs them; every settled state
// must equal the same match played on one machine.

#include "rollback/rollback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <vector>

#include "frontend/controls.h"
#include "match/step.h"
#include "shell/startup.h"
#include "tests/support/match_support.h"

namespace {

PollRead key(uint8_t k) { return PollRead{true, k, {0, 0}}; }

// A small deterministic generator for the link and the keys.
uint32_t mix(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

constexpr uint32_t escapeFrame = 420;

// The key side 0 (robot 1, letters) or side 1 (robot 2, digits) enters for a frame:
// mostly none, often a pad or walk key, now and then a camera key; side 0 ends the match.
PollRead scriptedKey(int side, uint32_t frame, uint32_t delay) {
    if (frame < delay) return {};
    if (side == 0 && frame == escapeFrame) return key(keyEscape);
    const uint32_t r = mix(frame * 2654435761U + static_cast<uint32_t>(side) * 97U + 1U);
    if (r % 5 != 0) return {};
    static const char pad1[] = "edcrfvtgbzx";
    static const char pad2[] = "741852963.0";
    const uint32_t pick = (r >> 8) % 13;
    if (pick == 11) return key(keyZoomIn);
    if (pick == 12) return key(keyOrbit);
    return key(static_cast<uint8_t>(side == 0 ? pad1[pick] : pad2[pick]));
}

FrameInput scriptedInput(uint32_t frame, uint32_t delay) {
    FrameInput in{};
    in.polls[0] = scriptedKey(0, frame, delay);
    in.polls[1] = scriptedKey(1, frame, delay);
    return in;
}

MatchState openedMatch() {
    MatchState state;
    resetMatch(state, game.robot1, game.robot2, game.floor, game.stars, game.camera, game.random, game.gameSpeed);
    openMatch(state, nullptr);
    return state;
}

// The hash after every frame of the match played on one machine.
std::vector<uint64_t> singleMachineHashes(const MatchState& start, uint32_t delay) {
    MatchState state = start;
    std::vector<uint64_t> hashes;
    for (uint32_t f = 0; state.phase != MatchPhase::over && f < 5000; ++f) {
        stepFrame(state, scriptedInput(f, delay), nullptr);
        hashes.push_back(hashMatchState(state));
    }
    return hashes;
}

// How the simulated link treats packets, in ticks of one frame each way.
struct LinkShape {
    const char* name;
    uint32_t window;
    uint32_t delay;
    uint32_t minTicks, maxTicks; // one-way transit, drawn evenly
    uint32_t lossPercent;
    bool expectRollbacks;
    bool expectStalls;
};

// A packet: a run of keys from one side and how far it holds the other's.
struct Packet {
    uint32_t due;
    uint32_t ack;
    uint32_t first;
    std::vector<PollRead> keys;
};

struct Side {
    RollbackSession session;
    uint32_t peerAck = 0;        // frames of our keys the other side confirmed
    std::deque<Packet> inbox;    // packets on their way to this side
    std::vector<uint64_t> settled; // hash after each settled frame, in order
    uint32_t mostAhead = 0;      // most frames the present ran beyond the confirmed keys
};

Side sides[2];

TEST(Rollback, BothSidesSettleOnTheSingleMachineMatchOverAnyLink) {
    prepareHeadlessMatch(false, false, 1, 1);
    const MatchState start = openedMatch();
    const LinkShape shapes[] = {
        {"near, no loss", 8, 1, 1, 1, 0, false, false},
        {"60 ms +- 20, 5 % loss", 8, 1, 3, 6, 5, true, false},
        {"250 ms each way, N = 8", 8, 1, 17, 18, 0, true, true},
        {"N = 1 without delay", 1, 0, 2, 3, 5, true, true},
        {"N = 30, delay 3, 10 % loss", 30, 3, 10, 20, 10, true, false},
    };
    for (const LinkShape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        const std::vector<uint64_t> reference = singleMachineHashes(start, shape.delay);
        ASSERT_GT(reference.size(), escapeFrame) << "the script ends the match by Escape";
        uint32_t random = 12345;
        for (int i = 0; i < 2; ++i) {
            sides[i] = Side{};
            startRollback(sides[i].session, start, shape.window, shape.delay, static_cast<uint8_t>(i));
        }
        bool done[2] = {false, false};
        for (uint32_t tick = 0; !(done[0] && done[1]) && tick < 20000; ++tick) {
            for (int i = 0; i < 2; ++i) {
                Side& me = sides[i];
                RollbackSession& s = me.session;
                while (!me.inbox.empty() && me.inbox.front().due <= tick) {
                    const Packet& p = me.inbox.front();
                    me.peerAck = std::max(me.peerAck, p.ack);
                    for (size_t k = 0; k < p.keys.size(); ++k)
                        ASSERT_TRUE(receiveRemoteKey(s, p.first + static_cast<uint32_t>(k), p.keys[k]));
                    me.inbox.pop_front();
                }
                if (s.localCount == s.present + shape.delay) {
                    ASSERT_TRUE(enterLocalKey(s, s.localCount, scriptedKey(i, s.localCount, shape.delay)));
                }
                const bool over = presentState(s).phase == MatchPhase::over;
                if (!over && mayStep(s)) {
                    stepPresent(s, nullptr);
                    me.mostAhead = std::max(me.mostAhead, s.present - std::min(s.present, s.confirmed));
                } else if (!over) {
                    countStall(s.counters, 14286);
                }
                uint32_t frame = 0;
                FrameInput input{};
                const MatchState* after = nullptr;
                while (takeSettledState(s, frame, input, after)) {
                    ASSERT_EQ(frame, me.settled.size());
                    me.settled.push_back(hashMatchState(*after));
                }
                done[i] = over && settledFrames(s) == s.present && s.mispredicted == noFrame;
                // Every tick a packet goes out with the keys the other side has not confirmed.
                random = mix(random);
                if (random % 100 < shape.lossPercent) continue;
                Packet p;
                p.due = tick + shape.minTicks + (mix(random + 7) % (shape.maxTicks - shape.minTicks + 1));
                p.ack = s.confirmed;
                p.first = me.peerAck;
                for (uint32_t f = me.peerAck; f < s.localCount && p.keys.size() < 32; ++f)
                    p.keys.push_back(keysOfFrame(s, f).polls[i]);
                std::deque<Packet>& to = sides[1 - i].inbox;
                to.insert(std::upper_bound(to.begin(), to.end(), p,
                                           [](const Packet& a, const Packet& b) { return a.due < b.due; }),
                          p);
            }
        }
        for (int i = 0; i < 2; ++i) {
            const Side& me = sides[i];
            const RollbackCounters& c = me.session.counters;
            EXPECT_TRUE(done[i]) << "side " << i << " did not finish: " << me.settled.size() << " of " << reference.size()
                                  << " frames settled";
            EXPECT_EQ(me.settled, reference) << "side " << i;
            EXPECT_LE(me.mostAhead, shape.window) << "side " << i;
            EXPECT_LE(c.deepest, shape.window) << "side " << i;
            EXPECT_GE(c.framesRerun, c.rollbacks);
            if (shape.expectRollbacks) {
                EXPECT_GT(c.rollbacks, 0u) << "side " << i;
            }
            if (shape.expectStalls) {
                EXPECT_GT(c.stalls, 0u) << "side " << i;
            } else {
                EXPECT_LT(c.stalls, 40u) << "side " << i;
            }
        }
    }
}

RollbackSession session;

TEST(Rollback, TheEarliestWrongPredictionIsRepairedAndNothingElse) {
    prepareHeadlessMatch(false, false, 1, 1);
    const MatchState start = openedMatch();
    FrameInput played[5] = {};
    for (int f = 0; f < 5; ++f) played[f].polls[0] = f == 0 ? key('c') : PollRead{};
    played[1].polls[1] = key('4');
    played[2].polls[1] = key('7');
    MatchState reference = start;
    for (const FrameInput& in : played) stepFrame(reference, in, nullptr);

    startRollback(session, start, 5, 0, 0);
    for (uint32_t f = 0; f < 5; ++f) {
        ASSERT_TRUE(mayStep(session) || f >= session.localCount);
        ASSERT_TRUE(enterLocalKey(session, f, played[f].polls[0]));
        ASSERT_TRUE(mayStep(session));
        stepPresent(session, nullptr);
    }
    EXPECT_FALSE(enterLocalKey(session, 7, {})) << "keys enter in frame order";
    ASSERT_TRUE(enterLocalKey(session, 5, {}));
    EXPECT_FALSE(mayStep(session)) << "five frames beyond the confirmed keys is the limit";

    // Nothing pressed, as predicted: settled, no rollback.
    ASSERT_TRUE(receiveRemoteKey(session, 0, {}));
    EXPECT_EQ(session.mispredicted, noFrame);
    EXPECT_EQ(settledFrames(session), 1u);
    // Frame 2's key arrives before frame 1's: frame 2 was mispredicted, frame 1 still unknown.
    ASSERT_TRUE(receiveRemoteKey(session, 2, key('7')));
    EXPECT_EQ(session.mispredicted, 2u);
    EXPECT_EQ(session.confirmed, 1u);
    ASSERT_TRUE(receiveRemoteKey(session, 3, {}));
    ASSERT_TRUE(receiveRemoteKey(session, 1, key('4')));
    EXPECT_EQ(session.mispredicted, 1u) << "the earliest wrong frame counts";
    EXPECT_EQ(session.confirmed, 4u);
    EXPECT_EQ(settledFrames(session), 1u) << "nothing after a wrong prediction is settled before the repair";
    // A second, different key for a frame already held changes nothing.
    ASSERT_TRUE(receiveRemoteKey(session, 3, key('9')));
    EXPECT_EQ(keysOfFrame(session, 3).polls[1].keyRead, false);

    EXPECT_EQ(catchUp(session), 4u);
    EXPECT_EQ(catchUp(session), 0u);
    EXPECT_EQ(hashMatchState(presentState(session)), hashMatchState(reference));
    EXPECT_EQ(session.counters.rollbacks, 1u);
    EXPECT_EQ(session.counters.framesRerun, 4u);
    EXPECT_EQ(session.counters.deepest, 4u);
    EXPECT_EQ(settledFrames(session), 4u);
    ASSERT_TRUE(receiveRemoteKey(session, 4, {}));
    EXPECT_EQ(settledFrames(session), 5u);
    EXPECT_TRUE(mayStep(session));
    // Keys for frames past the key ring are refused rather than overwrite held ones.
    EXPECT_FALSE(receiveRemoteKey(session, 5 + rollbackKeyRing, key('1')));
    EXPECT_TRUE(receiveRemoteKey(session, 4 + rollbackKeyRing, {}));
}

TEST(Rollback, TheWindowIsClampedAndTheDelayedFramesHoldNoKey) {
    prepareHeadlessMatch(false, false, 1, 1);
    const MatchState start = openedMatch();
    for (auto [asked, kept] : {std::pair{0u, 1u}, {1u, 1u}, {30u, 30u}, {31u, 30u}}) {
        startRollback(session, start, asked, 2, 1);
        EXPECT_EQ(session.window, kept) << asked;
        EXPECT_EQ(session.localCount, 2u);
        EXPECT_EQ(session.confirmed, 2u);
        EXPECT_FALSE(enterLocalKey(session, 1, key('7')));
        EXPECT_TRUE(enterLocalKey(session, 2, key('7')));
        EXPECT_EQ(keysOfFrame(session, 2).polls[1].key, '7') << "side 1 is the second poll";
    }
}

} // namespace
