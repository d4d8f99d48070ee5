// A fault for the network tests, linked into a test build of the headless player only:
// every packet sent goes through here (the linker's --wrap), and while a match is in play
// the keys packets that carry a key for frame lostFromFrame or later never leave. So the
// other side lacks this side's keys of the match's last frames when this side's match
// ends, as when the last packets of a match are lost on the way.

#include "net/transport.h"
#include "shell/startup.h"

// The first frame whose keys the other side does not get while the match is in play; the
// scripted knock-out match of the tests ends after frame 357 with an input delay of three
// frames (lockstep), after frame 355 with one (rollback).
constexpr uint32_t lostFromFrame = 355;

// The linker's names for sendNet itself and for its stand-in here.
extern "C" bool __real__Z7sendNetR7NetLinkRK9NetPacket(NetLink& link, const NetPacket& packet);
extern "C" bool __wrap__Z7sendNetR7NetLinkRK9NetPacket(NetLink& link, const NetPacket& packet);

bool __wrap__Z7sendNetR7NetLinkRK9NetPacket(NetLink& link, const NetPacket& packet)
{
    if (packet.kind == PacketKind::inputs && game.match.phase == MatchPhase::playing &&
        packet.inputs.firstFrame + packet.inputs.count > lostFromFrame)
        return true;
    return __real__Z7sendNetR7NetLinkRK9NetPacket(link, packet);
}
