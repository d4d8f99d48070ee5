// The socket-free input exchange.

#include "net/lockstep.h"

namespace {

// Keeps both sides' keys in rings indexed by frame, and both sides' state hashes in two queues
// compared front to front. After resetExchange, enterLocalInput and receiveRemoteInputs push
// localCount, remoteCount and peerHolds forward, outgoingInputs builds packets from them, and
// frameReady tells when exchangedFrame may be read. The hash functions share only a HashCheck,
// filled by noteLocalHash and noteRemoteHash and drained by findHashDifference.
uint32_t slotOf(uint32_t frame) { return frame % exchangeRingFrames; }

} // namespace

void resetExchange(InputExchange& exchange, uint32_t delay)
{
    exchange = InputExchange{};
    exchange.delay = delay > netMaxDelay ? netMaxDelay : delay;
    // Frames 0 to delay - 1 count as entered, received and confirmed from the start; with delay 3
    // the first key entered, at frame 0, is for frame 3.
    exchange.localCount = exchange.delay;
    exchange.remoteCount = exchange.delay;
    exchange.peerHolds = exchange.delay;
}

// Must follow resetExchange, which puts runAhead back to 0.
void allowRunAhead(InputExchange& exchange, uint32_t frames)
{
    exchange.runAhead = frames > netMaxRollbackFrames ? netMaxRollbackFrames : frames;
}

bool enterLocalInput(InputExchange& exchange, uint32_t frame, SideInput input)
{
    uint32_t target = frame + exchange.delay;
    if (target != exchange.localCount) return false;
    // With peerHolds 10, frame 137 still fits, but frame 138 would land in slot 10, whose key may
    // have to be sent again.
    if (target - exchange.peerHolds >= exchangeRingFrames) return false;
    exchange.local[slotOf(target)] = input;
    exchange.localCount = target + 1;
    return true;
}

bool receiveRemoteInputs(InputExchange& exchange, const InputsPacket& packet)
{
    // A sum that wraps past 32 bits shows as end < firstFrame. With delay 3, localCount 10 and
    // runAhead 0, end may reach 14: the other side stands at frame 10 and has entered frame 13.
    uint32_t end = packet.firstFrame + packet.count;
    // The other side plays at most up to the frame our keys reach (in rollback, runAhead
    // frames beyond), and enters its keys `delay` frames beyond the frame it is at; a
    // confirmation of keys never entered is a lie. Either way nothing of the packet is used.
    if (packet.count > netInputWindow || end < packet.firstFrame ||
        end > exchange.localCount + exchange.runAhead + exchange.delay + 1 ||
        packet.received > exchange.localCount) {
        ++exchange.outOfWindow;
        return false;
    }
    // A late, older packet carries a smaller confirmation, which must not move peerHolds back.
    if (packet.received > exchange.peerHolds) exchange.peerHolds = packet.received;
    for (uint32_t i = 0; i < packet.count; ++i) {
        uint32_t frame = packet.firstFrame + i;
        if (frame < exchange.remoteCount || exchange.remoteKnown[slotOf(frame)]) {
            ++exchange.duplicates;
            continue;
        }
        exchange.remote[slotOf(frame)] = packet.inputs[i];
        exchange.remoteKnown[slotOf(frame)] = true;
    }
    // With remoteCount 20, frames 20 and 22 just stored and 21 already known, the count runs to
    // 23. Clearing a flag frees its slot for the frame 128 later; the key stays in remote for
    // exchangedFrame.
    while (exchange.remoteKnown[slotOf(exchange.remoteCount)]) {
        exchange.remoteKnown[slotOf(exchange.remoteCount)] = false;
        ++exchange.remoteCount;
    }
    return true;
}

// Leaves match and advantage untouched. With no key unconfirmed, count is 0 and the packet still
// carries our confirmation.
void outgoingInputs(const InputExchange& exchange, InputsPacket& packet)
{
    packet.received = exchange.remoteCount;
    packet.firstFrame = exchange.peerHolds;
    uint32_t count = exchange.localCount - exchange.peerHolds;
    if (count > netInputWindow) count = netInputWindow;
    packet.count = static_cast<uint8_t>(count);
    for (uint32_t i = 0; i < count; ++i) packet.inputs[i] = exchange.local[slotOf(exchange.peerHolds + i)];
}

bool frameReady(const InputExchange& exchange, uint32_t frame)
{
    return frame < exchange.localCount && frame < exchange.remoteCount;
}

ExchangedFrame exchangedFrame(const InputExchange& exchange, uint32_t frame)
{
    ExchangedFrame f{};
    if (frame >= exchange.delay) {
        f.local = exchange.local[slotOf(frame)];
        f.remote = exchange.remote[slotOf(frame)];
    }
    return f;
}

void resetHashCheck(HashCheck& check)
{
    check = HashCheck{};
}

void noteLocalHash(HashCheck& check, uint32_t frame, uint64_t hash, uint64_t nowMillis)
{
    if (check.localUsed == hashCheckDepth) return;
    check.local[(check.localFirst + check.localUsed) % hashCheckDepth] = {frame, hash, nowMillis};
    ++check.localUsed;
}

bool noteRemoteHash(HashCheck& check, uint32_t frame, uint64_t hash)
{
    // Hashes come every netHashInterval frames, in order; anything else is refused.
    if (frame == 0 || frame % netHashInterval != 0 || frame <= check.lastRemoteFrame ||
        check.remoteUsed == hashCheckDepth) {
        ++check.refused;
        return false;
    }
    check.lastRemoteFrame = frame;
    check.remote[(check.remoteFirst + check.remoteUsed) % hashCheckDepth] = {frame, hash, 0};
    ++check.remoteUsed;
    return true;
}

bool findHashDifference(HashCheck& check, uint32_t& frame, uint64_t nowMillis)
{
    while (check.localUsed > 0 && check.remoteUsed > 0) {
        const FrameHash& a = check.local[check.localFirst];
        const FrameHash& b = check.remote[check.remoteFirst];
        // Unequal frames at the two fronts count as a difference too, and the lower one is
        // reported. The pair stays queued, so another call reports it again.
        if (a.frame != b.frame || a.hash != b.hash) {
            frame = a.frame < b.frame ? a.frame : b.frame;
            return true;
        }
        ++check.matched;
        check.localFirst = (check.localFirst + 1) % hashCheckDepth;
        check.remoteFirst = (check.remoteFirst + 1) % hashCheckDepth;
        --check.localUsed;
        --check.remoteUsed;
    }
    if (check.localUsed > 0) {
        const FrameHash& oldest = check.local[check.localFirst];
        const uint32_t newest = check.local[(check.localFirst + check.localUsed - 1) % hashCheckDepth].frame;
        // With 35 the oldest, 140 must have been noted as well (140 - 35 = 3 * 35). nowMillis must
        // not be earlier than noted, or the unsigned difference wraps and the wait looks over.
        if (newest - oldest.frame >= hashOverdueIntervals * netHashInterval &&
            nowMillis - oldest.noted >= hashOverdueMillis) {
            frame = oldest.frame;
            return true;
        }
    }
    return false;
}
