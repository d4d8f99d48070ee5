// Play across machines: the cost of a frame's packet, and the bytes a frame of lockstep
// sends each way over ENet on loopback (goal: under 4 KB/s at 70 frames a second).

#include <benchmark/benchmark.h>

#include "net/lockstep.h"
#include "net/packet.h"
#include "net/transport.h"

namespace {

// Frames shown per second: one per retrace.
constexpr double framesPerSecond = 1007000000.0 / 14368000.0;

// Frames of keys in the packet measured: what a round trip of about 200 ms leaves unconfirmed.
constexpr uint8_t busyFrames = 16;

// A packet of busyFrames frames, a key in every fourth, as a player typing fast would send.
InputsPacket busyPacket()
{
    InputsPacket p{};
    p.match = 1;
    p.received = 1000;
    p.firstFrame = 990;
    p.count = busyFrames;
    for (uint32_t i = 0; i < busyFrames; i += 4) p.inputs[i] = SideInput{1, 'e'};
    return p;
}

void BM_InputsPacketEncodeDecode(benchmark::State& state)
{
    NetPacket packet{};
    packet.kind = PacketKind::inputs;
    packet.inputs = busyPacket();
    uint8_t bytes[netMaxPacketBytes];
    NetPacket back{};
    size_t n = 0;
    for (auto _ : state) {
        n = encodePacket(packet, bytes, sizeof bytes);
        benchmark::DoNotOptimize(decodePacket(bytes, n, back));
    }
    state.counters["packet_bytes"] = static_cast<double>(n);
}
BENCHMARK(BM_InputsPacketEncodeDecode);

// One frame of lockstep with delay 3 between two links in this process: each side enters
// its key, sends its packet and waits until the frame is ready. Counters: ENet bytes a
// frame each way, and that at the game's frame rate.
void BM_LockstepFrameOverLoopback(benchmark::State& state)
{
    NetLink host{}, guest{};
    if (!startNetHost(host, "127.0.0.1", 0).empty() ||
        !startNetJoin(guest, JoinAddress{"127.0.0.1", netLocalPort(host)}).empty()) {
        state.SkipWithError("no loopback link");
        return;
    }
    int connected = 0;
    for (int i = 0; i < 400 && connected < 2; ++i) {
        connected += serviceNet(host, 5).kind == NetEventKind::connected;
        connected += serviceNet(guest, 5).kind == NetEventKind::connected;
    }
    if (connected < 2) {
        state.SkipWithError("no connection");
        return;
    }
    InputExchange side[2];
    resetExchange(side[0], 3);
    resetExchange(side[1], 3);
    NetLink* links[2] = {&host, &guest};
    uint32_t frame = 0;
    const uint64_t sentBefore = netBytesSent(host) + netBytesSent(guest);
    for (auto _ : state) {
        for (int s = 0; s < 2; ++s) {
            enterLocalInput(side[s], frame, frame % 8 == 0 ? SideInput{1, 'e'} : SideInput{});
            NetPacket p{};
            p.kind = PacketKind::inputs;
            p.inputs.match = 1;
            outgoingInputs(side[s], p.inputs);
            sendNet(*links[s], p);
            flushNet(*links[s]);
        }
        for (int s = 0; s < 2; ++s) {
            while (!frameReady(side[s], frame)) {
                NetEvent ev = serviceNet(*links[s], 1);
                if (ev.kind == NetEventKind::packet && ev.packet.kind == PacketKind::inputs)
                    receiveRemoteInputs(side[s], ev.packet.inputs);
                if (ev.kind == NetEventKind::lost) {
                    state.SkipWithError("link lost");
                    return;
                }
            }
        }
        ++frame;
    }
    const double perFrameEachWay =
        static_cast<double>(netBytesSent(host) + netBytesSent(guest) - sentBefore) / 2.0 / frame;
    state.counters["bytes_per_frame_each_way"] = perFrameEachWay;
    state.counters["bytes_per_second_each_way"] = perFrameEachWay * framesPerSecond;
    state.counters["input_delay_ms"] = 3 * 1000.0 / framesPerSecond;
    closeNet(guest);
    closeNet(host);
}
BENCHMARK(BM_LockstepFrameOverLoopback)->Unit(benchmark::kMicrosecond);

} // namespace
