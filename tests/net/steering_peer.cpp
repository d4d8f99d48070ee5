// A hostile peer for the network tests, linked into a test build of the headless player
// only: every packet sent goes through here (the linker's --wrap), and every keys packet
// of a match carries, for each of its frames, the punch of the robot the other side plays.
// A side that takes such keys in lets this side steer the other player's robot.

#include "net/transport.h"
#include "netopts/net_options.h"
#include "shell/netplay.h"

// The linker's names for sendNet itself and for its stand-in here.
extern "C" bool __real__Z7sendNetR7NetLinkRK9NetPacket(NetLink& link, const NetPacket& packet);
extern "C" bool __wrap__Z7sendNetR7NetLinkRK9NetPacket(NetLink& link, const NetPacket& packet);

bool __wrap__Z7sendNetR7NetLinkRK9NetPacket(NetLink& link, const NetPacket& packet)
{
    if (packet.kind != PacketKind::inputs) return __real__Z7sendNetR7NetLinkRK9NetPacket(link, packet);
    // The host plays robot 1, so its victim is robot 2, and the other way round.
    const uint8_t otherPunch = netPlayOptions.role == NetRole::host ? '7' : 'e';
    NetPacket steering = packet;
    for (uint32_t i = 0; i < steering.inputs.count; ++i) steering.inputs.inputs[i] = SideInput{1, otherPunch};
    return __real__Z7sendNetR7NetLinkRK9NetPacket(link, steering);
}
