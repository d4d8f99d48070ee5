#pragma once
// The link between two machines over ENet: a host waiting for one guest, or a guest
// joining a host. Packets are decoded here and only well-formed, expected ones come out;
// the rest are dropped and counted. Handshake, settings and hashes travel on a reliable
// channel, keys on an unsequenced one.

#include <cstdint>
#include <string>
#include <string_view>

#include "net/packet.h"

struct _ENetHost;
struct _ENetPeer;
struct NetKeepalive;

// Milliseconds without word from the other side's game after which it counts as lost: a
// session message, or keys the session counted as new (noteHeard). ENet's own traffic
// (acknowledgements, pings) does not count, as it goes on while a game is stuck.
constexpr uint32_t netSilenceLimitMillis = 5000;
// A game on a screen that sends no new keys sends an alive message this often.
constexpr uint32_t netAliveIntervalMillis = 1000;

// Which side of the link this machine is.
enum class NetRole : uint8_t {
    none,  // no link
    host,  // waits for a guest
    guest, // joined a host
};

// What the link dropped and moved.
struct NetCounters {
    uint32_t packetsReceived;  // packets delivered to the game
    uint32_t oversized;        // dropped: longer than netMaxPacketBytes
    uint32_t malformed;        // dropped: refused by the decoder
    uint32_t unexpected;       // dropped: on the wrong channel, or from a peer not playing
    uint32_t guestsRefused;    // further guests turned away while one is connected
};

// One end of the link.
struct NetLink {
    NetRole role;          // host, guest or none
    _ENetHost* host;       // the ENet host, or null
    _ENetPeer* peer;       // the other side while connected (or connecting, as guest), or null
    bool connected;        // the other side is there
    uint32_t lastHeard;    // ENet time (ms) the other side's game was last heard from
    uint32_t lastAliveSent; // ENet time (ms) this side last sent an alive message
    NetCounters counters;  // drops and deliveries
    NetKeepalive* keepalive; // the service thread while the game is away (in the menu), or null
};

// What one service of the link brought.
enum class NetEventKind : uint8_t {
    none,      // nothing within the wait
    connected, // the other side is there (host: a guest arrived; guest: the host answered)
    packet,    // a well-formed packet from the other side
    lost,      // the other side left, went silent for netSilenceLimitMillis, or never answered
};

// One service's outcome.
struct NetEvent {
    NetEventKind kind; // what happened
    bool left;         // when kind is lost: the other side said it was leaving (closeNet)
    NetPacket packet;  // when kind is packet
};

// A join address split into its name and port.
struct JoinAddress {
    std::string name; // host name or address, without brackets
    uint16_t port;    // the port, netDefaultPort when none was given
};

// Reads "HOST", "HOST:PORT", "[ADDRESS]" or "[ADDRESS]:PORT"; returns "" or a one-line message.
std::string parseJoinAddress(std::string_view text, JoinAddress& address);
// Checks that a join address can be used (not IPv6, the name found); "" or a one-line message.
std::string checkJoinAddress(const JoinAddress& address);
// Opens a host on a port (bindName: an address to listen on, nullptr for every one).
// Returns "" or a one-line message.
std::string startNetHost(NetLink& link, const char* bindName, uint16_t port);
// Starts joining a host by name or IPv4 address; the connected or lost event follows from
// serviceNet. Returns "" or a one-line message (name not found, an IPv6 address).
std::string startNetJoin(NetLink& link, const JoinAddress& address);
// Waits up to waitMillis (asleep) for one event and returns it; 0 does not wait.
NetEvent serviceNet(NetLink& link, uint32_t waitMillis);
// Sends a packet to the other side; false when not connected or the packet does not encode.
bool sendNet(NetLink& link, const NetPacket& packet);
// Counts the other side as heard from now (the session got keys of a new frame from it).
void noteHeard(NetLink& link);
// Sends an alive message (and flushes it) when none went out for netAliveIntervalMillis;
// called by every wait of a game that sends no new keys meanwhile.
void sendAliveIfDue(NetLink& link);
// Hands queued packets to the socket at once.
void flushNet(NetLink& link);
// Disconnects the other side (host: back to waiting for a guest), telling it when connected.
void dropPeer(NetLink& link);
// Disconnects cleanly, telling the other side that this one leaves (waiting briefly for its
// answer), and closes the host.
void closeNet(NetLink& link);
// Services the link from a thread of its own while the game cannot (its menu runs): the
// other side stays answered and is sent alive messages, further guests are refused, and
// packets that arrive are dropped but still count as heard. Nothing else may touch the
// link until stopKeepalive.
void startKeepalive(NetLink& link);
// Ends the service thread; returns true when the other side was lost meanwhile.
bool stopKeepalive(NetLink& link);
// Bytes this end has sent and received over the link, ENet headers included.
uint64_t netBytesSent(const NetLink& link);
// Bytes received, see netBytesSent.
uint64_t netBytesReceived(const NetLink& link);
// Bytes of the IPv4 and UDP headers each datagram carries besides what ENet counts.
constexpr uint64_t netDatagramHeaderBytes = 28;
// Bytes this end has put on the wire: what netBytesSent counts and the headers of every datagram.
uint64_t netWireBytesSent(const NetLink& link);
// Bytes taken off the wire, see netWireBytesSent.
uint64_t netWireBytesReceived(const NetLink& link);
// The port this end's socket is bound to (a host opened on port 0 gets one from the system).
uint16_t netLocalPort(const NetLink& link);
// The network library's allocations since the start: from its fixed pool, and from the
// heap (a running match should add none of these).
struct NetAllocations {
    uint64_t pooled; // blocks taken from the pool
    uint64_t heap;   // allocations that went to the heap
};
// The allocations so far.
NetAllocations netAllocations();
// Round-trip time to the other side in milliseconds, as ENet measures it; 0 when none.
uint32_t netRoundTripMillis(const NetLink& link);
