// Two ends of the input exchange over ENet on loopback, through the test relay that
// drops 10 % of the datagrams and holds each of the rest 20 to 80 ms: every frame is
// played on both sides with the same keys. And the relay itself stays asleep between
// datagrams when the side it forwards to has gone.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <spawn.h>
#include <string>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "net/lockstep.h"
#include "net/transport.h"

extern char** environ;

namespace {

// The relay program, run from the programs' folder, and the port it listens on.
struct Relay {
    pid_t pid = -1;
    FILE* out = nullptr;
    int port = 0;
    std::string report;
    rusage usage{}; // the relay's processor time, once stopped

    // Starts a relay towards toPort that drops lossPercent of the datagrams.
    explicit Relay(uint16_t toPort, const char* lossPercent = "10")
    {
        int pipeFds[2];
        if (pipe(pipeFds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        std::string to = std::to_string(toPort);
        const char* argv[] = {"./net_relay", "--to", to.c_str(), "--loss", lossPercent, "--delay", "20-80",
                              "--seconds", "60", "--seed", "5", nullptr};
        if (posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char**>(argv), environ) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(pipeFds[1]);
        out = fdopen(pipeFds[0], "r");
        char line[200];
        if (pid > 0 && out != nullptr && std::fgets(line, sizeof line, out) != nullptr)
            std::sscanf(line, "relay listening on 127.0.0.1:%d", &port);
    }
    // Stops the relay and keeps its report.
    void stop()
    {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        char line[300];
        while (out != nullptr && std::fgets(line, sizeof line, out) != nullptr) report += line;
        wait4(pid, nullptr, 0, &usage);
        pid = -1;
    }
    ~Relay()
    {
        stop();
        if (out != nullptr) std::fclose(out);
    }
};

TEST(RelayExchange, LossyDelayedPathPlaysEveryFrameAlike)
{
    NetLink host{}, guest{};
    ASSERT_EQ(startNetHost(host, "127.0.0.1", 0), "");
    Relay relay(netLocalPort(host));
    ASSERT_GT(relay.port, 0) << "relay did not start";
    ASSERT_EQ(startNetJoin(guest, JoinAddress{"127.0.0.1", static_cast<uint16_t>(relay.port)}), "");
    NetLink* links[2] = {&host, &guest};

    constexpr uint32_t frames = 140;
    InputExchange side[2];
    resetExchange(side[0], 3);
    resetExchange(side[1], 3);
    uint32_t frame[2] = {0, 0};
    bool entered[2] = {false, false};
    std::vector<ExchangedFrame> played[2];
    auto keyOf = [](int s, uint32_t f) { return f % 4 == 0 ? SideInput{1, static_cast<uint8_t>(s * 64 + f % 61)} : SideInput{}; };
    int connected = 0;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(40);
    while ((frame[0] < frames || frame[1] < frames) && std::chrono::steady_clock::now() < end) {
        for (int s = 0; s < 2; ++s) {
            NetEvent ev = serviceNet(*links[s], 2);
            if (ev.kind == NetEventKind::connected) ++connected;
            ASSERT_NE(ev.kind, NetEventKind::lost);
            if (ev.kind == NetEventKind::packet && ev.packet.kind == PacketKind::inputs)
                receiveRemoteInputs(side[s], ev.packet.inputs);
            if (connected < 2) continue;
            if (frame[s] < frames) {
                if (!entered[s]) entered[s] = enterLocalInput(side[s], frame[s], keyOf(s, frame[s]));
                if (frameReady(side[s], frame[s])) {
                    played[s].push_back(exchangedFrame(side[s], frame[s]));
                    ++frame[s];
                    entered[s] = false;
                }
            }
            NetPacket p{};
            p.kind = PacketKind::inputs;
            p.inputs.match = 1;
            outgoingInputs(side[s], p.inputs);
            sendNet(*links[s], p);
            flushNet(*links[s]);
        }
    }
    closeNet(guest);
    closeNet(host);
    relay.stop();
    ASSERT_EQ(played[0].size(), frames);
    ASSERT_EQ(played[1].size(), frames);
    for (uint32_t f = 0; f < frames; ++f) {
        ASSERT_EQ(played[0][f].local.key, played[1][f].remote.key) << f;
        ASSERT_EQ(played[0][f].remote.key, played[1][f].local.key) << f;
        ASSERT_EQ(played[0][f].remote.keyRead, played[1][f].local.keyRead) << f;
    }
    // The relay really dropped and delayed.
    EXPECT_NE(relay.report.find("guest->host"), std::string::npos) << relay.report;
    EXPECT_EQ(relay.report.find(" 0 dropped"), std::string::npos) << relay.report;
    std::printf("%s", relay.report.c_str());
}

// Seconds of processor time in a process's usage.
double cpuSeconds(const rusage& u)
{
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

TEST(RelayExchange, RelayToAGoneHostSleepsBetweenDatagrams)
{
    // A port nobody listens on: datagrams forwarded there come back as "unreachable"
    // errors on the relay's socket.
    int probe = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(probe, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    socklen_t len = sizeof at;
    ASSERT_EQ(getsockname(probe, reinterpret_cast<sockaddr*>(&at), &len), 0);
    const uint16_t gonePort = ntohs(at.sin_port);
    close(probe);

    Relay relay(gonePort, "0");
    ASSERT_GT(relay.port, 0) << "relay did not start";
    int guest = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(guest, 0);
    sockaddr_in relayAt{};
    relayAt.sin_family = AF_INET;
    relayAt.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    relayAt.sin_port = htons(static_cast<uint16_t>(relay.port));
    for (int i = 0; i < 3; ++i) {
        const char datagram[] = "keys";
        ASSERT_EQ(sendto(guest, datagram, sizeof datagram, 0, reinterpret_cast<sockaddr*>(&relayAt), sizeof relayAt),
                  static_cast<ssize_t>(sizeof datagram));
        usleep(100 * 1000);
    }
    usleep(1200 * 1000);
    close(guest);
    relay.stop();
    // Asleep, the relay spends a few milliseconds in 1.5 s; a busy relay, most of it.
    EXPECT_LT(cpuSeconds(relay.usage), 0.3) << relay.report;
    EXPECT_NE(relay.report.find("guest->host: 3 datagrams"), std::string::npos) << relay.report;
}

} // namespace
