// The ENet link.

#include "net/transport.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <enet/enet.h>

namespace {

// Channel 0 carries the reliable packets, channel 1 the keys.
constexpr enet_uint8 reliableChannel = 0;
constexpr enet_uint8 inputsChannel = 1;
constexpr size_t channelCount = 2;
// A host keeps a second peer only to tell a further guest it is refused.
constexpr size_t hostPeerCount = 2;
// Bytes of packets a peer may have waiting for delivery: far more than the keys and the
// reliable packets of many frames, far less than the library's default.
constexpr size_t hostWaitingBytes = 64 * netMaxPacketBytes;
// How long a clean disconnect waits at most for the other side's answer: long enough for
// the library to send the disconnect again a few times over a lossy, slow path, so that
// the other side learns that this one left rather than finding it silent.
constexpr uint32_t disconnectWaitMillis = 1500;
// The disconnect's data word when a side leaves on purpose (a drop or a time-out carries 0).
constexpr enet_uint32 leavingWord = 1;

// ENet's small allocations (packets, commands, acknowledgements) come from a fixed pool
// of blocks, so that a running match takes nothing from the heap; larger ones (a host and
// its peers, made once) and any beyond the pool go to the heap and are counted.
constexpr size_t poolBlockBytes = 256;
constexpr size_t poolBlockCount = 4096;
// 4096 blocks of 256 bytes, 1 MiB in all. The array is aligned for any ordinary type, and the
// block size being a multiple of that alignment keeps each block aligned as well.
alignas(std::max_align_t) unsigned char pool[poolBlockCount][poolBlockBytes];
// A stack of free blocks: entries below poolFreeCount are free, and poolLock guards both.
void* poolFreeBlocks[poolBlockCount];
size_t poolFreeCount = 0;
std::mutex poolLock;
std::atomic<uint64_t> heapAllocations{0};
std::atomic<uint64_t> pooledAllocations{0};

void* ENET_CALLBACK poolMalloc(size_t size)
{
    {
        // The inner scope releases the lock before the heap is called, so a slow malloc does not
        // hold up other users of the pool.
        std::lock_guard<std::mutex> hold(poolLock);
        if (size <= poolBlockBytes && poolFreeCount > 0) {
            ++pooledAllocations;
            return poolFreeBlocks[--poolFreeCount];
        }
    }
    ++heapAllocations;
    return std::malloc(size);
}

// The address alone tells where memory came from, so no header is needed in front of a block. Null
// lies outside the pool and goes to std::free, which ignores it.
void ENET_CALLBACK poolFree(void* memory)
{
    unsigned char* p = static_cast<unsigned char*>(memory);
    if (p >= &pool[0][0] && p < &pool[0][0] + sizeof pool) {
        std::lock_guard<std::mutex> hold(poolLock);
        poolFreeBlocks[poolFreeCount++] = p;
        return;
    }
    std::free(memory);
}

// ENet calls this when poolMalloc returns null, which happens only when the heap fails. An empty
// pool alone does not lead here, since poolMalloc then turns to the heap.
void ENET_CALLBACK poolExhausted()
{
    std::abort();
}

bool ensureEnet()
{
    static bool ready = false;
    if (!ready) {
        // Filled in reverse so that pool[0] ends up on top of the stack and is handed out first.
        // This must be done before ENet is given the callbacks.
        for (size_t i = 0; i < poolBlockCount; ++i) poolFreeBlocks[i] = pool[poolBlockCount - 1 - i];
        poolFreeCount = poolBlockCount;
        ENetCallbacks callbacks{poolMalloc, poolFree, poolExhausted};
        if (enet_initialize_with_callbacks(ENET_VERSION, &callbacks) != 0) return false;
        // Registered only after a successful start, and once, because ready then skips the block.
        // A failed start leaves ready false, so the next call tries again.
        std::atexit(enet_deinitialize);
        ready = true;
    }
    return true;
}

// Sets a new host's limits to what the game's packets need, so that a packet longer than
// any the game sends is refused as it arrives, before the library assembles it: ENet's
// defaults would take packets of up to 32 MB and hold as much waiting per peer.
void limitHost(ENetHost* host)
{
    host->maximumPacketSize = netMaxPacketBytes;
    host->maximumWaitingData = hostWaitingBytes;
}

void limitSilence(ENetPeer* peer)
{
    // The 0 selects ENet's default retry limit. With minimum and maximum equal, an unanswered
    // reliable packet ends the connection after that one span, however many resends were made.
    enet_peer_timeout(peer, 0, netSilenceLimitMillis, netSilenceLimitMillis);
}

bool isInputs(const uint8_t* data, size_t size)
{
    return size > 0 && data[0] == static_cast<uint8_t>(PacketKind::inputs);
}

// Turns one ENet event into the link's event; kind none when it was dropped or internal.
NetEvent handleEvent(NetLink& link, ENetEvent& ev)
{
    NetEvent out{};
    out.kind = NetEventKind::none;
    switch (ev.type) {
    case ENET_EVENT_TYPE_CONNECT:
        if (link.role == NetRole::host && link.peer == nullptr) {
            link.peer = ev.peer;
            link.connected = true;
            link.lastHeard = enet_time_get();
            limitSilence(ev.peer);
            out.kind = NetEventKind::connected;
        } else if (link.role == NetRole::guest && ev.peer == link.peer) {
            link.connected = true;
            link.lastHeard = enet_time_get();
            out.kind = NetEventKind::connected;
        } else {
            NetPacket refuse{};
            refuse.kind = PacketKind::refuse;
            refuse.refuse.reason = RefuseReason::busy;
            uint8_t bytes[netMaxPacketBytes];
            size_t n = encodePacket(refuse, bytes, sizeof bytes);
            ENetPacket* p = enet_packet_create(bytes, n, ENET_PACKET_FLAG_RELIABLE);
            if (p != nullptr && enet_peer_send(ev.peer, reliableChannel, p) != 0) enet_packet_destroy(p);
            enet_peer_disconnect_later(ev.peer, 0);
            ++link.counters.guestsRefused;
        }
        break;
    case ENET_EVENT_TYPE_RECEIVE: {
        const uint8_t* data = ev.packet->data;
        size_t size = ev.packet->dataLength;
        if (ev.peer != link.peer || !link.connected) {
            ++link.counters.unexpected;
        } else if (size > netMaxPacketBytes) {
            ++link.counters.oversized;
        } else if (decodePacket(data, size, out.packet) != DecodeResult::ok) {
            ++link.counters.malformed;
        } else if ((ev.channelID == inputsChannel) != isInputs(data, size)) {
            ++link.counters.unexpected;
        } else {
            // Keys count as heard only when the session finds a new frame in them (noteHeard):
            // a side that repeats old ones while its game is stuck stays silent.
            if (!isInputs(data, size)) link.lastHeard = enet_time_get();
            ++link.counters.packetsReceived;
            out.kind = NetEventKind::packet;
        }
        enet_packet_destroy(ev.packet);
        break;
    }
    case ENET_EVENT_TYPE_DISCONNECT:
        if (ev.peer == link.peer) {
            link.peer = nullptr;
            link.connected = false;
            out.kind = NetEventKind::lost;
            out.left = ev.data == leavingWord;
        }
        break;
    default:
        break;
    }
    return out;
}

} // namespace

// The thread that services a link while the game is elsewhere.
struct NetKeepalive {
    std::atomic<bool> stop{false}; // asks the thread to end
    // Needs no atomic: the thread writes it, and stopKeepalive reads it only after the join.
    bool lost = false;             // the other side was lost
    std::thread thread;            // the servicing thread
};

// Takes name, name:port, [address] or [address]:port, so "[::1]:5000" gives "::1" and 5000. An
// empty string means success. After an error address may be partly filled.
std::string parseJoinAddress(std::string_view text, JoinAddress& address)
{
    address.name.clear();
    address.port = netDefaultPort;
    std::string_view rest;
    if (!text.empty() && text.front() == '[') {
        size_t close = text.find(']');
        if (close == std::string_view::npos) return "an address in [ ] lacks its ]";
        address.name = std::string(text.substr(1, close - 1));
        rest = text.substr(close + 1);
        if (!rest.empty() && rest.front() != ':') return "text after the ] of an address";
    } else {
        size_t colon = text.find(':');
        if (colon != std::string_view::npos && text.find(':', colon + 1) != std::string_view::npos) {
            // More than one colon: a bare IPv6 address, no port.
            address.name = std::string(text);
        } else {
            // Without a colon the position is npos, and substr then takes the whole text.
            address.name = std::string(text.substr(0, colon));
            if (colon != std::string_view::npos) rest = text.substr(colon);
        }
    }
    if (address.name.empty()) return "no host name";
    if (address.name.size() > 253) return "host name longer than 253 characters";
    if (!rest.empty()) {
        // Here rest starts with its colon in both forms, so one character is skipped. "host:"
        // leaves no digits and is refused.
        std::string_view digits = rest.substr(1);
        // Five digits at most keep the sum at 99999 or less, so it cannot overflow before the
        // range test.
        if (digits.empty() || digits.size() > 5) return "port must be 1 to 65535";
        uint32_t port = 0;
        for (char c : digits) {
            if (c < '0' || c > '9') return "port must be 1 to 65535";
            port = port * 10 + static_cast<uint32_t>(c - '0');
        }
        if (port < 1 || port > 65535) return "port must be 1 to 65535";
        address.port = static_cast<uint16_t>(port);
    }
    return "";
}

std::string startNetHost(NetLink& link, const char* bindName, uint16_t port)
{
    link = NetLink{};
    if (!ensureEnet()) return "network could not start";
    ENetAddress address{};
    address.host = ENET_HOST_ANY;
    address.port = port;
    if (bindName != nullptr && enet_address_set_host(&address, bindName) != 0)
        return std::string("cannot listen on ") + bindName;
    link.host = enet_host_create(&address, hostPeerCount, channelCount, 0, 0);
    if (link.host == nullptr) return "cannot listen on port " + std::to_string(port) + " (in use?)";
    limitHost(link.host);
    link.role = NetRole::host;
    return "";
}

std::string checkJoinAddress(const JoinAddress& join)
{
    if (join.name.find(':') != std::string::npos)
        return "IPv6 address " + join.name + ": this build's network library speaks IPv4 only";
    if (!ensureEnet()) return "network could not start";
    ENetAddress address{};
    if (enet_address_set_host(&address, join.name.c_str()) != 0) return "host " + join.name + " not found";
    return "";
}

std::string startNetJoin(NetLink& link, const JoinAddress& join)
{
    link = NetLink{};
    const std::string unusable = checkJoinAddress(join);
    if (!unusable.empty()) return unusable;
    ENetAddress address{};
    if (enet_address_set_host(&address, join.name.c_str()) != 0) return "host " + join.name + " not found";
    address.port = join.port;
    link.host = enet_host_create(nullptr, 1, channelCount, 0, 0);
    if (link.host == nullptr) return "network could not start";
    limitHost(link.host);
    link.peer = enet_host_connect(link.host, &address, channelCount, 0);
    if (link.peer == nullptr) {
        enet_host_destroy(link.host);
        link.host = nullptr;
        return "cannot connect to " + join.name;
    }
    limitSilence(link.peer);
    link.role = NetRole::guest;
    return "";
}

NetEvent serviceNet(NetLink& link, uint32_t waitMillis)
{
    NetEvent none{};
    none.kind = NetEventKind::none;
    if (link.host == nullptr) return none;
    enet_uint32 start = enet_time_get();
    for (;;) {
        if (link.connected && enet_time_get() - link.lastHeard > netSilenceLimitMillis) {
            enet_peer_reset(link.peer);
            link.peer = nullptr;
            link.connected = false;
            NetEvent lost{};
            lost.kind = NetEventKind::lost;
            return lost;
        }
        enet_uint32 spent = enet_time_get() - start;
        enet_uint32 wait = spent >= waitMillis ? 0 : waitMillis - spent;
        ENetEvent ev;
        int r = enet_host_service(link.host, &ev, wait);
        if (r <= 0) return none;
        NetEvent out = handleEvent(link, ev);
        if (out.kind != NetEventKind::none) return out;
        if (wait == 0) return none;
    }
}

bool sendNet(NetLink& link, const NetPacket& packet)
{
    if (link.peer == nullptr || !link.connected) return false;
    uint8_t bytes[netMaxPacketBytes];
    size_t n = encodePacket(packet, bytes, sizeof bytes);
    if (n == 0) return false;
    bool keys = packet.kind == PacketKind::inputs;
    // Keys may be lost or arrive in any order, and firstFrame tells where each run belongs. The
    // other kinds are resent until acknowledged. ENet copies the bytes, so the local buffer may
    // go. The packet is only queued and leaves with flushNet or serviceNet.
    ENetPacket* p = enet_packet_create(bytes, n, keys ? ENET_PACKET_FLAG_UNSEQUENCED : ENET_PACKET_FLAG_RELIABLE);
    if (p == nullptr) return false;
    if (enet_peer_send(link.peer, keys ? inputsChannel : reliableChannel, p) != 0) {
        enet_packet_destroy(p);
        return false;
    }
    return true;
}

void noteHeard(NetLink& link)
{
    link.lastHeard = enet_time_get();
}

void sendAliveIfDue(NetLink& link)
{
    if (!link.connected || enet_time_get() - link.lastAliveSent < netAliveIntervalMillis) return;
    NetPacket alive{};
    alive.kind = PacketKind::alive;
    if (sendNet(link, alive)) flushNet(link);
    link.lastAliveSent = enet_time_get();
}

void flushNet(NetLink& link)
{
    if (link.host != nullptr) enet_host_flush(link.host);
}

// Tells a connected peer and forgets it without waiting for an answer. The host stays open, so a
// hosting link can take another guest. ENet discards packets still queued at a disconnect, so a
// last message must be flushed before this call.
void dropPeer(NetLink& link)
{
    if (link.peer == nullptr) return;
    if (link.connected) {
        enet_peer_disconnect(link.peer, 0);
        enet_host_flush(link.host);
    }
    enet_peer_reset(link.peer);
    link.peer = nullptr;
    link.connected = false;
}

void closeNet(NetLink& link)
{
    stopKeepalive(link);
    if (link.host == nullptr) return;
    if (link.peer != nullptr && link.connected) {
        enet_peer_disconnect(link.peer, leavingWord);
        enet_uint32 start = enet_time_get();
        ENetEvent ev;
        for (enet_uint32 spent = 0; spent < disconnectWaitMillis; spent = enet_time_get() - start) {
            int r = enet_host_service(link.host, &ev, disconnectWaitMillis - spent);
            if (r <= 0) break;
            if (ev.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(ev.packet);
            if (ev.type == ENET_EVENT_TYPE_DISCONNECT && ev.peer == link.peer) break;
        }
    }
    enet_host_destroy(link.host);
    link = NetLink{};
}

uint64_t netBytesSent(const NetLink& link)
{
    // ENet's own total for the host, its protocol overhead included. It is 32 bits wide and wraps
    // at 4 GiB.
    return link.host == nullptr ? 0 : link.host->totalSentData;
}

uint64_t netBytesReceived(const NetLink& link)
{
    return link.host == nullptr ? 0 : link.host->totalReceivedData;
}

uint64_t netWireBytesSent(const NetLink& link)
{
    return link.host == nullptr ? 0 : link.host->totalSentData + netDatagramHeaderBytes * link.host->totalSentPackets;
}

uint64_t netWireBytesReceived(const NetLink& link)
{
    return link.host == nullptr
               ? 0
               : link.host->totalReceivedData + netDatagramHeaderBytes * link.host->totalReceivedPackets;
}

uint32_t netRoundTripMillis(const NetLink& link)
{
    return link.peer == nullptr ? 0 : link.peer->roundTripTime;
}

uint16_t netLocalPort(const NetLink& link)
{
    return link.host == nullptr ? 0 : link.host->address.port;
}

void startKeepalive(NetLink& link)
{
    if (link.keepalive != nullptr || link.host == nullptr) return;
    NetKeepalive* k = new NetKeepalive;
    link.keepalive = k;
    k->thread = std::thread([&link, k] {
        // Slices short enough that stopping never waits long.
        constexpr uint32_t sliceMillis = 10;
        while (!k->stop.load()) {
            sendAliveIfDue(link);
            NetEvent ev = serviceNet(link, sliceMillis);
            if (ev.kind == NetEventKind::lost) k->lost = true;
            if (ev.kind == NetEventKind::packet && ev.packet.kind != PacketKind::alive) ++link.counters.unexpected;
        }
    });
}

bool stopKeepalive(NetLink& link)
{
    NetKeepalive* k = link.keepalive;
    if (k == nullptr) return false;
    k->stop.store(true);
    // The join must come before lost is read and k is deleted, as the thread uses both. It waits
    // for about one slice at most.
    k->thread.join();
    bool lost = k->lost;
    delete k;
    link.keepalive = nullptr;
    return lost;
}

NetAllocations netAllocations()
{
    // Running totals for the whole program, across its links; freeing memory does not lower them.
    return NetAllocations{pooledAllocations.load(), heapAllocations.load()};
}
