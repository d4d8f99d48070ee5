// The packet codec: every kind survives a round trip; anything short, long, trailing or
// out of range is refused.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "net/packet.h"

namespace {

// Builds a valid hello that later tests change in one field. Its rollback stays zero from
// `NetPacket p{}`. With the three-character version text it encodes to 18 bytes, so a longer text
// would shift every later offset in FieldsOutOfRangeAreRefused.
NetPacket helloPacket()
{
    NetPacket p{};
    p.kind = PacketKind::hello;
    p.hello.protocol = netProtocolVersion;
    p.hello.programVersion = makeNetText("1.0", 3);
    p.hello.shapeHash = 0x0123456789abcdefull;
    p.hello.mode = NetMode::lockstep;
    p.hello.delay = 3;
    return p;
}

// The values sit on accepted edges: computer speed 100, where 101 is refused, and delay 15, where
// 16 is refused. One name holds a space, which must count as printable.
NetPacket matchStartPacket()
{
    NetPacket p{};
    p.kind = PacketKind::matchStart;
    p.matchStart.match = 2;
    p.matchStart.seed = 0xdeadbeef;
    p.matchStart.gameSpeed = 90;
    p.matchStart.players[0] = {0, 50, makeNetText("Rob1", 4)};
    p.matchStart.players[1] = {1, 100, makeNetText("a b", 3)};
    p.matchStart.delay = 15;
    return p;
}

// Every third frame, starting with the first, carries a key and the others stay quiet: a count of
// 16 gives keys at 0, 3, 6, 9, 12 and 15, thus six key bytes after the mask.
NetPacket inputsPacket(uint8_t count)
{
    NetPacket p{};
    p.kind = PacketKind::inputs;
    p.inputs.match = 1;
    p.inputs.received = 40;
    p.inputs.firstFrame = 33;
    p.inputs.count = count;
    for (uint8_t i = 0; i < count; ++i) p.inputs.inputs[i] = {static_cast<uint8_t>(i % 3 == 0), static_cast<uint8_t>(i % 3 == 0 ? 'e' + i : 0)};
    return p;
}

// The buffer starts at the packet limit and is cut to the length the encoder reports. A refused
// packet reports 0 and so comes back as an empty vector.
std::vector<uint8_t> encoded(const NetPacket& p)
{
    std::vector<uint8_t> bytes(netMaxPacketBytes);
    size_t n = encodePacket(p, bytes.data(), bytes.size());
    bytes.resize(n);
    return bytes;
}

// Re-encoding what was decoded gives the same bytes: nothing was lost or invented.
void expectRoundTrip(const NetPacket& p)
{
    // A failed ASSERT leaves only this helper, so the caller still goes on to its next packet.
    // Apart from the kind, only bytes are compared here; InputsKeepFramesAndKeys compares decoded
    // fields.
    std::vector<uint8_t> bytes = encoded(p);
    ASSERT_FALSE(bytes.empty());
    NetPacket back{};
    ASSERT_EQ(decodePacket(bytes.data(), bytes.size(), back), DecodeResult::ok);
    EXPECT_EQ(back.kind, p.kind);
    EXPECT_EQ(encoded(back), bytes);
}

TEST(Packet, EveryKindRoundTrips)
{
    expectRoundTrip(helloPacket());
    NetPacket picking = helloPacket();
    // netPickDelay has to pass the same delay check that refuses 16.
    picking.hello.delay = netPickDelay;
    expectRoundTrip(picking);
    expectRoundTrip(matchStartPacket());
    expectRoundTrip(inputsPacket(0));
    expectRoundTrip(inputsPacket(16));
    expectRoundTrip(inputsPacket(netInputWindow));
    NetPacket h{};
    h.kind = PacketKind::stateHash;
    // All 64 bits are set, so a hash narrowed on its way through the codec would show.
    h.stateHash = {3, 70, 0xffffffffffffffffull};
    expectRoundTrip(h);
    NetPacket e{};
    e.kind = PacketKind::matchEnd;
    e.matchEnd = {3, MatchEndReason::outOfStep, 35};
    expectRoundTrip(e);
    e.matchEnd = {3, MatchEndReason::played, 358};
    expectRoundTrip(e);
    NetPacket r{};
    r.kind = PacketKind::refuse;
    r.refuse.reason = RefuseReason::busy;
    expectRoundTrip(r);
    NetPacket a{};
    a.kind = PacketKind::alive;
    expectRoundTrip(a);
}

TEST(Packet, InputsKeepFramesAndKeys)
{
    NetPacket p = inputsPacket(16);
    // By the helper's rule frame 5 is quiet (5 % 3 is 2). With key 0 it differs from a quiet frame
    // only in its mask bit, so the decoder must take keyRead from the mask and not from the key's
    // value.
    p.inputs.inputs[5] = {1, 0}; // a read 0 (an extended key's prefix) is a key
    std::vector<uint8_t> bytes = encoded(p);
    NetPacket back{};
    ASSERT_EQ(decodePacket(bytes.data(), bytes.size(), back), DecodeResult::ok);
    EXPECT_EQ(back.inputs.firstFrame, 33u);
    EXPECT_EQ(back.inputs.received, 40u);
    ASSERT_EQ(back.inputs.count, 16);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(back.inputs.inputs[i].keyRead, p.inputs.inputs[i].keyRead) << i;
        EXPECT_EQ(back.inputs.inputs[i].key, p.inputs.inputs[i].key) << i;
    }
    // A frame without a key costs no byte: sixteen quiet frames fit in the header alone.
    EXPECT_LT(encoded(inputsPacket(0)).size() + 2, bytes.size());
}

TEST(Packet, AFullWindowWithAKeyInEveryFrameFitsThePacketLimit)
{
    NetPacket p = inputsPacket(netInputWindow);
    for (uint32_t i = 0; i < netInputWindow; ++i) p.inputs.inputs[i] = {1, static_cast<uint8_t>('0' + i % 10)};
    std::vector<uint8_t> bytes = encoded(p);
    // Equality, not an upper bound: netMaxInputsBytes has to follow any change to the header, the
    // mask or the window.
    EXPECT_EQ(bytes.size(), netMaxInputsBytes);
    NetPacket back{};
    ASSERT_EQ(decodePacket(bytes.data(), bytes.size(), back), DecodeResult::ok);
    ASSERT_EQ(back.inputs.count, netInputWindow);
    for (uint32_t i = 0; i < netInputWindow; ++i) EXPECT_EQ(back.inputs.inputs[i].key, p.inputs.inputs[i].key) << i;
    // A mask bit beyond the count in a last, partly used mask byte is refused.
    NetPacket odd = inputsPacket(13);
    bytes = encoded(odd);
    // The header takes 12 bytes, so this is the second mask byte, for frames 8 to 15. Count 13
    // uses its bits 0 to 4; bit 7 would be frame 15.
    bytes[12 + 1] |= 0x80;
    EXPECT_EQ(decodePacket(bytes.data(), bytes.size(), back), DecodeResult::malformed);
}

TEST(Packet, EveryTruncationAndExtensionIsRefused)
{
    NetPacket alive{};
    alive.kind = PacketKind::alive;
    for (const NetPacket& p : {helloPacket(), matchStartPacket(), inputsPacket(16), alive}) {
        std::vector<uint8_t> bytes = encoded(p);
        NetPacket out{};
        // Starts at 0, so empty input must be refused as well.
        for (size_t n = 0; n < bytes.size(); ++n)
            EXPECT_EQ(decodePacket(bytes.data(), n, out), DecodeResult::malformed) << int(p.kind) << " cut to " << n;
        // Even a zero byte after the last field counts as trailing data. The length is still
        // within netMaxPacketBytes, hence malformed and not oversized.
        bytes.push_back(0);
        EXPECT_EQ(decodePacket(bytes.data(), bytes.size(), out), DecodeResult::malformed) << int(p.kind);
    }
}

TEST(Packet, FieldsOutOfRangeAreRefused)
{
    struct Case {
        const char* what;
        NetPacket packet;
        size_t offset; // byte to overwrite in the encoded packet
        uint8_t value;
    };
    NetPacket hello = helloPacket();
    NetPacket start = matchStartPacket();
    NetPacket keys = inputsPacket(4);
    NetPacket end{};
    end.kind = PacketKind::matchEnd;
    end.matchEnd = {3, MatchEndReason::played, 358};
    // Offsets: hello = kind, protocol(2), text(1+3), hash(8), mode, delay, rollback.
    // matchStart = kind, match(2), seed(4), speed(2), player: computer, speed(2), text.
    // inputs = kind, match(2), received(4), first(4), count, mask (a byte per 8 frames), keys.
    // matchEnd = kind, match(2), reason, frame(4).
    const Case cases[] = {
        {"unknown kind", hello, 0, 9},
        {"kind zero", hello, 0, 0},
        {"text too long", hello, 3, netMaxTextLength + 1},
        {"unprintable text", hello, 4, 7},
        {"unknown mode", hello, 15, 2},
        {"delay above 15", hello, 16, 16},
        {"rollback above 30", hello, 17, 31},
        {"match zero", start, 1, 0},
        {"game speed 0", start, 7, 0},
        {"computer flag 2", start, 9, 2},
        {"computer speed 101", start, 10, 101},
        {"count above the window", keys, 11, netInputWindow + 1},
        {"mask bit beyond count", keys, 12, 0x30},
        {"unknown end reason", end, 3, 3},
        {"end reason zero", end, 3, 0},
        {"match delay above 15", start, encoded(start).size() - 1, 16},
    };
    for (const Case& c : cases) {
        NetPacket p = c.packet;
        // The bad value is written after encoding because the encoder itself returns 0 for fields
        // out of range.
        std::vector<uint8_t> bytes = encoded(p);
        // Also stops on an empty encoding, before the write below could land outside the vector.
        ASSERT_GT(bytes.size(), c.offset) << c.what;
        bytes[c.offset] = c.value;
        NetPacket out{};
        EXPECT_EQ(decodePacket(bytes.data(), bytes.size(), out), DecodeResult::malformed) << c.what;
    }
}

TEST(Packet, OversizedIsRefusedBeforeReading)
{
    std::vector<uint8_t> bytes(netMaxPacketBytes + 1, 0);
    // The kind is a known one, and the surplus bytes alone would make the packet malformed;
    // getting oversized shows that the length is judged first.
    bytes[0] = static_cast<uint8_t>(PacketKind::refuse);
    NetPacket out{};
    EXPECT_EQ(decodePacket(bytes.data(), bytes.size(), out), DecodeResult::oversized);
}

TEST(Packet, EncoderRefusesWhatTheDecoderWould)
{
    NetPacket p = helloPacket();
    p.hello.delay = 16;
    uint8_t buffer[netMaxPacketBytes];
    EXPECT_EQ(encodePacket(p, buffer, sizeof buffer), 0u);
    NetPacket k = inputsPacket(3);
    // Raised after the packet is built, so the helper fills just three entries and the encoder has
    // to refuse on the count.
    k.inputs.count = netInputWindow + 1;
    EXPECT_EQ(encodePacket(k, buffer, sizeof buffer), 0u);
    EXPECT_EQ(encodePacket(matchStartPacket(), buffer, 5), 0u); // buffer too small
}

TEST(Packet, TextsAreCutAndCleaned)
{
    std::string longName(40, 'x');
    NetText t = makeNetText(longName.data(), longName.size());
    EXPECT_EQ(t.length, netMaxTextLength);
    // The newline is replaced, not dropped, so the length stays 3.
    NetText c = makeNetText("a\nb", 3);
    EXPECT_EQ(std::string(c.chars, c.length), "a?b");
    EXPECT_TRUE(sameText(makeNetText("1.0", 3), makeNetText("1.0", 3)));
    EXPECT_FALSE(sameText(makeNetText("1.0", 3), makeNetText("1.1", 3)));
}

} // namespace
