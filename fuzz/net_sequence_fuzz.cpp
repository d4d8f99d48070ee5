// Feeds a sequence of packets, as the other side might send them, through the decoder into
// a rollback match played here: the refusal of keys of the wrong robot, the input exchange,
// the state-hash comparison and the rollback session with real frame steps. Between
// packets this side enters its own keys and steps as the game does. A refusal is a normal
// outcome; a crash, a sanitizer report or a bound of the exchange, the session or the hash
// check broken is a finding.
//
// The bytes: one of set-up (input delay, run-ahead, which robot is played here), then
// packets, each a length byte and that many bytes, each followed by a byte that picks this
// side's key and how many frames it then tries to step.

#include <cstddef>
#include <cstdint>

#include "match/step.h"
#include "net/lockstep.h"
#include "net/packet.h"
#include "platform/headless/headless.h"
#include "platform/system.h"
#include "rollback/rollback_link.h"
#include "shell/netplay.h"
#include "shell/startup.h"

namespace {

// Packets taken from one input at most, so that a run stays short.
constexpr uint32_t maxPackets = 64;
// The match number the packets must carry to be taken in.
constexpr uint16_t fuzzMatch = 1;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    echoRuntimeErrors(false);
    headlessReset();
    game = GameRecords{};
    game.startDirectory = programDirectory();
    for (int p = 1; p <= 2; ++p) {
        game.settings.players[p].robotName = p == 1 ? "Blue" : "Gold";
        game.settings.players[p].byComputer = false;
        game.settings.players[p].computerSpeedSetting = 50;
    }
    game.settings.gameSpeedSetting = 1;
    prepareMatch(1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    static MatchState start;
    static MatchState scratch;
    static RollbackSession session;
    static InputExchange exchange;
    static HashCheck hashes;
    resetMatch(start, game.robot1, game.robot2, game.floor, game.stars, game.camera, game.random, game.gameSpeed);
    openMatch(start, nullptr);

    const uint8_t setup = data[0];
    const uint32_t delay = setup & 3u;
    const uint32_t window = 1 + (setup >> 2) % rollbackMaxFrames;
    const uint8_t localSide = setup >> 7;
    const int localRobot = localSide + 1;
    const int remoteRobot = 2 - localSide;
    startRollbackLink(session, exchange, start, window, delay, localSide);
    resetHashCheck(hashes);

    // Each packet stands for this much time passing, so that overdue hashes are reached.
    constexpr uint64_t fuzzMillisPerPacket = 200;
    size_t at = 1;
    for (uint32_t n = 0; n < maxPackets && at < size; ++n) {
        const size_t length = data[at++];
        if (length > size - at) break;
        NetPacket packet;
        const bool ok = decodePacket(data + at, length, packet) == DecodeResult::ok;
        at += length;
        if (ok && packet.kind == PacketKind::inputs && packet.inputs.match == fuzzMatch) {
            bool own = true;
            for (uint32_t i = 0; i < packet.inputs.count; ++i) own = own && keyOfRobot(packet.inputs.inputs[i], remoteRobot);
            if (own) {
                receiveRemoteInputs(exchange, packet.inputs);
                takeExchangedKeys(session, exchange);
            }
        } else if (ok && packet.kind == PacketKind::stateHash && packet.stateHash.match == fuzzMatch) {
            noteRemoteHash(hashes, packet.stateHash.frame, packet.stateHash.hash);
        }

        const uint8_t control = at < size ? data[at++] : 0;
        static const char keys[] = "edcrfvtgbzx+-*";
        const SideInput key = (control & 15u) < sizeof keys - 1
                                  ? keyForRobot(static_cast<uint8_t>(keys[control & 15u]), localRobot)
                                  : SideInput{};
        for (uint32_t step = 0; step < (control >> 4); ++step) {
            if (ownKeyDue(session, exchange)) enterOwnKey(session, exchange, step == 0 ? key : SideInput{});
            if (presentHold(session, scratch) != RollbackHold::none) break;
            stepPresent(session, nullptr);
        }
        uint32_t frame = 0;
        FrameInput input{};
        const MatchState* after = nullptr;
        while (takeSettledState(session, frame, input, after)) {
            if (after->phase == MatchPhase::playing && after->frame % netHashInterval == 0)
                noteLocalHash(hashes, after->frame, hashMatchState(*after), n * fuzzMillisPerPacket);
        }
        uint32_t differs = 0;
        const bool parted = findHashDifference(hashes, differs, n * fuzzMillisPerPacket);

        // The bounds every step keeps, whatever arrived.
        if (session.present > session.confirmed + session.window) __builtin_trap();
        if (settledFrames(session) > session.present || session.confirmed > exchange.remoteCount) __builtin_trap();
        if (exchange.remoteCount > exchange.localCount + exchange.runAhead + exchange.delay + 1) __builtin_trap();
        if (exchange.peerHolds > exchange.localCount) __builtin_trap();
        if (hashes.localUsed > hashCheckDepth || hashes.remoteUsed > hashCheckDepth) __builtin_trap();
        NetPacket out{};
        out.kind = PacketKind::inputs;
        out.inputs.match = fuzzMatch;
        outgoingInputs(exchange, out.inputs);
        uint8_t bytes[netMaxPacketBytes];
        if (encodePacket(out, bytes, sizeof bytes) == 0) __builtin_trap();
        if (parted) break;
    }
    return 0;
}
