// Packet encoding and the bounds-checked decoder.

#include "net/packet.h"

#include <cstring>

namespace {

// Reads little-endian fields from a byte range; any read past the end marks it failed.
struct Reader {
    const uint8_t* data;
    size_t size;
    // Index of the next unread byte. It never passes size, so size - at in take cannot wrap below
    // zero.
    size_t at;
    // Once set it stays set and take refuses every further read, so decodePacket can read a whole
    // packet and test for failure once at the end.
    bool failed;

    // Only checks that n bytes are left; the caller moves at forward itself.
    bool take(size_t n) {
        if (failed || size - at < n) {
            failed = true;
            return false;
        }
        return true;
    }
    uint8_t u8() {
        if (!take(1)) return 0;
        return data[at++];
    }
    uint16_t u16() {
        if (!take(2)) return 0;
        uint16_t v = static_cast<uint16_t>(data[at] | (data[at + 1] << 8));
        at += 2;
        return v;
    }
    uint32_t u32() {
        // Two statements fix the order of the reads; inside one expression the compiler could take
        // the high half first. Bytes 78 56 34 12 give 0x12345678.
        uint32_t lo = u16();
        uint32_t hi = u16();
        return lo | (hi << 16);
    }
    uint64_t u64() {
        uint64_t lo = u32();
        uint64_t hi = u32();
        return lo | (hi << 32);
    }
    void text(NetText& t) {
        uint8_t n = u8();
        // The length is tested before the loop writes to t.chars, so a false length byte copies
        // nothing.
        if (n > netMaxTextLength || !take(n)) {
            failed = true;
            return;
        }
        for (uint8_t i = 0; i < n; ++i) {
            char c = static_cast<char>(data[at + i]);
            // Bytes of 128 and above fail as well: they are negative where char is signed and
            // above 126 where it is not.
            if (c < 32 || c > 126) failed = true;
            t.chars[i] = c;
        }
        t.length = n;
        at += n;
    }
};

// Writes little-endian fields into a buffer; a write past its end marks it failed.
struct Writer {
    uint8_t* data;
    size_t capacity;
    size_t at;
    bool failed;

    // The wider writes and text all end up here, so this is the one bounds check of the buffer. A
    // value that only partly fits leaves its first bytes behind, with failed set.
    void u8(uint8_t v) {
        if (failed || at >= capacity) {
            failed = true;
            return;
        }
        data[at++] = v;
    }
    void u16(uint16_t v) {
        u8(static_cast<uint8_t>(v));
        u8(static_cast<uint8_t>(v >> 8));
    }
    void u32(uint32_t v) {
        u16(static_cast<uint16_t>(v));
        u16(static_cast<uint16_t>(v >> 16));
    }
    void u64(uint64_t v) {
        u32(static_cast<uint32_t>(v));
        u32(static_cast<uint32_t>(v >> 32));
    }
    // Refuses overlong or unprintable text instead of mending it; makeNetText yields text that
    // passes.
    void text(const NetText& t) {
        if (t.length > netMaxTextLength) {
            failed = true;
            return;
        }
        u8(t.length);
        for (uint8_t i = 0; i < t.length; ++i) {
            if (t.chars[i] < 32 || t.chars[i] > 126) failed = true;
            u8(static_cast<uint8_t>(t.chars[i]));
        }
    }
};

// Inclusive limits, applied by validMatchStart both when encoding and when decoding.
constexpr int16_t minGameSpeed = 1;
constexpr int16_t maxGameSpeed = 90;
constexpr int16_t minComputerSpeed = 1;
constexpr int16_t maxComputerSpeed = 100;

// A hello may carry netPickDelay in place of a delay in frames; validMatchStart makes no such
// exception.
bool validHello(const HelloPacket& h) {
    return (h.mode == NetMode::lockstep || h.mode == NetMode::rollback) &&
           (h.delay <= netMaxDelay || h.delay == netPickDelay) &&
           h.rollbackFrames <= netMaxRollbackFrames;
}

// Match number 0 is refused. The speeds are signed, so 0xFFFF on the wire reads as -1 and falls
// below the minimum.
bool validMatchStart(const MatchStartPacket& m) {
    if (m.match == 0 || m.gameSpeed < minGameSpeed || m.gameSpeed > maxGameSpeed || m.delay > netMaxDelay) return false;
    for (const NetPlayer& p : m.players) {
        if (p.byComputer > 1 || p.computerSpeed < minComputerSpeed || p.computerSpeed > maxComputerSpeed) return false;
    }
    return true;
}

bool validInputs(const InputsPacket& in) {
    if (in.count > netInputWindow) return false;
    // Keeps firstFrame + count within 32 bits: with count 2, UINT32_MAX - 2 passes and UINT32_MAX
    // - 1 is refused.
    if (in.firstFrame > UINT32_MAX - in.count) return false;
    for (uint32_t i = 0; i < in.count; ++i) {
        if (in.inputs[i].keyRead > 1) return false;
    }
    return true;
}

// Must read the fields in the order and widths that writePlayer writes them.
void readPlayer(Reader& r, NetPlayer& p) {
    p.byComputer = r.u8();
    p.computerSpeed = static_cast<int16_t>(r.u16());
    r.text(p.name);
}

void writePlayer(Writer& w, const NetPlayer& p) {
    w.u8(p.byComputer);
    w.u16(static_cast<uint16_t>(p.computerSpeed));
    w.text(p.name);
}

// The keys of an inputs packet: a bit per frame (in bytes, first frame in the lowest bit)
// for whether it read a key, unused bits zero, then those keys.
void readInputs(Reader& r, InputsPacket& in) {
    in.match = r.u16();
    in.received = r.u32();
    in.firstFrame = r.u32();
    in.count = r.u8();
    // Has to come before the mask is read, since mask has room for netInputWindow bits only.
    if (in.count > netInputWindow) {
        r.failed = true;
        return;
    }
    uint8_t mask[(netInputWindow + 7) / 8] = {};
    const uint32_t maskBytes = (in.count + 7u) / 8u;
    for (uint32_t b = 0; b < maskBytes; ++b) mask[b] = r.u8();
    // With count 10 there are two mask bytes, and the upper six bits of the second must be zero,
    // so a run of keys has just one accepted encoding.
    if (in.count % 8 != 0 && maskBytes > 0 && (mask[maskBytes - 1] >> (in.count % 8)) != 0) {
        r.failed = true;
        return;
    }
    for (uint32_t i = 0; i < in.count; ++i) {
        bool read = ((mask[i / 8] >> (i % 8)) & 1u) != 0;
        in.inputs[i].keyRead = read ? 1 : 0;
        // A frame without a key takes no byte in the packet; its key is set to 0 so that nothing
        // is left from the packet's earlier contents.
        in.inputs[i].key = read ? r.u8() : 0;
    }
    in.advantage = static_cast<int8_t>(r.u8());
}

// Relies on encodePacket having run validInputs: a count above netInputWindow would run past mask.
// The layout must stay in step with readInputs.
void writeInputs(Writer& w, const InputsPacket& in) {
    w.u16(in.match);
    w.u32(in.received);
    w.u32(in.firstFrame);
    w.u8(in.count);
    uint8_t mask[(netInputWindow + 7) / 8] = {};
    for (uint32_t i = 0; i < in.count; ++i) {
        // Frame index 9 of the run sets bit 1 of byte 1.
        if (in.inputs[i].keyRead != 0) mask[i / 8] = static_cast<uint8_t>(mask[i / 8] | (1u << (i % 8)));
    }
    for (uint32_t b = 0; b < (in.count + 7u) / 8u; ++b) w.u8(mask[b]);
    for (uint32_t i = 0; i < in.count; ++i) {
        if (in.inputs[i].keyRead != 0) w.u8(in.inputs[i].key);
    }
    w.u8(static_cast<uint8_t>(in.advantage));
}

} // namespace

// The fields are stored while they are read, so after a malformed result packet may be partly
// overwritten; packet.kind changes only on success. An empty range fails at the first read and
// comes out malformed.
DecodeResult decodePacket(const uint8_t* data, size_t size, NetPacket& packet)
{
    if (size > netMaxPacketBytes) return DecodeResult::oversized;
    Reader r{data, size, 0, false};
    uint8_t kind = r.u8();
    bool valid = true;
    switch (kind) {
    case static_cast<uint8_t>(PacketKind::hello): {
        HelloPacket& h = packet.hello;
        h.protocol = r.u16();
        r.text(h.programVersion);
        h.shapeHash = r.u64();
        h.mode = static_cast<NetMode>(r.u8());
        h.delay = r.u8();
        h.rollbackFrames = r.u8();
        valid = validHello(h);
        break;
    }
    case static_cast<uint8_t>(PacketKind::matchStart): {
        MatchStartPacket& m = packet.matchStart;
        m.match = r.u16();
        m.seed = r.u32();
        m.gameSpeed = static_cast<int16_t>(r.u16());
        readPlayer(r, m.players[0]);
        readPlayer(r, m.players[1]);
        m.delay = r.u8();
        valid = validMatchStart(m);
        break;
    }
    case static_cast<uint8_t>(PacketKind::inputs):
        readInputs(r, packet.inputs);
        // readInputs can stop before filling the inputs, so they are checked only when the read
        // succeeded.
        valid = !r.failed && validInputs(packet.inputs);
        break;
    case static_cast<uint8_t>(PacketKind::stateHash):
        packet.stateHash.match = r.u16();
        packet.stateHash.frame = r.u32();
        packet.stateHash.hash = r.u64();
        break;
    case static_cast<uint8_t>(PacketKind::matchEnd):
        packet.matchEnd.match = r.u16();
        packet.matchEnd.reason = static_cast<MatchEndReason>(r.u8());
        packet.matchEnd.frame = r.u32();
        valid = packet.matchEnd.reason == MatchEndReason::outOfStep || packet.matchEnd.reason == MatchEndReason::played;
        break;
    case static_cast<uint8_t>(PacketKind::refuse): {
        uint8_t reason = r.u8();
        packet.refuse.reason = static_cast<RefuseReason>(reason);
        valid = reason == static_cast<uint8_t>(RefuseReason::busy) ||
                reason == static_cast<uint8_t>(RefuseReason::mismatch);
        break;
    }
    case static_cast<uint8_t>(PacketKind::alive):
        break;
    default:
        return DecodeResult::malformed;
    }
    // Bytes left over are refused too: a stateHash packet is exactly 1 + 2 + 4 + 8 = 15 bytes, and
    // one of 16 is malformed.
    if (r.failed || !valid || r.at != size) return DecodeResult::malformed;
    packet.kind = static_cast<PacketKind>(kind);
    return DecodeResult::ok;
}

// Returns the number of bytes written, or 0 when the packet is invalid or does not fit; the buffer
// may then hold a partial packet that must not be sent.
size_t encodePacket(const NetPacket& packet, uint8_t* buffer, size_t capacity)
{
    // The cap holds even for a larger buffer, because decodePacket rejects anything above
    // netMaxPacketBytes.
    Writer w{buffer, capacity < netMaxPacketBytes ? capacity : netMaxPacketBytes, 0, false};
    w.u8(static_cast<uint8_t>(packet.kind));
    switch (packet.kind) {
    case PacketKind::hello: {
        const HelloPacket& h = packet.hello;
        if (!validHello(h)) return 0;
        w.u16(h.protocol);
        w.text(h.programVersion);
        w.u64(h.shapeHash);
        w.u8(static_cast<uint8_t>(h.mode));
        w.u8(h.delay);
        w.u8(h.rollbackFrames);
        break;
    }
    case PacketKind::matchStart: {
        const MatchStartPacket& m = packet.matchStart;
        if (!validMatchStart(m)) return 0;
        w.u16(m.match);
        w.u32(m.seed);
        w.u16(static_cast<uint16_t>(m.gameSpeed));
        writePlayer(w, m.players[0]);
        writePlayer(w, m.players[1]);
        w.u8(m.delay);
        break;
    }
    case PacketKind::inputs:
        if (!validInputs(packet.inputs)) return 0;
        writeInputs(w, packet.inputs);
        break;
    case PacketKind::stateHash:
        w.u16(packet.stateHash.match);
        w.u32(packet.stateHash.frame);
        w.u64(packet.stateHash.hash);
        break;
    case PacketKind::matchEnd:
        if (packet.matchEnd.reason != MatchEndReason::outOfStep && packet.matchEnd.reason != MatchEndReason::played)
            return 0;
        w.u16(packet.matchEnd.match);
        w.u8(static_cast<uint8_t>(packet.matchEnd.reason));
        w.u32(packet.matchEnd.frame);
        break;
    case PacketKind::refuse:
        if (packet.refuse.reason != RefuseReason::busy && packet.refuse.reason != RefuseReason::mismatch) return 0;
        w.u8(static_cast<uint8_t>(packet.refuse.reason));
        break;
    case PacketKind::alive:
        break;
    default:
        return 0;
    }
    return w.failed ? 0 : w.at;
}

NetText makeNetText(const char* chars, size_t length)
{
    NetText t{};
    if (length > netMaxTextLength) length = netMaxTextLength;
    for (size_t i = 0; i < length; ++i) {
        char c = chars[i];
        t.chars[i] = (c < 32 || c > 126) ? '?' : c;
    }
    t.length = static_cast<uint8_t>(length);
    return t;
}

bool sameText(const NetText& a, const NetText& b)
{
    // Only the first length characters are compared, since Reader::text leaves older characters
    // standing beyond them.
    return a.length == b.length && std::memcmp(a.chars, b.chars, a.length) == 0;
}
