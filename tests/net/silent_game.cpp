// A fault for the network tests, linked into a test build of the headless player only:
// every packet the game sends, and every alive message, goes through here (the linker's
// --wrap), and from one point on none
// leaves, while the program goes on servicing its link, so that its network layer still
// acknowledges and pings as a live one does. The point is the environment's
// SILENT_FROM_FRAME: keys for that frame of a match, or with none given, anything after
// the handshake's hello (a guest that joins and then says nothing).

#include <cstdlib>

#include "net/transport.h"

// The linker's names for sendNet itself and for its stand-in here.
extern "C" bool __real__Z7sendNetR7NetLinkRK9NetPacket(NetLink& link, const NetPacket& packet);
extern "C" bool __wrap__Z7sendNetR7NetLinkRK9NetPacket(NetLink& link, const NetPacket& packet);

extern "C" void __real__Z14sendAliveIfDueR7NetLink(NetLink& link);
extern "C" void __wrap__Z14sendAliveIfDueR7NetLink(NetLink& link);

namespace {

// Whether this side has fallen silent; set once, never cleared.
bool silent = false;

// True when no frame is given: silent from the first thing after the hello.
bool silentAfterHello()
{
    const char* from = std::getenv("SILENT_FROM_FRAME");
    return from == nullptr || *from == '\0';
}

} // namespace

void __wrap__Z14sendAliveIfDueR7NetLink(NetLink& link)
{
    // The hello always goes first, so an alive message comes after it.
    if (silentAfterHello()) silent = true;
    if (!silent) __real__Z14sendAliveIfDueR7NetLink(link);
}

bool __wrap__Z7sendNetR7NetLinkRK9NetPacket(NetLink& link, const NetPacket& packet)
{
    if (silentAfterHello()) {
        if (packet.kind != PacketKind::hello) silent = true;
    } else if (packet.kind == PacketKind::inputs &&
               packet.inputs.firstFrame + packet.inputs.count > std::strtoul(std::getenv("SILENT_FROM_FRAME"), nullptr, 10)) {
        silent = true;
    }
    return silent || __real__Z7sendNetR7NetLinkRK9NetPacket(link, packet);
}
