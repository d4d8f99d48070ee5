// net_relay: a UDP relay on loopback for testing play across two machines. It stands
// between a guest and a host, drops a share of the datagrams and holds each of the rest
// for a random time, then reports what it did. Only loopback addresses are served.
//
//   net_relay --to PORT [--listen PORT] [--loss PERCENT] [--delay MIN-MAX] [--seconds N] [--seed N]
//
// The guest joins 127.0.0.1:LISTEN (0, the default, lets the system pick; the port is
// printed as "relay listening on 127.0.0.1:PORT"); datagrams go on to 127.0.0.1:TO. The
// relay ends after --seconds (default 60) or on SIGINT/SIGTERM, printing one summary line
// per direction to standard output.

#include <arpa/inet.h>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <string>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>
#include <vector>

#include "cli/command_line.h"

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void onSignal(int) { stopRequested = 1; }

uint64_t nowMillis()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

// What one direction saw.
struct DirectionStats {
    uint64_t forwarded = 0;
    uint64_t dropped = 0;
    uint64_t bytes = 0;
    uint64_t delaySum = 0;
};

// A datagram being held.
struct Held {
    bool towardsHost;
    std::vector<uint8_t> bytes;
};

struct Options {
    int listenPort = 0;
    int toPort = 0;
    int lossPercent = 0;
    int delayMin = 0;
    int delayMax = 0;
    int seconds = 60;
    unsigned seed = 1;
};

enum OptionId { optTo, optListen, optLoss, optDelay, optSeconds, optSeed, optHelp };

// The relay's options, read by the shared command-line parser.
constexpr OptionRow relayOptions[] = {
    {optTo, "to", 0, ArgumentKind::required, "PORT", "the host's port on 127.0.0.1"},
    {optListen, "listen", 0, ArgumentKind::required, "PORT", "the port the guest joins (0: any free one)"},
    {optLoss, "loss", 0, ArgumentKind::required, "PERCENT", "share of datagrams dropped"},
    {optDelay, "delay", 0, ArgumentKind::required, "MIN-MAX", "milliseconds each datagram is held"},
    {optSeconds, "seconds", 0, ArgumentKind::required, "N", "how long the relay runs"},
    {optSeed, "seed", 0, ArgumentKind::required, "N", "seed of the drops and delays"},
    {optHelp, "help", 0, ArgumentKind::none, nullptr, "show this text"},
};

int usage(const std::string& message)
{
    return reportUsageError(stderr, "net_relay", message);
}

// Reads one option's value into o; "" or a one-line message.
std::string readRelayOption(const GivenOption& given, Options& o)
{
    long long v = 0;
    std::string error;
    switch (given.row->id) {
    case optTo: error = readInteger(given, 1, 65535, v); o.toPort = static_cast<int>(v); break;
    case optListen: error = readInteger(given, 0, 65535, v); o.listenPort = static_cast<int>(v); break;
    case optLoss: error = readInteger(given, 0, 100, v); o.lossPercent = static_cast<int>(v); break;
    case optSeconds: error = readInteger(given, 1, 3600, v); o.seconds = static_cast<int>(v); break;
    case optSeed: error = readInteger(given, 0, 1 << 30, v); o.seed = static_cast<unsigned>(v); break;
    case optDelay: {
        // MIN-MAX, or one number for a fixed delay.
        const size_t dash = given.value.find('-');
        GivenOption low = given, high = given;
        low.value = given.value.substr(0, dash);
        high.value = dash == std::string::npos ? low.value : given.value.substr(dash + 1);
        long long lo = 0, hi = 0;
        error = readInteger(low, 0, 10000, lo);
        if (error.empty()) error = readInteger(high, lo, 10000, hi);
        o.delayMin = static_cast<int>(lo);
        o.delayMax = static_cast<int>(hi);
        break;
    }
    default: break;
    }
    return error;
}

sockaddr_in loopback(int port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

} // namespace

int main(int argc, char** argv)
{
    Options o;
    CommandLine line;
    std::string error = parseCommandLine(relayOptions, argc, argv, line);
    if (error.empty() && !line.positionals.empty()) error = "unexpected argument '" + line.positionals.front() + "'";
    for (const GivenOption& given : line.options) {
        if (!error.empty()) break;
        if (given.row->id == optHelp) {
            std::printf("usage: net_relay --to PORT [--listen PORT] [--loss PERCENT] [--delay MIN-MAX] [--seconds N] [--seed N]\n"
                        "A UDP relay on loopback that drops and delays datagrams between a guest and a host.\n");
            printOptionTable(stdout, relayOptions);
            return 0;
        }
        error = readRelayOption(given, o);
    }
    if (!error.empty()) return usage(error);
    if (o.toPort == 0) return usage("--to PORT is needed");

    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);

    // One socket faces the guest, one the host.
    int guestSide = socket(AF_INET, SOCK_DGRAM, 0);
    int hostSide = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in listenAt = loopback(o.listenPort);
    sockaddr_in hostAt = loopback(o.toPort);
    if (guestSide < 0 || hostSide < 0 || bind(guestSide, reinterpret_cast<sockaddr*>(&listenAt), sizeof listenAt) != 0 ||
        connect(hostSide, reinterpret_cast<sockaddr*>(&hostAt), sizeof hostAt) != 0) {
        std::fprintf(stderr, "net_relay: cannot open its sockets: %s\n", std::strerror(errno));
        return 1;
    }
    socklen_t len = sizeof listenAt;
    getsockname(guestSide, reinterpret_cast<sockaddr*>(&listenAt), &len);
    std::printf("relay listening on 127.0.0.1:%d\n", ntohs(listenAt.sin_port));
    std::fflush(stdout);

    std::mt19937 rng(o.seed);
    std::uniform_int_distribution<int> lossDraw(0, 99), delayDraw(o.delayMin, o.delayMax);
    std::multimap<uint64_t, Held> held; // by due time
    DirectionStats toHost, toGuest;
    sockaddr_in guestAt{};
    bool guestKnown = false;
    uint64_t end = nowMillis() + static_cast<uint64_t>(o.seconds) * 1000u;
    uint8_t buffer[65536];

    while (stopRequested == 0 && nowMillis() < end) {
        uint64_t now = nowMillis();
        while (!held.empty() && held.begin()->first <= now) {
            Held& h = held.begin()->second;
            if (h.towardsHost) send(hostSide, h.bytes.data(), h.bytes.size(), 0);
            else if (guestKnown)
                sendto(guestSide, h.bytes.data(), h.bytes.size(), 0, reinterpret_cast<sockaddr*>(&guestAt), sizeof guestAt);
            held.erase(held.begin());
        }
        int wait = 50;
        if (!held.empty()) wait = static_cast<int>(held.begin()->first - now);
        pollfd fds[2] = {{guestSide, POLLIN, 0}, {hostSide, POLLIN, 0}};
        if (poll(fds, 2, wait) <= 0) continue;
        for (int k = 0; k < 2; ++k) {
            if ((fds[k].revents & POLLERR) != 0) {
                // A datagram sent to a side that has gone came back "unreachable": the
                // pending error is taken off, or poll reports it again at once, for ever.
                int pending = 0;
                socklen_t pendingLen = sizeof pending;
                getsockopt(fds[k].fd, SOL_SOCKET, SO_ERROR, &pending, &pendingLen);
            }
            if ((fds[k].revents & POLLIN) == 0) continue;
            sockaddr_in from{};
            socklen_t fromLen = sizeof from;
            ssize_t n = recvfrom(fds[k].fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
            if (n < 0) continue;
            bool towardsHost = k == 0;
            if (towardsHost) {
                if (ntohl(from.sin_addr.s_addr) >> 24 != 127) continue; // loopback only
                guestAt = from;
                guestKnown = true;
            }
            DirectionStats& s = towardsHost ? toHost : toGuest;
            if (lossDraw(rng) < o.lossPercent) {
                ++s.dropped;
                continue;
            }
            int delay = delayDraw(rng);
            ++s.forwarded;
            s.bytes += static_cast<uint64_t>(n);
            s.delaySum += static_cast<uint64_t>(delay);
            held.emplace(nowMillis() + static_cast<uint64_t>(delay), Held{towardsHost, std::vector<uint8_t>(buffer, buffer + n)});
        }
    }

    for (int k = 0; k < 2; ++k) {
        const DirectionStats& s = k == 0 ? toHost : toGuest;
        uint64_t total = s.forwarded + s.dropped;
        std::printf("relay %s: %llu datagrams, %llu dropped (%.1f %%), %llu bytes forwarded, mean delay %.1f ms\n",
                    k == 0 ? "guest->host" : "host->guest", static_cast<unsigned long long>(total),
                    static_cast<unsigned long long>(s.dropped), total ? 100.0 * static_cast<double>(s.dropped) / static_cast<double>(total) : 0.0,
                    static_cast<unsigned long long>(s.bytes),
                    s.forwarded ? static_cast<double>(s.delaySum) / static_cast<double>(s.forwarded) : 0.0);
    }
    close(guestSide);
    close(hostSide);
    return 0;
}
