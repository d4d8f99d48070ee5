// The link for builds without a network library (the browser): hosting and joining are
// refused with a message, and everything else finds no link.

#include "net/transport.h"

namespace {

// Stands in for a network link with functions that do no input or output and keep no state of
// their own. Starting or closing resets the caller's NetLink to its empty value, starting also
// returns this message, and the remaining calls answer with false, zero or an empty record.
constexpr const char* unavailable = "play across machines is not available in this build";

} // namespace

std::string parseJoinAddress(std::string_view text, JoinAddress& address)
{
    // The text is not parsed: a port written in it stays part of the name. The refusal comes from
    // checkJoinAddress and startNetJoin.
    address.name = std::string(text);
    address.port = netDefaultPort;
    return "";
}

std::string startNetHost(NetLink& link, const char*, uint16_t)
{
    link = NetLink{};
    return unavailable;
}

std::string checkJoinAddress(const JoinAddress&) { return unavailable; }

std::string startNetJoin(NetLink& link, const JoinAddress&)
{
    link = NetLink{};
    return unavailable;
}

// Returns at once whatever the second argument, so a loop around it gets no pause here.
NetEvent serviceNet(NetLink&, uint32_t)
{
    NetEvent none{};
    none.kind = NetEventKind::none;
    return none;
}

bool sendNet(NetLink&, const NetPacket&) { return false; }
void flushNet(NetLink&) {}
void noteHeard(NetLink&) {}
void sendAliveIfDue(NetLink&) {}
void dropPeer(NetLink&) {}
void closeNet(NetLink& link) { link = NetLink{}; }
void startKeepalive(NetLink&) {}
bool stopKeepalive(NetLink&) { return false; }
uint64_t netBytesSent(const NetLink&) { return 0; }
uint64_t netBytesReceived(const NetLink&) { return 0; }
uint64_t netWireBytesSent(const NetLink&) { return 0; }
uint64_t netWireBytesReceived(const NetLink&) { return 0; }
uint16_t netLocalPort(const NetLink&) { return 0; }
uint32_t netRoundTripMillis(const NetLink&) { return 0; }
NetAllocations netAllocations() { return NetAllocations{}; }
