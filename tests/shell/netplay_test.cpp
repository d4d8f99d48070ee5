// Play across machines, the parts without a link: each side's keys become its robot's,
// the frame's polls, the handshake's difference line, the match start's settings.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "shell/netplay.h"

namespace {

// Checks the functions that carry one player's keys and settings to the other machine, each on
// plain values with no connection. A local key goes through keyForRobot, which gives a SideInput
// in the keys of the robot played; keyOfRobot then judges whether such an input may come from that
// robot's side, and netFrameInput joins two sides' inputs into one frame's polls. The handshake
// and delay tests compare two HelloPackets, and the settings test sends MatchSettings through a
// match start and back. The tests share no state, so their order does not matter.
TEST(NetPlay, EitherPadAndWalkKeysPlayTheLocalRobot)
{
    struct Case {
        uint8_t key;
        int robot;
        bool read;
        uint8_t becomes;
    };
    const Case cases[] = {
        {'e', 1, true, 'e'}, {'7', 1, true, 'e'}, {'3', 1, true, 'b'}, {'.', 1, true, 'z'}, {'0', 1, true, 'x'},
        {'e', 2, true, '7'}, {'b', 2, true, '3'}, {'5', 2, true, '5'}, {'z', 2, true, '.'}, {'x', 2, true, '0'},
        {'+', 2, true, '+'}, {'-', 1, true, '-'}, {'*', 2, true, '*'}, {'h', 2, true, 'h'}, {27, 1, true, 27},
        {'E', 1, false, 0},  {'q', 2, false, 0},  {0, 1, false, 0},  {'\r', 2, false, 0},
    };
    for (const Case& c : cases) {
        SideInput in = keyForRobot(c.key, c.robot);
        EXPECT_EQ(in.keyRead != 0, c.read) << int(c.key) << " robot " << c.robot;
        // Rows with read false hold 0 in becomes only as filler; what key contains after an unread
        // key is not checked.
        if (c.read) {
            EXPECT_EQ(in.key, c.becomes) << int(c.key) << " robot " << c.robot;
        }
    }
}

// The test is on keys already turned into the robot's own: 'e' is refused for robot 2 here,
// although keyForRobot takes a local 'e' for robot 2 and makes it '7'. "No key" has a single
// accepted form, {0, 0}.
TEST(NetPlay, OnlyTheSendersOwnRobotsKeysAreTakenFromIt)
{
    struct Case {
        SideInput input;
        int robot;
        bool taken;
    };
    const Case cases[] = {
        {{0, 0}, 1, true},     {{0, 0}, 2, true},      // no key
        {{1, 'e'}, 1, true},   {{1, 'x'}, 1, true},    {{1, '7'}, 2, true}, {{1, '0'}, 2, true},
        {{1, '+'}, 2, true},   {{1, '*'}, 1, true},    {{1, 'h'}, 2, true}, {{1, 27}, 1, true},
        {{1, 'e'}, 2, false},  {{1, 'z'}, 2, false},   // robot 1's keys from robot 2's side
        {{1, '7'}, 1, false},  {{1, '.'}, 1, false},   // and the other way round
        {{1, 'q'}, 1, false},  {{1, 'E'}, 2, false},   {{1, 0}, 1, false}, // keys no robot has
        {{0, 'e'}, 1, false},  // no key read, yet a key given
    };
    for (const Case& c : cases) {
        EXPECT_EQ(keyOfRobot(c.input, c.robot), c.taken)
            << int(c.input.keyRead) << " " << int(c.input.key) << " robot " << c.robot;
    }
}

TEST(NetPlay, TheHostsKeyIsTheFirstPoll)
{
    FrameInput f = netFrameInput(SideInput{1, 'e'}, SideInput{0, 0});
    EXPECT_TRUE(f.polls[0].keyRead);
    EXPECT_EQ(f.polls[0].key, 'e');
    EXPECT_FALSE(f.polls[1].keyRead);
    // keyRead alone marks a poll as read, even with key 0. netFrameInput does not filter, so {1,
    // 0}, which keyOfRobot refuses, passes through it.
    f = netFrameInput(SideInput{0, 0}, SideInput{1, 0});
    EXPECT_FALSE(f.polls[0].keyRead);
    EXPECT_TRUE(f.polls[1].keyRead);
}

TEST(NetPlay, HandshakeNamesEveryDifference)
{
    // The braces zero the remaining fields; the mode left that way is the one reported as
    // "lockstep here" below.
    HelloPacket a{};
    a.protocol = netProtocolVersion;
    a.programVersion = makeNetText("1.0", 3);
    a.shapeHash = 5;
    a.delay = 3;
    // An empty string means the two sides agree.
    EXPECT_EQ(handshakeDifference(a, a), "");
    HelloPacket b = a;
    b.shapeHash = 6;
    b.delay = 4;
    // The whole text is compared, so equal fields must stay out of it, and the shape file must
    // come before the delay.
    EXPECT_EQ(handshakeDifference(a, b),
              "the other player's game differs: shape file Rob.crd differs, input delay 3 here, 4 there");
    HelloPacket c = a;
    c.programVersion = makeNetText("1.1", 3);
    // The addition is done in int, so the cast brings the sum back to the field's 16 bits.
    c.protocol = static_cast<uint16_t>(netProtocolVersion + 1);
    c.mode = NetMode::rollback;
    std::string d = handshakeDifference(a, c);
    const std::string protocols = "protocol " + std::to_string(netProtocolVersion) + " here, " +
                                  std::to_string(netProtocolVersion + 1) + " there";
    // Searching for each part leaves their order and the text between them open.
    EXPECT_NE(d.find(protocols), std::string::npos) << d;
    EXPECT_NE(d.find("program version 1.0 here, 1.1 there"), std::string::npos) << d;
    EXPECT_NE(d.find("lockstep here, rollback there"), std::string::npos) << d;
}

TEST(NetPlay, TheLockstepDelayIsPickedFromTheRoundTripUnlessOneSideGivesIt)
{
    // Half the round trip and half a frame (a frame lasts 14.27 ms), in whole frames, 3 to 15.
    const std::pair<uint32_t, uint8_t> picks[] = {{0, 3}, {60, 3}, {80, 4}, {120, 5}, {200, 8}, {240, 9}, {1000, 15}};
    // The result is rounded up before the limits apply: for 80 ms, (40 + 7.135) / 14.27 is about
    // 3.3, giving 4.
    for (const auto& [roundTrip, delay] : picks) EXPECT_EQ(pickLockstepDelay(roundTrip), delay) << roundTrip << " ms";
    EXPECT_EQ(agreedDelay(netPickDelay, netPickDelay, 240), 9);
    EXPECT_EQ(agreedDelay(4, netPickDelay, 240), 4);
    // The limits of 3 to 15 hold only for a picked delay; a given 2 stays 2.
    EXPECT_EQ(agreedDelay(netPickDelay, 2, 240), 2);
    // Zero is a real delay, not the mark for "pick one"; otherwise this would give 9 as above.
    EXPECT_EQ(agreedDelay(0, 0, 240), 0);
    // A side that leaves the delay to the host agrees with any delay the other gives.
    HelloPacket given{};
    given.delay = 4;
    HelloPacket picking = given;
    picking.delay = netPickDelay;
    EXPECT_EQ(handshakeDifference(given, picking), "");
    EXPECT_EQ(handshakeDifference(picking, given), "");
    HelloPacket other = given;
    other.delay = 5;
    EXPECT_EQ(handshakeDifference(given, other), "the other player's game differs: input delay 4 here, 5 there");
}

TEST(NetPlay, TheGuestTakesTheHostsSettings)
{
    MatchSettings host{};
    host.gameSpeedSetting = 17;
    host.players[1] = PlayerSettings{"Tin Can", false, 40};
    host.players[2] = PlayerSettings{"Rob2", true, 100};
    MatchSettings guest{};
    // The guest starts zeroed, so a setting lost on the way through the match start shows up as a
    // difference below.
    settingsFromMatchStart(matchStartFor(host, 99, 1), guest);
    EXPECT_EQ(guest.gameSpeedSetting, 17);
    // Players are counted from 1; entry 0 is not compared.
    for (int p = 1; p <= 2; ++p) {
        EXPECT_EQ(guest.players[p].robotName, host.players[p].robotName);
        EXPECT_EQ(guest.players[p].byComputer, host.players[p].byComputer);
        EXPECT_EQ(guest.players[p].computerSpeedSetting, host.players[p].computerSpeedSetting);
    }
}

} // namespace

TEST(NetPlay, MessagesAreWrappedAtSpacesToTheWidth)
{
    struct Case {
        const char* text;
        size_t width;
        std::vector<std::string> lines;
    };
    // Lines are filled greedily: "aaa bbb" is exactly 7 long, so it fits at 7 and splits at 6. A
    // word longer than the width starts on a new line and is cut into full pieces, and its rest
    // shares a line with what follows: "ij" plus " k" makes 4. Empty text still gives one empty
    // line.
    const Case cases[] = {
        {"connection lost", 80, {"connection lost"}},
        {"", 10, {""}},
        {"aaa bbb ccc", 7, {"aaa bbb", "ccc"}},
        {"aaa bbb ccc", 6, {"aaa", "bbb", "ccc"}},
        {"  aaa   bbb  ", 80, {"aaa bbb"}},
        {"abcdefghij k", 4, {"abcd", "efgh", "ij k"}},
        {"x abcdefgh", 4, {"x", "abcd", "efgh"}},
    };
    for (const Case& c : cases) EXPECT_EQ(wrapText(c.text, c.width), c.lines) << c.text << " at " << c.width;
}
