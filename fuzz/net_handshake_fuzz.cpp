// Feeds arbitrary bytes to the readers of a session's start: the decoder, then the
// handshake's comparison for a hello and the settings taken from a match start. A refusal
// is a normal outcome; a crash, a sanitizer report, a comparison that calls differing
// games equal (or equal ones different), a message of more than one line, or settings out
// of the menu's ranges is a finding.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "frontend/menu.h"
#include "net/packet.h"
#include "shell/netplay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NetPacket packet;
    if (decodePacket(data, size, packet) != DecodeResult::ok) return 0;
    if (packet.kind == PacketKind::hello) {
        HelloPacket here{};
        here.protocol = netProtocolVersion;
        here.programVersion = makeNetText("1.0", 3);
        here.shapeHash = 0x0123456789abcdefull;
        here.mode = NetMode::lockstep;
        here.delay = data[size - 1] % 2 == 0 ? netPickDelay : 3;
        const HelloPacket& there = packet.hello;
        // Two given delays must be equal; a side leaving it to the host agrees with any.
        const bool sameDelay = here.delay == there.delay || here.delay == netPickDelay || there.delay == netPickDelay;
        const bool same = here.protocol == there.protocol && sameText(here.programVersion, there.programVersion) &&
                          here.shapeHash == there.shapeHash && here.mode == there.mode && sameDelay &&
                          here.rollbackFrames == there.rollbackFrames;
        const std::string difference = handshakeDifference(here, there);
        if (difference.empty() != same) __builtin_trap();
        if (handshakeDifference(there, here).empty() != same) __builtin_trap();
        if (difference.find('\n') != std::string::npos) __builtin_trap();
        if (!handshakeDifference(there, there).empty()) __builtin_trap();
        // The delay both sides then play with is one the two hellos allow.
        const uint8_t delay = agreedDelay(here.delay, there.delay, size);
        if (same && (delay > netMaxDelay || (there.delay != netPickDelay && delay != there.delay))) __builtin_trap();
    } else if (packet.kind == PacketKind::matchStart) {
        MatchSettings settings{};
        settingsFromMatchStart(packet.matchStart, settings);
        if (settings.gameSpeedSetting < 1 || settings.gameSpeedSetting > 90) __builtin_trap();
        for (int p = 1; p <= 2; ++p) {
            const PlayerSettings& player = settings.players[p];
            if (player.computerSpeedSetting < 1 || player.computerSpeedSetting > 100) __builtin_trap();
            if (player.robotName.size() > netMaxTextLength) __builtin_trap();
            for (char c : player.robotName)
                if (c < 32 || c > 126) __builtin_trap();
        }
        // What the guest takes is what the host would send for those settings.
        NetPacket again{};
        again.kind = PacketKind::matchStart;
        again.matchStart = matchStartFor(settings, packet.matchStart.seed, packet.matchStart.match);
        again.matchStart.delay = packet.matchStart.delay;
        uint8_t a[netMaxPacketBytes], b[netMaxPacketBytes];
        const size_t na = encodePacket(packet, a, sizeof a);
        const size_t nb = encodePacket(again, b, sizeof b);
        if (na == 0 || na != nb || std::memcmp(a, b, na) != 0) __builtin_trap();
    }
    return 0;
}
