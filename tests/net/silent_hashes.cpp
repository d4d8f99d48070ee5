// A fault for the network tests, linked into a test build of the headless player only:
// every packet sent goes through here (the linker's --wrap), and state hashes never leave,
// so the other side has nothing to compare its own with.

#include "net/transport.h"

// The linker's names for sendNet itself and for its stand-in here.
extern "C" bool __real__Z7sendNetR7NetLinkRK9NetPacket(NetLink& link, const NetPacket& packet);
extern "C" bool __wrap__Z7sendNetR7NetLinkRK9NetPacket(NetLink& link, const NetPacket& packet);

bool __wrap__Z7sendNetR7NetLinkRK9NetPacket(NetLink& link, const NetPacket& packet)
{
    if (packet.kind == PacketKind::stateHash) return true;
    return __real__Z7sendNetR7NetLinkRK9NetPacket(link, packet);
}
