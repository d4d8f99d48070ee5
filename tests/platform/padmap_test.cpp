#include <gtest/gtest.h>

#include "platform/padmap.h"

namespace {

// The layout in a match, control by control: player 1's key, player 2's key, and the
// key of a pad with no robot of its own.
struct MatchRow {
    PadControl control;
    char player1, player2, nobody;
};

TEST(PadKey, MatchLayout)
{
    const MatchRow rows[] = {
        {padX, 'e', '7', 0},             // first arm punch
        {padY, 't', '9', 0},             // second arm punch
        {padLeftShoulder, 'd', '4', 0},  // first leg middle kick
        {padRightShoulder, 'g', '6', 0}, // second leg middle kick
        {padA, 'c', '1', 0},             // first leg low kick
        {padB, 'b', '3', 0},             // second leg low kick
        {padUp, 'r', '8', 0},            // guard high
        {padLeft, 'f', '5', 0},          // guard middle
        {padRight, 'f', '5', 0},
        {padDown, 'v', '2', 0},          // guard low
        {padLeftStickRight, 'x', '.', 0},// robot 1 towards, robot 2 away
        {padLeftStickLeft, 'z', '0', 0}, // robot 1 away, robot 2 towards
        {padRightStickUp, '+', '+', '+'},
        {padRightStickDown, '-', '-', '-'},
        {padRightStickLeft, '*', '*', '*'},
        {padRightStickRight, '*', '*', '*'},
        {padBack, 'h', 'h', 'h'},
        {padStart, 27, 27, 27},
        {padGuide, 0, 0, 0},
        {padLeftStickPress, 0, 0, 0},
        {padRightStickPress, 0, 0, 0},
        {padLeftStickUp, 0, 0, 0},
        {padLeftStickDown, 0, 0, 0},
        {padLeftTrigger, 0, 0, 0},
        {padRightTrigger, 0, 0, 0},
    };
    bool covered[padControlCount] = {};
    for (const MatchRow& row : rows) {
        SCOPED_TRACE(testing::Message() << "control " << int(row.control));
        covered[row.control] = true;
        EXPECT_EQ(padKey(padMatch, 1, row.control), uint8_t(row.player1));
        EXPECT_EQ(padKey(padMatch, 2, row.control), uint8_t(row.player2));
        EXPECT_EQ(padKey(padMatch, 0, row.control), uint8_t(row.nobody));
        EXPECT_EQ(padKey(padMatch, 3, row.control), uint8_t(row.nobody)) << "no third robot";
    }
    for (int c = 0; c < padControlCount; ++c) {
        EXPECT_TRUE(covered[c]) << "control " << c << " missing from the table";
    }
}

// In the menu only B is a key (Enter); the pointer controls give none, for any player.
TEST(PadKey, MenuGivesOnlyEnter)
{
    for (int player = 0; player <= 2; ++player) {
        for (int c = 0; c < padControlCount; ++c) {
            EXPECT_EQ(padKey(padMenu, player, PadControl(c)), c == padB ? 13 : 0) << "control " << c;
        }
    }
}

} // namespace
