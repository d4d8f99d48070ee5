// The key ring: typing order, extended keys, dropping when full, Ctrl+Break.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keybuffer.h"

namespace {

// Takes every byte out, so an extended key shows up as two entries, 0 and then its code. The loop
// has to ask hasKey, because popKey also gives 0 on an empty buffer and a 0 therefore cannot mark
// the end.
std::vector<int> drain(KeyBuffer& buffer)
{
    std::vector<int> keys;
    while (hasKey(buffer)) {
        keys.push_back(popKey(buffer));
    }
    return keys;
}

KeyBuffer emptyBuffer()
{
    KeyBuffer buffer;
    clearKeyBuffer(buffer);
    return buffer;
}

TEST(KeyBuffer, KeysComeOutInTypingOrderAcrossTheRingEnd)
{
    KeyBuffer buffer = emptyBuffer();
    std::vector<int> expected;
    // Many rounds of 5 in, 5 out move the ring's start all the way round.
    for (int round = 0; round < 20; ++round) {
        for (int i = 0; i < 5; ++i) {
            ASSERT_TRUE(pushKey(buffer, static_cast<uint8_t>('a' + (round + i) % 26)));
        }
        // The pair adds two bytes to the five plain ones, so a round passes seven bytes and the
        // next pair starts at another place in the ring.
        ASSERT_TRUE(pushExtendedKey(buffer, 72));
        std::vector<int> want;
        for (int i = 0; i < 5; ++i) {
            want.push_back('a' + (round + i) % 26);
        }
        want.push_back(0);
        want.push_back(72);
        ASSERT_EQ(drain(buffer), want) << round;
    }
    EXPECT_EQ(popKey(buffer), 0) << "empty buffer reads 0";
    EXPECT_EQ(bufferedBytes(buffer), 0);
}

TEST(KeyBuffer, FullBufferDropsFurtherKeysWhole)
{
    KeyBuffer buffer = emptyBuffer();
    for (int i = 0; i < 40; ++i) {
        // Values start at 1, so no byte looks like the 0 of an extended key and each value tells
        // its place in the order. The drain below then proves that the newest keys are refused and
        // the oldest are not overwritten.
        const bool kept = pushKey(buffer, static_cast<uint8_t>(i + 1));
        EXPECT_EQ(kept, i < keyBufferBytes) << i;
    }
    std::vector<int> expected;
    for (int i = 0; i < keyBufferBytes; ++i) {
        expected.push_back(i + 1);
    }
    EXPECT_EQ(drain(buffer), expected);

    // With one byte free an extended key is dropped whole; a plain key still fits.
    for (int i = 0; i < keyBufferBytes - 1; ++i) {
        pushKey(buffer, 'x');
    }
    // The unchanged count matters as much as the refusal: a lone 0 left behind would pair with the
    // next plain key and turn it into an extended one.
    EXPECT_FALSE(pushExtendedKey(buffer, 80));
    EXPECT_EQ(bufferedBytes(buffer), keyBufferBytes - 1);
    EXPECT_TRUE(pushKey(buffer, 'y'));
    const std::vector<int> keys = drain(buffer);
    EXPECT_EQ(keys.back(), 'y');
    EXPECT_EQ(static_cast<int>(keys.size()), keyBufferBytes);
}

TEST(KeyBuffer, HoldsAtLeastFifteenExtendedKeys)
{
    KeyBuffer buffer = emptyBuffer();
    for (int i = 0; i < 15; ++i) {
        EXPECT_TRUE(pushExtendedKey(buffer, static_cast<uint8_t>(59 + i))) << i;
    }
    const std::vector<int> keys = drain(buffer);
    // Fifteen pairs make 30 bytes. This has to stop the test on a mismatch, since the loop below
    // indexes up to keys[29].
    ASSERT_EQ(keys.size(), 30u);
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(keys[2 * i], 0);
        EXPECT_EQ(keys[2 * i + 1], 59 + i);
    }
}

TEST(KeyBuffer, TypedCharsPairAZeroWithTheNextByte)
{
    struct Typed {
        std::string chars;
        int prefill; // bytes already buffered
        std::vector<int> out; // what comes out after the prefill
        // Counts keys, not bytes: a dropped pair of 0 and code adds 1.
        int dropped;
    };
    // The lengths are given because a string built from a plain literal would end at its first
    // zero byte. In the third row three bytes are free: 0, 72 takes two, and the pair 0, 80 does
    // not fit in the last one. In the fourth row two are free: q takes one, the pair 0, 75 is
    // dropped, and z fills the last byte.
    const Typed cases[] = {
        {std::string("a\0Hb", 4), 0, {'a', 0, 72, 'b'}, 0},
        {std::string("\0", 1), 0, {0}, 0},                      // a lone trailing 0 is one key
        {std::string("\0H\0P", 4), keyBufferBytes - 3, {0, 72}, 1}, // the second key does not fit
        {std::string("q\0Kz", 4), keyBufferBytes - 2, {'q', 'z'}, 1}, // never split, later key fits
    };
    for (const Typed& c : cases) {
        KeyBuffer buffer = emptyBuffer();
        for (int i = 0; i < c.prefill; ++i) {
            pushKey(buffer, '.');
        }
        EXPECT_EQ(pushTypedChars(buffer, c.chars), c.dropped);
        // Removes exactly the prefilled dots, so the drain sees only what pushTypedChars added.
        for (int i = 0; i < c.prefill; ++i) {
            popKey(buffer);
        }
        EXPECT_EQ(drain(buffer), c.out);
    }
}

TEST(KeyBuffer, ClearEmptiesAndResetsCtrlBreak)
{
    KeyBuffer buffer = emptyBuffer();
    pushKey(buffer, 'a');
    // The break is checked through a flag in the buffer, so clearing has to reset that flag as
    // well as remove the bytes.
    pressCtrlBreak(buffer);
    EXPECT_TRUE(buffer.ctrlBreak);
    clearKeyBuffer(buffer);
    EXPECT_FALSE(buffer.ctrlBreak);
    EXPECT_FALSE(hasKey(buffer));
}

} // namespace
