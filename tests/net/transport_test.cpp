// The ENet link on loopback: connecting, packets on their channels, refusals, drops and
// the loss of the other side. Every wait is bounded.

#include <gtest/gtest.h>

#include <chrono>
#include <enet/enet.h>
#include <functional>

#include "net/transport.h"

namespace {

using Clock = std::chrono::steady_clock;

// Services every link in turn until done says so or the time runs out; true when done.
bool pumpUntil(std::initializer_list<NetLink*> links, const std::function<bool(NetLink&, const NetEvent&)>& done,
               int millis = 2000)
{
    // Both ends of a connection live in this one thread, so a link left out of the list makes no
    // progress while the others wait for it. The time is checked only between rounds, so a wait
    // can overrun by one pass over the links.
    auto end = Clock::now() + std::chrono::milliseconds(millis);
    while (Clock::now() < end) {
        for (NetLink* l : links) {
            NetEvent ev = serviceNet(*l, 5);
            // The callback also gets the events of kind none, so it has to test the kind before it
            // reads a packet. Returning here leaves the later links unserviced for this round.
            if (done(*l, ev)) return true;
        }
    }
    return false;
}

NetPacket refusePacket()
{
    NetPacket p{};
    p.kind = PacketKind::refuse;
    p.refuse.reason = RefuseReason::mismatch;
    return p;
}

struct Pair {
    NetLink host{};
    NetLink guest{};
    // Port 0 lets the system pick a free port, which netLocalPort then reads for the guest. The
    // checks here are EXPECT because googletest's fatal ones cannot be used in a constructor; a
    // test that needs the connection has to check it itself.
    Pair()
    {
        EXPECT_EQ(startNetHost(host, "127.0.0.1", 0), "");
        JoinAddress a{"127.0.0.1", netLocalPort(host)};
        EXPECT_EQ(startNetJoin(guest, a), "");
        int connected = 0;
        pumpUntil({&host, &guest}, [&](NetLink&, const NetEvent& ev) {
            // Each end reports its own connection, so the pair is ready at two events, not one.
            connected += ev.kind == NetEventKind::connected;
            return connected == 2;
        });
        EXPECT_EQ(connected, 2);
    }
    ~Pair()
    {
        closeNet(guest);
        closeNet(host);
    }
};

TEST(Transport, PacketsArriveDecodedBothWays)
{
    Pair p;
    ASSERT_TRUE(p.host.connected && p.guest.connected);
    NetPacket keys{};
    keys.kind = PacketKind::inputs;
    keys.inputs.match = 1;
    keys.inputs.firstFrame = 3;
    keys.inputs.count = 2;
    // Entry 1 belongs to frame 4 (first frame 3 plus 1). Entry 0 stays without a key, so the check
    // on the other side also shows that the key kept its place.
    keys.inputs.inputs[1] = {1, 'e'};
    ASSERT_TRUE(sendNet(p.host, keys));
    ASSERT_TRUE(sendNet(p.guest, refusePacket()));
    bool gotKeys = false, gotRefuse = false;
    pumpUntil({&p.host, &p.guest}, [&](NetLink& l, const NetEvent& ev) {
        if (ev.kind == NetEventKind::packet && &l == &p.guest && ev.packet.kind == PacketKind::inputs)
            gotKeys = ev.packet.inputs.firstFrame == 3 && ev.packet.inputs.inputs[1].key == 'e';
        if (ev.kind == NetEventKind::packet && &l == &p.host && ev.packet.kind == PacketKind::refuse)
            gotRefuse = true;
        // Waits for both directions; if one never arrives, the wait runs out and the checks below
        // tell which.
        return gotKeys && gotRefuse;
    });
    EXPECT_TRUE(gotKeys);
    EXPECT_TRUE(gotRefuse);
    EXPECT_GT(netBytesSent(p.host), 0u);
    EXPECT_GT(netBytesReceived(p.guest), 0u);
}

// Keys and hashes going both ways for a while take nothing from the heap: the network
// library's packets and commands come from its fixed pool.
TEST(Transport, ARunningExchangeTakesNothingFromTheHeap)
{
    Pair p;
    NetPacket keys{};
    keys.kind = PacketKind::inputs;
    keys.inputs.match = 1;
    keys.inputs.count = 16;
    NetPacket hash{};
    hash.kind = PacketKind::stateHash;
    hash.stateHash = {1, 35, 7};
    // A first round settles whatever the link makes once.
    auto exchange = [&](int rounds) {
        int received = 0;
        for (int i = 0; i < rounds; ++i) {
            for (NetLink* l : {&p.host, &p.guest}) {
                // A fatal check returns from the lambda only, which is why the lambda returns
                // nothing and counts its packets inside.
                ASSERT_TRUE(sendNet(*l, keys));
                if (i % 35 == 0) {
                    ASSERT_TRUE(sendNet(*l, hash));
                }
                flushNet(*l);
            }
            for (NetLink* l : {&p.host, &p.guest}) {
                // The first call may wait a little for traffic; the calls with 0 then empty what
                // is queued, so packets do not pile up from round to round.
                for (NetEvent ev = serviceNet(*l, 1); ev.kind != NetEventKind::none; ev = serviceNet(*l, 0))
                    received += ev.kind == NetEventKind::packet;
            }
        }
        // Up to two keys packets arrive in a round, one at each end, so this asks for roughly half
        // of them and proves that traffic flowed without demanding that each one arrives.
        EXPECT_GT(received, rounds);
    };
    exchange(20);
    const NetAllocations before = netAllocations();
    exchange(300);
    const NetAllocations after = netAllocations();
    // 300 rounds send 600 keys packets, and the 9 rounds from 0 to 280 that divide by 35 add 18
    // hashes. The pool's count has to grow by more than the 600, or the unchanged heap count below
    // would prove nothing.
    EXPECT_GT(after.pooled, before.pooled + 600); // the library allocates, through the pool
    EXPECT_EQ(after.heap, before.heap);
}

TEST(Transport, BadBytesAndWrongChannelsAreDroppedAndCounted)
{
    Pair p;
    auto sendRaw = [&](const std::vector<uint8_t>& bytes, enet_uint8 channel) {
        ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
        ASSERT_EQ(enet_peer_send(p.guest.peer, channel, packet), 0);
    };
    sendRaw({0x99, 1, 2}, 0);                                    // unknown kind
    sendRaw({static_cast<uint8_t>(PacketKind::refuse), 1}, 1);  // a reliable kind on the keys channel
    ASSERT_TRUE(sendNet(p.guest, refusePacket()));               // and one good packet after them
    int delivered = 0;
    pumpUntil({&p.host, &p.guest}, [&](NetLink& l, const NetEvent& ev) {
        delivered += &l == &p.host && ev.kind == NetEventKind::packet;
        return delivered == 1;
    });
    EXPECT_EQ(delivered, 1);
    EXPECT_EQ(p.host.counters.malformed, 1u);
    EXPECT_EQ(p.host.counters.unexpected, 1u);
    EXPECT_TRUE(p.host.connected);
}

TEST(Transport, APacketLongerThanAnyOfTheGameIsRefusedBeforeItIsAssembled)
{
    // One byte too long, and 200 KB in fragments, from a peer whose library would send
    // anything: the host's library refuses them as they come, so they are never handed
    // to the link, and no buffer for them is taken from the heap.
    for (size_t size : {netMaxPacketBytes + 1, size_t{200000}}) {
        Pair p;
        p.guest.host->maximumPacketSize = 1 << 20;
        std::vector<uint8_t> huge(size, static_cast<uint8_t>(PacketKind::refuse));
        ENetPacket* packet = enet_packet_create(huge.data(), huge.size(), ENET_PACKET_FLAG_RELIABLE);
        const NetAllocations before = netAllocations();
        ASSERT_EQ(enet_peer_send(p.guest.peer, 0, packet), 0);
        int delivered = 0;
        const bool lost = pumpUntil({&p.host, &p.guest}, [&](NetLink& l, const NetEvent& ev) {
            delivered += &l == &p.host && ev.kind == NetEventKind::packet;
            return &l == &p.host && ev.kind == NetEventKind::lost;
        }, 1000);
        EXPECT_FALSE(lost) << size;
        EXPECT_EQ(delivered, 0) << size;
        EXPECT_EQ(p.host.counters.oversized, 0u) << size;
        EXPECT_EQ(netAllocations().heap, before.heap) << size;
        EXPECT_TRUE(p.host.connected) << size;
    }
}

TEST(Transport, ASecondGuestIsRefusedAndTheFirstStays)
{
    Pair p;
    NetLink second{};
    ASSERT_EQ(startNetJoin(second, JoinAddress{"127.0.0.1", netLocalPort(p.host)}), "");
    bool refused = false, lost = false;
    // The first guest is serviced too, so that its connection stays alive while the host turns the
    // second one away.
    pumpUntil({&p.host, &p.guest, &second}, [&](NetLink& l, const NetEvent& ev) {
        if (&l == &second && ev.kind == NetEventKind::packet && ev.packet.kind == PacketKind::refuse)
            refused = ev.packet.refuse.reason == RefuseReason::busy;
        if (&l == &second && ev.kind == NetEventKind::lost) lost = true;
        // The second guest must get both the reason and the end of its link; a bare disconnect
        // would not tell it that the host is busy.
        return refused && lost;
    });
    EXPECT_TRUE(refused);
    EXPECT_TRUE(lost);
    EXPECT_EQ(p.host.counters.guestsRefused, 1u);
    EXPECT_TRUE(p.host.connected);
    EXPECT_TRUE(sendNet(p.host, refusePacket()));
    // Pair's destructor closes only its own two links.
    closeNet(second);
}

TEST(Transport, ACleanLeaveIsSeenAtOnceAndTheHostTakesANewGuest)
{
    Pair p;
    closeNet(p.guest);
    // The limit of 1000 ms has to stay below netSilenceLimitMillis, or a timeout could pass for a
    // leave that was announced. The host must also have seen the loss before the next join, since
    // it refuses a guest while it still has one.
    bool lost = pumpUntil({&p.host}, [](NetLink&, const NetEvent& ev) { return ev.kind == NetEventKind::lost; }, 1000);
    EXPECT_TRUE(lost);
    EXPECT_FALSE(p.host.connected);
    ASSERT_EQ(startNetJoin(p.guest, JoinAddress{"127.0.0.1", netLocalPort(p.host)}), "");
    int connected = 0;
    pumpUntil({&p.host, &p.guest}, [&](NetLink&, const NetEvent& ev) {
        connected += ev.kind == NetEventKind::connected;
        return connected == 2;
    });
    EXPECT_EQ(connected, 2);
}

TEST(Transport, ASilentPeerIsLostAfterTheSilenceLimit)
{
    Pair p;
    // The guest stops answering (as a killed program would); only the host is serviced.
    auto start = Clock::now();
    // The 8000 ms must stay above the silence limit plus the second of tolerance checked below, or
    // the wait would end before the loss is reported.
    bool lost = pumpUntil({&p.host}, [](NetLink&, const NetEvent& ev) { return ev.kind == NetEventKind::lost; }, 8000);
    auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    EXPECT_TRUE(lost);
    // The host last heard from the guest before the clock was started, so the measured time can be
    // somewhat shorter than the limit.
    EXPECT_GE(took, static_cast<long>(netSilenceLimitMillis) - 1000);
    EXPECT_LE(took, static_cast<long>(netSilenceLimitMillis) + 1000);
}

// Services both ends for up to millis, the host saying it is alive and the guest doing
// what guestTurn does each turn; the milliseconds until the host lost the guest, or -1.
long hostLosesGuestAfter(Pair& p, const std::function<void()>& guestTurn, int millis)
{
    auto start = Clock::now();
    while (Clock::now() - start < std::chrono::milliseconds(millis)) {
        sendAliveIfDue(p.host);
        guestTurn();
        serviceNet(p.guest, 5);
        if (serviceNet(p.host, 5).kind == NetEventKind::lost)
            return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    }
    return -1;
}

TEST(Transport, AGameThatSaysNothingNewIsLostThoughItsNetworkLayerAnswers)
{
    // The guest's network layer is serviced (it acknowledges and pings) and it repeats one
    // keys packet, as a game stuck in a loop would: nothing the game says is new.
    Pair p;
    NetPacket keys{};
    keys.kind = PacketKind::inputs;
    keys.inputs.match = 1;
    keys.inputs.count = 1;
    long took = hostLosesGuestAfter(p, [&] { sendNet(p.guest, keys); }, 8000);
    EXPECT_GE(took, static_cast<long>(netSilenceLimitMillis) - 1000);
    EXPECT_LE(took, static_cast<long>(netSilenceLimitMillis) + 1000);
}

TEST(Transport, AliveMessagesAndNewKeysKeepTheLink)
{
    Pair p;
    EXPECT_EQ(hostLosesGuestAfter(p, [&] { sendAliveIfDue(p.guest); }, 7000), -1);
    EXPECT_TRUE(p.host.connected);
    // Keys the session counts as new (noteHeard) keep it too.
    EXPECT_EQ(hostLosesGuestAfter(p, [&] { noteHeard(p.host); }, 7000), -1);
}

TEST(Transport, TheMenusServiceThreadKeepsTheLinkBothWays)
{
    // The host in its menu (its link serviced by the thread) and the guest at its waiting
    // line, longer than the silence limit: neither loses the other.
    Pair p;
    startKeepalive(p.host);
    bool guestLost = false;
    auto end = Clock::now() + std::chrono::milliseconds(netSilenceLimitMillis + 2000);
    while (Clock::now() < end) {
        sendAliveIfDue(p.guest);
        guestLost = guestLost || serviceNet(p.guest, 10).kind == NetEventKind::lost;
    }
    EXPECT_FALSE(stopKeepalive(p.host));
    EXPECT_FALSE(guestLost);
    EXPECT_EQ(p.host.counters.unexpected, 0u);
}

TEST(Transport, ASideThatLeavesIsToldFromOneThatIsDropped)
{
    {
        Pair p;
        closeNet(p.guest);
        bool left = false;
        EXPECT_TRUE(pumpUntil({&p.host}, [&](NetLink&, const NetEvent& ev) {
            left = ev.left;
            return ev.kind == NetEventKind::lost;
        }, 1000));
        EXPECT_TRUE(left);
    }
    {
        Pair p;
        dropPeer(p.host);
        bool left = true;
        EXPECT_TRUE(pumpUntil({&p.guest}, [&](NetLink&, const NetEvent& ev) {
            left = ev.left;
            return ev.kind == NetEventKind::lost;
        }, 1000));
        EXPECT_FALSE(left);
    }
}

TEST(Transport, JoinAddressesAreRead)
{
    struct Case {
        const char* text;
        const char* name;
        uint16_t port;
        bool good;
    };
    // A text with several colons and no brackets is all name, so "::1" gets the default port,
    // while brackets are what let an IPv6 address carry its own. 65536 is one more than a uint16_t
    // holds and would wrap to 0 if it were narrowed unchecked.
    const Case cases[] = {
        {"example.org", "example.org", netDefaultPort, true},
        {"10.0.0.2:5000", "10.0.0.2", 5000, true},
        {"[::1]:7", "::1", 7, true},
        {"[fe80::1]", "fe80::1", netDefaultPort, true},
        {"::1", "::1", netDefaultPort, true},
        {"", "", 0, false},
        {":5000", "", 0, false},
        {"host:", "", 0, false},
        {"host:0", "", 0, false},
        {"host:65536", "", 0, false},
        {"host:12a", "", 0, false},
        {"[::1", "", 0, false},
        {"[::1]x", "", 0, false},
    };
    for (const Case& c : cases) {
        JoinAddress a;
        std::string error = parseJoinAddress(c.text, a);
        EXPECT_EQ(error.empty(), c.good) << c.text << ": " << error;
        // The name and port in the refused rows are only fillers and are not compared.
        if (c.good) {
            EXPECT_EQ(a.name, c.name) << c.text;
            EXPECT_EQ(a.port, c.port) << c.text;
        }
    }
    // Reading an address and joining it are separate steps: "::1" passes the parser above, and the
    // error comes only from here.
    NetLink l{};
    EXPECT_NE(startNetJoin(l, JoinAddress{"::1", 7}), ""); // this library speaks IPv4 only
}

} // namespace
