// Feeds arbitrary bytes to the packet decoder and a decoded inputs packet to the input
// exchange. A refusal is a normal outcome; a crash, a sanitizer report, a packet that
// does not encode back to the same bytes or an exchange beyond its bounds is a finding.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "net/lockstep.h"
#include "net/packet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NetPacket packet;
    if (decodePacket(data, size, packet) != DecodeResult::ok) return 0;
    // The encoding is canonical: what was accepted is written back byte for byte.
    uint8_t again[netMaxPacketBytes];
    size_t n = encodePacket(packet, again, sizeof again);
    if (n != size || std::memcmp(again, data, size) != 0) __builtin_trap();

    if (packet.kind == PacketKind::inputs) {
        static InputExchange exchange;
        resetExchange(exchange, data[size - 1] % (netMaxDelay + 1));
        for (uint32_t f = 0; f < 8; ++f) enterLocalInput(exchange, f, SideInput{});
        receiveRemoteInputs(exchange, packet.inputs);
        if (exchange.remoteCount > exchange.localCount + exchange.delay + 1) __builtin_trap();
        if (exchange.peerHolds > exchange.localCount) __builtin_trap();
        InputsPacket out{};
        outgoingInputs(exchange, out);
        if (out.count > netInputWindow) __builtin_trap();
    }
    return 0;
}
