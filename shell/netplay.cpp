// Play across two machines in lockstep: handshake, the host's menu and matches, the
// guest's waiting line, and the frame loop that waits for both sides' keys.

#include "shell/netplay.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

#include "frontend/controls.h"
#include "frontend/help.h"
#include "match/step.h"
#include "net/lockstep.h"
#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/system.h"
#include "platform/timer.h"
#include "replay/replay.h"
#include "robot/robot.h"
#include "rollback/balance.h"
#include "rollback/rollback_link.h"
#include "shell/startup.h"

NetPlayOptions netPlayOptions;

namespace {

using Clock = std::chrono::steady_clock;

// Clock ticks a message about the link stays on screen (about two seconds).
constexpr uint32_t messageTicks = 36;
// Characters a line of the text screen holds before the screen breaks it (one fewer than
// its 80 columns, so that a full line and its line break never leave an empty line).
constexpr size_t textScreenLineChars = 79;
// Pixels kept free at each side of a message, and between its lines.
constexpr int messageMargin = 8;
constexpr int messageLineGap = 4;
// Frames shown per second: one per retrace.
constexpr double framesPerSecond = 1007000000.0 / 14368000.0;
// What a picked input delay allows beyond the one-way time (half the round trip) for a
// key to arrive before its frame: half a frame, for jitter and the sides' phase.
constexpr double delayMarginMillis = 7.0;
// Frames of a rollback match after which its advantage figures are summed: the sides
// even out over the first second.
constexpr uint32_t advantageSettleFrames = 70;
// Slice of a wait for the network, in milliseconds.
constexpr uint32_t waitSliceMillis = 2;
// While a frame waits, our keys go out again this often, in case the last went astray.
constexpr auto resendEvery = std::chrono::milliseconds(10);
// A handshake answer must come within this time.
constexpr auto handshakeLimit = std::chrono::milliseconds(netSilenceLimitMillis);
// How long a host waits for a refused guest to leave before cutting it off.
constexpr auto mismatchLeaveLimit = std::chrono::milliseconds(2000);
// How long a side whose match has ended waits at most for the other side to confirm our
// keys of every frame played and to say it has played the match to its end.
constexpr auto endConfirmLimit = std::chrono::milliseconds(2000);

// A wait for the other side this long gets a line on the picture saying so.
constexpr auto waitingLineAfter = std::chrono::milliseconds(500);
// That line, and the row its top is drawn at.
constexpr const char* waitingText = "Waiting for the other player...";
constexpr int waitingLineTop = 60;

// How a networked match ended.
enum class Outcome { finished, lost, outOfStep, foreignKey };

// Everything of the link and the running match.
struct Session {
    NetLink link;             // the ENet link
    HelloPacket hello;        // this side's handshake
    HelloPacket peerHello;    // the other side's handshake
    uint8_t delay;            // input delay of the running (or latest) match
    uint16_t match;           // number of the running (or latest) match
    InputExchange exchange;   // both sides' keys
    HashCheck hashes;         // both sides' state hashes
    bool peerOutOfStep;       // the other side reported a difference
    uint32_t peerOutOfStepFrame; // at this frame
    uint32_t staleDropped;    // packets of another match, or unexpected at this point
    uint32_t stalls;          // frames that had to wait for the other side
    uint64_t stallMicros;     // total time of those waits
    uint32_t longStalls;      // waits longer than a frame lasts
    Clock::time_point lastSent; // when our keys last went out
    bool inputsArrived;       // the other side's keys came since our keys last went out
    int remoteRobot;          // the robot the other side plays (1 or 2)
    FrameBalance balance;     // rollback: how far each side runs ahead of the other
    uint32_t remoteKeysEnd;   // the other side's keys arrived for every frame below this, at most
    int8_t remoteAdvantage;   // its advantage as its packet reaching remoteKeysEnd told
    bool remoteKeysNew;       // remoteKeysEnd grew since the balance last took it
    bool foreignKey;          // the other side sent a key its robot does not have
    bool peerLeft;            // the last loss was the other side leaving on purpose
    uint32_t roundTripMillis; // the round trip last measured while the other side was there
    uint32_t peerPlayed;      // the other side has played the running match to its end at this frame, or noFrame
    bool freshPicture;        // the screen was cleared (after help) and no frame shown since
};

Session session;
// Where this side records its matches, or null.
ReplayRecorder* recorder = nullptr;

void logLine(const char* format, auto... args)
{
    if (netPlayOptions.log == nullptr) return;
    // A line without arguments is written as it stands, so no text can act as a format.
    if constexpr (sizeof...(args) == 0)
        std::fputs(format, netPlayOptions.log);
    else
        std::fprintf(netPlayOptions.log, format, args...);
    std::fputc('\n', netPlayOptions.log);
    std::fflush(netPlayOptions.log);
}

// One line on standard error and in the log.
void report(const std::string& text)
{
    std::fprintf(stderr, "%s: %s\n", netPlayOptions.programName, text.c_str());
    logLine("net message %s", text.c_str());
}

// Shows a text alone in the middle of the screen, broken at spaces into lines that fit.
void showLine(const std::string& text)
{
    drawOnPage(0);
    showPage(0);
    clearPage();
    setDrawColor(colourWhite);
    setTextSize(1);
    setTextAlignment(1, 2);
    const size_t lineChars = static_cast<size_t>(screenWidth - 2 * messageMargin) / textPixelWidth("m");
    std::vector<std::string> lines = wrapText(text, lineChars);
    const int lineHeight = textPixelHeight("m") + messageLineGap;
    int y = screenHeight / 2 - static_cast<int>(lines.size()) * lineHeight / 2;
    for (const std::string& line : lines) {
        drawText(screenWidth / 2, y, line);
        y += lineHeight;
    }
    setTextAlignment(0, 2);
    waitForRetrace();
}

// Shows a message for a moment and reports it.
void showMessage(const std::string& text)
{
    report(text);
    showLine(text);
    waitTicks(messageTicks);
}

// The hash of the shape file the robots are read from (game.shapeFile, whatever its spelling).
uint64_t shapeFileHash()
{
    uint64_t hash = 0;
    hashFileBytes(game.shapeFile, hash);
    return hash;
}

HelloPacket makeHello()
{
    HelloPacket h{};
    h.protocol = netProtocolVersion;
    const char* version = programVersion();
    h.programVersion = makeNetText(version, std::strlen(version));
    h.shapeHash = shapeFileHash();
    h.mode = netPlayOptions.mode;
    // Lockstep without --delay leaves the delay to the host, which picks it from the round trip.
    const bool pick = netPlayOptions.mode == NetMode::lockstep && !netPlayOptions.delayGiven;
    h.delay = pick ? netPickDelay : netPlayOptions.delay;
    h.rollbackFrames = netPlayOptions.mode == NetMode::rollback ? netPlayOptions.rollbackFrames : 0;
    return h;
}

bool sendPacket(const NetPacket& p)
{
    bool ok = sendNet(session.link, p);
    flushNet(session.link);
    return ok;
}

void sendInputs()
{
    NetPacket p{};
    p.kind = PacketKind::inputs;
    p.inputs.match = session.match;
    outgoingInputs(session.exchange, p.inputs);
    if (netPlayOptions.mode == NetMode::rollback) p.inputs.advantage = advertisedAdvantage(session.balance);
    sendPacket(p);
    session.lastSent = Clock::now();
    session.inputsArrived = false;
}

// Takes in one packet during a match; one of another match is dropped and counted.
void takeMatchPacket(const NetPacket& p)
{
    switch (p.kind) {
    case PacketKind::inputs:
        if (p.inputs.match == session.match) {
            // A side plays only its own robot: a packet carrying a key of the other robot
            // (or no key of any) is never taken in, and ends the match.
            for (uint32_t i = 0; i < p.inputs.count; ++i) {
                if (!keyOfRobot(p.inputs.inputs[i], session.remoteRobot)) session.foreignKey = true;
            }
            if (session.foreignKey) break;
            // Only keys of a frame not held before show that the other side's game goes on.
            const uint32_t held = session.exchange.remoteCount;
            const bool taken = receiveRemoteInputs(session.exchange, p.inputs);
            if (session.exchange.remoteCount > held) noteHeard(session.link);
            // The newest of its packets tells how far the other side has come.
            const uint32_t keysEnd = p.inputs.firstFrame + p.inputs.count;
            if (taken && keysEnd > session.remoteKeysEnd) {
                session.remoteKeysEnd = keysEnd;
                session.remoteAdvantage = p.inputs.advantage;
                session.remoteKeysNew = true;
            }
            session.inputsArrived = true;
        } else {
            ++session.staleDropped;
        }
        break;
    case PacketKind::stateHash:
        if (p.stateHash.match == session.match) noteRemoteHash(session.hashes, p.stateHash.frame, p.stateHash.hash);
        else ++session.staleDropped;
        break;
    case PacketKind::matchEnd:
        if (p.matchEnd.match == session.match && p.matchEnd.reason == MatchEndReason::played) {
            session.peerPlayed = p.matchEnd.frame;
        } else if (p.matchEnd.match == session.match && !session.peerOutOfStep) {
            session.peerOutOfStep = true;
            session.peerOutOfStepFrame = p.matchEnd.frame;
        }
        break;
    case PacketKind::alive:
        break;
    default:
        ++session.staleDropped;
        break;
    }
}

// Writes the waiting line over the picture on screen: the page the last frame was shown
// on, which is cleared before anything is drawn on it again, so the line goes with the
// next frame. Not after help, until a frame has been shown.
void showWaitingLine(uint32_t frame)
{
    if (session.freshPicture) return;
    const int colour = getDrawColor();
    drawOnPage(1 - game.pages.drawPage);
    setDrawColor(colourWhite);
    setTextSize(1);
    setTextAlignment(0, 2);
    drawText((screenWidth - textPixelWidth(waitingText)) / 2, waitingLineTop, waitingText);
    setDrawColor(colour);
    drawOnPage(game.pages.drawPage);
    logLine("net waiting at frame %u", frame);
}

// Services the link once, waiting up to waitMillis; false when the other side is lost.
// Keeps the round trip measured while the other side is there, for the summary after it left.
void sampleRoundTrip()
{
    if (session.link.connected && netRoundTripMillis(session.link) != 0)
        session.roundTripMillis = netRoundTripMillis(session.link);
}

bool serviceMatch(uint32_t waitMillis)
{
    sampleRoundTrip();
    NetEvent ev = serviceNet(session.link, waitMillis);
    if (ev.kind == NetEventKind::lost) {
        session.peerLeft = ev.left;
        return false;
    }
    if (ev.kind == NetEventKind::packet) takeMatchPacket(ev.packet);
    return true;
}

// Takes in everything that has arrived, without waiting; false when the other side is lost.
bool drainMatch()
{
    sampleRoundTrip();
    for (int i = 0; i < 64; ++i) {
        NetEvent ev = serviceNet(session.link, 0);
        if (ev.kind == NetEventKind::lost) {
            session.peerLeft = ev.left;
            return false;
        }
        if (ev.kind == NetEventKind::none) return true;
        if (ev.kind == NetEventKind::packet) takeMatchPacket(ev.packet);
    }
    return true;
}

// Waits (asleep, the window kept alive) until both sides' keys for the frame are known.
// False when the other side is lost.
bool waitForFrame(uint32_t frame)
{
    if (!drainMatch()) return false;
    if (frameReady(session.exchange, frame) || session.peerOutOfStep || session.foreignKey) return true;
    ++session.stalls;
    Clock::time_point start = Clock::now();
    bool lineShown = false;
    while (!frameReady(session.exchange, frame) && !session.peerOutOfStep && !session.foreignKey) {
        if (!lineShown && Clock::now() - start >= waitingLineAfter) {
            showWaitingLine(frame);
            lineShown = true;
        }
        keepResponsive();
        sendAliveIfDue(session.link);
        if (!serviceMatch(waitSliceMillis)) return false;
        if (Clock::now() - session.lastSent >= resendEvery) sendInputs();
    }
    const auto waited = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
    session.stallMicros += static_cast<uint64_t>(waited);
    if (static_cast<double>(waited) > 1e6 / framesPerSecond) ++session.longStalls;
    return true;
}

// Serves the link while this side's match ends: the other side may still lack our keys of
// the last frames (the packets that carried them lost), and nothing sends them once we
// leave the match, so ours go out again while it has not confirmed all framesPlayed, and
// in answer to its keys, which it sends while it waits. False when it is lost.
bool serveMatchEnd(uint32_t framesPlayed)
{
    if (!drainMatch()) return false;
    sendAliveIfDue(session.link);
    const bool owed = session.exchange.peerHolds < framesPlayed || session.inputsArrived;
    if (owed && Clock::now() - session.lastSent >= resendEvery) sendInputs();
    return true;
}

// After the end animation: waits (asleep, the window kept alive) until the other side
// confirms our keys of every frame played and says it has played the match to its end
// (a side a frame behind must not lose the link before its own end), at most
// endConfirmLimit. False when it is lost.
bool confirmMatchEnd(uint32_t framesPlayed)
{
    const Clock::time_point start = Clock::now();
    while ((session.exchange.peerHolds < framesPlayed || session.peerPlayed == noFrame) &&
           Clock::now() - start < endConfirmLimit) {
        keepResponsive();
        if (!serviceMatch(waitSliceMillis) || !serveMatchEnd(framesPlayed)) return false;
    }
    return true;
}

// Reads this machine's key for the next frame: at most one, as the key of our robot.
SideInput readLocalKey(int robotNumber)
{
    if (!keyWaiting()) return SideInput{};
    uint8_t key = nextKey();
    if (key == keyExtendedPrefix) {
        // A key without a character: its scan code follows and means nothing in a match.
        if (keyWaiting()) nextKey();
        return SideInput{};
    }
    return keyForRobot(key, robotNumber);
}

// Waits for a key here while keeping the link answered; false when the other side is lost.
bool waitForLocalKey()
{
    for (;;) {
        if (keyWaiting()) {
            nextKey();
            return true;
        }
        sendAliveIfDue(session.link);
        if (!serviceMatch(waitSliceMillis)) return false;
    }
}

// The help screens, each left with a key of this machine; the other side's keys keep
// arriving meanwhile. False when the other side is lost.
bool showNetHelp()
{
    logLine("net help open");
    const int savedColour = openHelp();
    bool ok = waitForLocalKey();
    if (ok) {
        showSecondHelpScreen();
        ok = waitForLocalKey();
    }
    closeHelp(savedColour);
    logLine("net help closed");
    return ok;
}

// Milliseconds of the platform's clock, for the hash check's waits: the game's own time,
// so that the headless player, whose clock moves with the frames it shows, waits as
// many frames as a window would.
uint64_t clockMillis()
{
    return microsAtTick(tickCount()) / 1000;
}

void logPoll(char* out, const PollRead& poll)
{
    if (poll.keyRead) std::snprintf(out, 3, "%02x", poll.key);
    else std::snprintf(out, 3, "--");
}

// True (with the frame) when the two sides' states have parted.
bool outOfStep(uint32_t& frame)
{
    if (findHashDifference(session.hashes, frame, clockMillis())) return true;
    if (session.peerOutOfStep) {
        frame = session.peerOutOfStepFrame;
        return true;
    }
    return false;
}

// The log's and the recording's start of an opened match.
void beginMatchRecords(const MatchState& state)
{
    logLine("net match %u seed %u speed %d delay %u", session.match, game.starSeed, game.settings.gameSpeedSetting,
            session.delay);
    for (int p = 1; p <= 2; ++p) {
        const PlayerSettings& player = game.settings.players[p];
        logLine("net player %d %d %d %s", p, player.byComputer ? 1 : 0, player.computerSpeedSetting,
                player.robotName.c_str());
    }
    logLine("net start %016llx", static_cast<unsigned long long>(hashMatchState(state)));
    if (recorder != nullptr) recordMatchStart(*recorder, game.settings, game.starSeed, shapeFileHash(), state);
}

// Logs a frame of play (its keys and state hash) and sends the hash every netHashInterval frames.
void noteFrameOfPlay(const FrameInput& input, bool secondPoll, const MatchState& state)
{
    const uint64_t hash = hashMatchState(state);
    char k0[3], k1[3];
    logPoll(k0, input.polls[0]);
    logPoll(k1, secondPoll ? input.polls[1] : PollRead{});
    logLine("net frame %u keys %s %s hash %016llx", state.frame, k0, k1, static_cast<unsigned long long>(hash));
    if (state.frame % netHashInterval == 0) {
        noteLocalHash(session.hashes, state.frame, hash, clockMillis());
        NetPacket p{};
        p.kind = PacketKind::stateHash;
        p.stateHash = {session.match, state.frame, hash};
        sendPacket(p);
    }
}

// Tells the other side and shows that the two states have parted at frame.
void reportOutOfStep(uint32_t frame)
{
    NetPacket p{};
    p.kind = PacketKind::matchEnd;
    p.matchEnd = {session.match, MatchEndReason::outOfStep, frame};
    sendPacket(p);
    showMessage("out of step with the other player at frame " + std::to_string(frame));
}

// Ends a match played to its end on both sides: the end animation with the link served,
// the recording's and the log's end, word to the other side that this one has played it,
// then the wait for the other side to confirm our keys of every frame played and to say
// the same. Returns finished, or lost when the other side went meanwhile.
Outcome endPlayedMatch(MatchState& state)
{
    sendInputs();
    while (state.phase == MatchPhase::ending) {
        stepEndAnimation(state, &game.pages);
        if (!serveMatchEnd(state.frame)) return Outcome::lost;
    }
    if (recorder != nullptr) recordMatchEnd(*recorder, state);
    logLine("net end frame %u %s", state.frame, state.winnerText.empty() ? "escape" : state.winnerText.chars);
    NetPacket played{};
    played.kind = PacketKind::matchEnd;
    played.matchEnd = {session.match, MatchEndReason::played, state.frame};
    sendPacket(played);
    return confirmMatchEnd(state.frame) ? Outcome::finished : Outcome::lost;
}

// Plays the prepared match with the other side; the host's key is poll 1, the guest's poll 2.
Outcome playNetMatch(bool isHost)
{
    MatchState& state = game.match;
    resetMatch(state, game.robot1, game.robot2, game.floor, game.stars, game.camera, game.random, game.gameSpeed);
    resetExchange(session.exchange, session.delay);
    resetHashCheck(session.hashes);
    session.peerOutOfStep = false;
    session.foreignKey = false;
    session.remoteRobot = isHost ? 2 : 1;
    session.peerPlayed = noFrame;
    session.stalls = 0;
    session.stallMicros = 0;
    session.longStalls = 0;
    uint64_t sentBefore = netBytesSent(session.link);
    uint64_t receivedBefore = netBytesReceived(session.link);
    const uint64_t wireSentBefore = netWireBytesSent(session.link);
    const uint64_t wireReceivedBefore = netWireBytesReceived(session.link);
    const int robotNumber = isHost ? 1 : 2;

    openMatch(state, &game.pages);
    beginMatchRecords(state);
    Outcome outcome = Outcome::finished;
    uint32_t differentFrame = 0;
    while (state.phase == MatchPhase::playing) {
        const uint32_t frame = state.frame;
        enterLocalInput(session.exchange, frame, readLocalKey(robotNumber));
        sendInputs();
        if (!waitForFrame(frame)) {
            outcome = Outcome::lost;
            break;
        }
        if (session.foreignKey) {
            outcome = Outcome::foreignKey;
            break;
        }
        if (outOfStep(differentFrame)) {
            outcome = Outcome::outOfStep;
            break;
        }
        ExchangedFrame keys = exchangedFrame(session.exchange, frame);
        FrameInput input = isHost ? netFrameInput(keys.local, keys.remote) : netFrameInput(keys.remote, keys.local);
        bool lost = false;
        beginFrame(state);
        if (input.polls[0].keyRead && input.polls[0].key == keyHelp) lost = !showNetHelp();
        applyPoll(state, input.polls[0], &game.pages);
        showFrame(state, &game.pages);
        const bool secondPoll = secondPollDue(state);
        if (secondPoll) {
            if (!lost && input.polls[1].keyRead && input.polls[1].key == keyHelp) lost = !showNetHelp();
            applyPoll(state, input.polls[1], &game.pages);
        }
        finishFrame(state, &game.pages);
        if (lost) {
            outcome = Outcome::lost;
            break;
        }
        if (recorder != nullptr) recordFrame(*recorder, input, state);
        noteFrameOfPlay(input, secondPoll, state);
    }
    if (outcome == Outcome::outOfStep) {
        reportOutOfStep(differentFrame);
    } else if (outcome == Outcome::finished) {
        outcome = endPlayedMatch(state);
    }
    // Bytes per second at the game's pace of one frame per retrace, whatever the real time
    // (the headless twin runs faster than that).
    const double seconds = (state.frame + state.endFrame + 1) / framesPerSecond;
    const uint64_t sent = netBytesSent(session.link) - sentBefore;
    const uint64_t received = netBytesReceived(session.link) - receivedBefore;
    const double wireSent = static_cast<double>(netWireBytesSent(session.link) - wireSentBefore) / seconds;
    const double wireReceived = static_cast<double>(netWireBytesReceived(session.link) - wireReceivedBefore) / seconds;
    char summary[400];
    std::snprintf(summary, sizeof summary,
                  "match %u: %u frames, input delay %u, %u stalls (%.0f ms, %u longer than a frame), sent %llu bytes (%.0f B/s), "
                  "received %llu bytes (%.0f B/s), round trip %u ms, dropped %u duplicate %u refused %u, "
                  "with UDP and IP headers sent %.0f B/s, received %.0f B/s",
                  session.match, state.frame, session.delay, session.stalls, static_cast<double>(session.stallMicros) / 1000.0,
                  session.longStalls,
                  static_cast<unsigned long long>(sent), static_cast<double>(sent) / seconds,
                  static_cast<unsigned long long>(received), static_cast<double>(received) / seconds,
                  session.roundTripMillis,
                  session.link.counters.malformed + session.link.counters.oversized + session.link.counters.unexpected,
                  session.exchange.duplicates, session.exchange.outOfWindow + session.hashes.refused, wireSent,
                  wireReceived);
    std::fprintf(stderr, "%s: %s\n", netPlayOptions.programName, summary);
    logLine("net summary %s", summary);
    return outcome;
}

// Rollback play: this side's key acts after the input delay, the other side's are
// predicted (nothing pressed) and corrected by playing frames again. The log, the
// recording, the state hashes, help and the end follow the settled frames, whose keys
// both sides entered, so both show help and the end at the same frame.
RollbackSession rollback; // the state ring: large, kept out of the stack
MatchState trialState;    // the present stepped on trial, to see whether it would end the match

// Takes the frames settled since the last call: each logged, recorded and hashed, its
// help screens shown. The frame that ends the match leaves its state in game.match and
// sets endingFrame. False when the other side is lost.
bool settleFrames(uint32_t& endingFrame)
{
    uint32_t frame = 0;
    FrameInput input{};
    const MatchState* after = nullptr;
    while (endingFrame == noFrame && takeSettledState(rollback, frame, input, after)) {
        if (helpPoll(input) >= 0) {
            if (!showNetHelp()) return false;
            startFreshPicture(game.pages);
            session.freshPicture = true;
        }
        if (recorder != nullptr) recordFrame(*recorder, input, *after);
        noteFrameOfPlay(input, !(input.polls[0].keyRead && input.polls[0].key == keyEscape), *after);
        if (after->phase != MatchPhase::playing) {
            game.match = *after;
            endingFrame = frame;
        }
    }
    return true;
}

// Holds a frame until its time at the display's rate, the link served meanwhile; a frame
// late (after a wait for the other side) is not made up for. False when the other side is lost.
bool paceFrame(Clock::time_point& nextFrameAt)
{
    const auto frameTime = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / framesPerSecond));
    for (Clock::time_point now = Clock::now(); now < nextFrameAt; now = Clock::now()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(nextFrameAt - now).count();
        if (!serviceMatch(static_cast<uint32_t>(std::min<long long>(left, waitSliceMillis)))) return false;
    }
    nextFrameAt = std::max(nextFrameAt, Clock::now()) + frameTime;
    return true;
}

// Waits (asleep) for a time with the link served; false when the other side is lost.
bool serveFor(Clock::duration time)
{
    const Clock::time_point until = Clock::now() + time;
    for (Clock::time_point now = Clock::now(); now < until; now = Clock::now()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count();
        if (!serviceMatch(static_cast<uint32_t>(std::min<long long>(left, waitSliceMillis)))) return false;
    }
    return true;
}

// Plays the prepared match with rollback; the host's key is poll 1, the guest's poll 2.
Outcome playRollbackMatch(bool isHost)
{
    MatchState& state = game.match;
    resetMatch(state, game.robot1, game.robot2, game.floor, game.stars, game.camera, game.random, game.gameSpeed);
    resetHashCheck(session.hashes);
    session.peerOutOfStep = false;
    session.foreignKey = false;
    session.remoteRobot = isHost ? 2 : 1;
    session.peerPlayed = noFrame;
    const uint64_t sentBefore = netBytesSent(session.link);
    const uint64_t receivedBefore = netBytesReceived(session.link);
    const uint64_t wireSentBefore = netWireBytesSent(session.link);
    const uint64_t wireReceivedBefore = netWireBytesReceived(session.link);
    const int robotNumber = isHost ? 1 : 2;
    openMatch(state, &game.pages);
    beginMatchRecords(state);
    startRollbackLink(rollback, session.exchange, state, netPlayOptions.rollbackFrames, session.delay,
                      isHost ? 0 : 1);
    Outcome outcome = Outcome::finished;
    uint32_t differentFrame = 0;
    uint32_t endingFrame = noFrame;
    uint32_t drawnEnd = noFrame; // the frame whose drawn step ended the match, when one did
    uint32_t mostAhead = 0;      // most frames the present ran beyond the other side's keys
    Clock::time_point nextFrameAt = Clock::now();
    resetBalance(session.balance);
    session.remoteKeysEnd = 0;
    session.remoteKeysNew = false;
    uint32_t advantageSampledAt = 0;             // the present when the advantage was last summed
    double advantageHere = 0, advantageThere = 0; // sums of both sides' estimates
    uint32_t advantageSamples = 0;               // estimates summed
    while (endingFrame == noFrame) {
        if (ownKeyDue(rollback, session.exchange)) {
            const uint32_t present = rollback.present;
            const SideInput key = readLocalKey(robotNumber);
            enterOwnKey(rollback, session.exchange, key);
            if (key.keyRead) logLine("net key %02x read at frame %u for frame %u", key.key, present, rollback.localCount - 1);
        }
        sendInputs();
        RollbackHold hold = RollbackHold::none;
        bool waited = false;
        bool lineShown = false;
        const Clock::time_point start = Clock::now();
        for (;;) {
            if (!(waited ? serviceMatch(waitSliceMillis) : drainMatch())) {
                outcome = Outcome::lost;
                break;
            }
            if (session.foreignKey) {
                outcome = Outcome::foreignKey;
                break;
            }
            takeExchangedKeys(rollback, session.exchange);
            if (session.remoteKeysNew) {
                noteRemoteKeys(session.balance, rollback.present, session.remoteKeysEnd, session.delay,
                               netRoundTripMillis(session.link), session.remoteAdvantage);
                session.remoteKeysNew = false;
                // The summary's figures: estimates while the match runs on both sides, after
                // the first second (while the sides even out) and not while this side holds.
                if (rollback.present >= advantageSettleFrames && rollback.present > advantageSampledAt) {
                    advantageSampledAt = rollback.present;
                    advantageHere += session.balance.local;
                    advantageThere += session.balance.remote;
                    ++advantageSamples;
                }
            }
            if (!settleFrames(endingFrame)) {
                outcome = Outcome::lost;
                break;
            }
            if (outOfStep(differentFrame)) {
                outcome = Outcome::outOfStep;
                break;
            }
            if (endingFrame != noFrame) break;
            hold = presentHold(rollback, trialState);
            if (hold == RollbackHold::none) break;
            // Waiting for the other side: asleep, the window kept alive, our keys sent again now and then.
            waited = true;
            if (!lineShown && Clock::now() - start >= waitingLineAfter) {
                showWaitingLine(rollback.present);
                lineShown = true;
            }
            keepResponsive();
            sendAliveIfDue(session.link);
            if (Clock::now() - session.lastSent >= resendEvery) sendInputs();
        }
        if (waited) {
            countStall(rollback.counters, static_cast<uint64_t>(
                std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count()));
        }
        if (outcome != Outcome::finished || endingFrame != noFrame) break;
        // Ahead of the other side on balance: a fraction of a frame later, now and then.
        if (balanceWaitDue(session.balance, rollback.present)) {
            const auto wait = std::chrono::duration_cast<Clock::duration>(
                std::chrono::duration<double>(balanceWaitFrames / framesPerSecond));
            if (netPlayOptions.paceInRealTime) {
                nextFrameAt += wait;
            } else if (!serveFor(wait)) {
                outcome = Outcome::lost;
                break;
            }
        }
        if (netPlayOptions.paceInRealTime && !paceFrame(nextFrameAt)) {
            outcome = Outcome::lost;
            break;
        }
        const uint32_t frame = rollback.present;
        stepPresent(rollback, &game.pages);
        session.freshPicture = false;
        if (presentState(rollback).phase != MatchPhase::playing) drawnEnd = frame;
        mostAhead = std::max(mostAhead, rollback.present - std::min(rollback.present, rollback.confirmed));
    }
    // The other side may have said that the states parted just before it left: that is
    // shown, and the loss still ends the match as a loss.
    const bool linkLost = outcome == Outcome::lost;
    if (linkLost && outOfStep(differentFrame)) outcome = Outcome::outOfStep;
    // Frames of play settled; a match that did not end keeps its last settled state.
    const uint32_t settled = settledFrames(rollback);
    if (endingFrame == noFrame) state = presentState(rollback);
    if (outcome == Outcome::outOfStep) {
        reportOutOfStep(differentFrame);
    } else if (outcome == Outcome::finished) {
        // An end found by playing frames again was not drawn yet: its banner first.
        if (drawnEnd != endingFrame && !state.winnerText.empty())
            composeFrame(state.robot1, state.robot2, state.floor, state.stars, state.winnerText, game.pages);
        outcome = endPlayedMatch(state);
    }
    const RollbackCounters& c = rollback.counters;
    const double seconds = (state.frame + state.endFrame + 1) / framesPerSecond;
    const uint64_t sent = netBytesSent(session.link) - sentBefore;
    const uint64_t received = netBytesReceived(session.link) - receivedBefore;
    const double wireSent = static_cast<double>(netWireBytesSent(session.link) - wireSentBefore) / seconds;
    const double wireReceived = static_cast<double>(netWireBytesReceived(session.link) - wireReceivedBefore) / seconds;
    char summary[400];
    std::snprintf(summary, sizeof summary,
                  "match %u: %u frames, rollbacks %u, frames played again %llu, deepest %u, most ahead %u of %u, "
                  "%u stalls (%.0f ms), advantage %.1f here, %.1f there, %u balancing waits, round trip %u ms, "
                  "sent %.0f B/s, received %.0f B/s, with UDP and IP headers sent %.0f B/s, received %.0f B/s",
                  session.match, endingFrame == noFrame ? settled : state.frame, c.rollbacks,
                  static_cast<unsigned long long>(c.framesRerun), c.deepest,
                  mostAhead, rollback.window, c.stalls, static_cast<double>(c.stallMicros) / 1000.0,
                  advantageSamples == 0 ? 0.0 : advantageHere / advantageSamples,
                  advantageSamples == 0 ? 0.0 : advantageThere / advantageSamples, session.balance.waits,
                  session.roundTripMillis, static_cast<double>(sent) / seconds,
                  static_cast<double>(received) / seconds, wireSent, wireReceived);
    std::fprintf(stderr, "%s: %s\n", netPlayOptions.programName, summary);
    logLine("net summary %s", summary);
    return linkLost ? Outcome::lost : outcome;
}

// The line shown when the other side, which plays robot `robotNumber`, sent a key that robot does not have.
std::string foreignKeyMessage(int robotNumber)
{
    return "the other player sent a key robot " + std::to_string(robotNumber) + " does not have: refused";
}

// Plays the prepared match in the mode both sides agreed on.
Outcome playMatchAcross(bool isHost)
{
    return netPlayOptions.mode == NetMode::rollback ? playRollbackMatch(isHost) : playNetMatch(isHost);
}

// Exchanges handshakes with a freshly connected other side. Returns "" when they agree,
// "refused" when the host turned us away, "lost", or the line naming the difference.
std::string handshake()
{
    NetPacket mine{};
    mine.kind = PacketKind::hello;
    mine.hello = session.hello;
    sendPacket(mine);
    Clock::time_point start = Clock::now();
    while (Clock::now() - start < handshakeLimit) {
        keepResponsive();
        NetEvent ev = serviceNet(session.link, 10);
        if (ev.kind == NetEventKind::lost) return "lost";
        if (ev.kind != NetEventKind::packet) continue;
        if (ev.packet.kind == PacketKind::refuse) return "refused";
        if (ev.packet.kind != PacketKind::hello) {
            ++session.staleDropped;
            continue;
        }
        session.peerHello = ev.packet.hello;
        return handshakeDifference(session.hello, ev.packet.hello);
    }
    return "lost";
}

int runHost()
{
    const uint16_t port = netLocalPort(session.link);
    logLine("net hosting port %u", port);
    for (;;) {
        const std::string waiting = "Waiting for a guest on port " + std::to_string(port) + "...";
        report(waiting);
        showLine(waiting);
        for (;;) {
            NetEvent ev = serviceNet(session.link, 10);
            if (ev.kind == NetEventKind::connected) break;
            if (keyWaiting() && nextKey() == keyEscape) {
                closeNet(session.link);
                return 0;
            }
        }
        std::string difference = handshake();
        if (difference == "lost") {
            report("connection lost");
            dropPeer(session.link);
            continue;
        }
        if (!difference.empty()) {
            showMessage(difference);
            // The guest leaves on its own; cut it off if it does not.
            Clock::time_point start = Clock::now();
            while (session.link.connected && Clock::now() - start < mismatchLeaveLimit) serviceNet(session.link, 10);
            dropPeer(session.link);
            continue;
        }
        report("a guest has joined");
        for (;;) {
            startKeepalive(session.link);
            const bool play = runMenu(game.settings);
            const bool lostInMenu = stopKeepalive(session.link);
            if (!play) {
                closeNet(session.link);
                return 0;
            }
            if (lostInMenu || !session.link.connected) {
                showMessage("connection lost");
                dropPeer(session.link);
                break;
            }
            const uint32_t seed = clockSeed();
            ++session.match;
            NetPacket start{};
            start.kind = PacketKind::matchStart;
            start.matchStart = matchStartFor(game.settings, seed, session.match);
            session.delay = agreedDelay(session.hello.delay, session.peerHello.delay, netRoundTripMillis(session.link));
            start.matchStart.delay = session.delay;
            sendPacket(start);
            // The guest has netSilenceLimitMillis from the match start to send its first frame.
            noteHeard(session.link);
            prepareMatch(seed);
            Outcome outcome = playMatchAcross(true);
            if (outcome == Outcome::lost) {
                showMessage("connection lost");
                dropPeer(session.link);
                break;
            }
            if (outcome == Outcome::foreignKey) {
                showMessage(foreignKeyMessage(2));
                dropPeer(session.link);
                break;
            }
        }
    }
}

// Ends the session with a status and the message saying why: on standard error and in the
// log now, and on the window's text screen until a key, as a runtime error is shown.
int endSession(int status, const std::string& text)
{
    report(text);
    std::string shown;
    for (const std::string& line : wrapText(text, textScreenLineChars)) shown += (shown.empty() ? "" : "\n") + line;
    keepFailureMessage(status, shown);
    closeNet(session.link);
    return status;
}

// Ends the guest once the host is gone: it left on purpose, or the link was lost.
int guestLost(bool left)
{
    return endSession(left ? netLeftStatus : netLostStatus, left ? "the host left" : "connection lost");
}

int runGuest()
{
    const std::string error = startNetJoin(session.link, netPlayOptions.join);
    if (!error.empty()) return endSession(netSetupStatus, error);
    const std::string where = netPlayOptions.join.name + ":" + std::to_string(netPlayOptions.join.port);
    showLine("Joining " + where + "...");
    for (;;) {
        keepResponsive();
        NetEvent ev = serviceNet(session.link, 10);
        if (ev.kind == NetEventKind::connected) break;
        if (ev.kind == NetEventKind::lost) return endSession(netLostStatus, "no answer from " + where);
    }
    std::string difference = handshake();
    if (difference == "lost") return endSession(netLostStatus, "connection lost");
    if (difference == "refused") return endSession(netRefusedStatus, "the host at " + where + " already has a guest");
    if (!difference.empty()) return endSession(netMismatchStatus, difference);
    for (;;) {
        report("Waiting for the host...");
        showLine("Waiting for the host...");
        MatchStartPacket start{};
        bool started = false;
        while (!started) {
            sendAliveIfDue(session.link);
            NetEvent ev = serviceNet(session.link, 10);
            if (ev.kind == NetEventKind::lost) return guestLost(ev.left);
            if (ev.kind == NetEventKind::packet && ev.packet.kind == PacketKind::matchStart &&
                ev.packet.matchStart.match > session.match) {
                start = ev.packet.matchStart;
                started = true;
            } else if (ev.kind == NetEventKind::packet && ev.packet.kind != PacketKind::alive) {
                ++session.staleDropped;
            }
            if (!started && keyWaiting() && nextKey() == keyEscape) {
                closeNet(session.link);
                return 0;
            }
        }
        session.match = start.match;
        session.delay = start.delay;
        settingsFromMatchStart(start, game.settings);
        prepareMatch(start.seed);
        const Outcome outcome = playMatchAcross(false);
        if (outcome == Outcome::foreignKey) return endSession(netProtocolStatus, foreignKeyMessage(1));
        if (outcome == Outcome::lost) return guestLost(session.peerLeft);
    }
}

} // namespace

SideInput keyForRobot(uint8_t key, int robotNumber)
{
    constexpr char letters[] = "edcrfvtgbzx";
    constexpr char digits[] = "741852963.0";
    constexpr size_t keys = sizeof letters - 1;
    const char* own = robotNumber == 1 ? letters : digits;
    const char* other = robotNumber == 1 ? digits : letters;
    for (size_t i = 0; i < keys; ++i) {
        if (key == static_cast<uint8_t>(own[i]) || key == static_cast<uint8_t>(other[i]))
            return SideInput{1, static_cast<uint8_t>(own[i])};
    }
    if (key == keyZoomIn || key == keyZoomOut || key == keyOrbit || key == keyHelp || key == keyEscape)
        return SideInput{1, key};
    return SideInput{};
}

bool keyOfRobot(SideInput input, int robotNumber)
{
    if (input.keyRead == 0) return input.key == 0;
    const SideInput own = keyForRobot(input.key, robotNumber);
    return own.keyRead != 0 && own.key == input.key;
}

FrameInput netFrameInput(SideInput host, SideInput guest)
{
    FrameInput input{};
    input.polls[0].keyRead = host.keyRead != 0;
    input.polls[0].key = host.key;
    input.polls[1].keyRead = guest.keyRead != 0;
    input.polls[1].key = guest.key;
    return input;
}

std::vector<std::string> wrapText(std::string_view text, size_t width)
{
    std::vector<std::string> lines;
    if (width == 0) width = 1;
    std::string line;
    size_t at = 0;
    while (at < text.size()) {
        if (text[at] == ' ') {
            ++at;
            continue;
        }
        size_t end = text.find(' ', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view word = text.substr(at, end - at);
        at = end;
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            lines.push_back(line);
            line.clear();
        }
        // A word longer than a line is cut where the line ends.
        while (word.size() > width) {
            if (!line.empty()) {
                lines.push_back(line);
                line.clear();
            }
            lines.emplace_back(word.substr(0, width));
            word.remove_prefix(width);
        }
        if (!line.empty()) line += ' ';
        line += word;
    }
    if (!line.empty() || lines.empty()) lines.push_back(line);
    return lines;
}

std::string handshakeDifference(const HelloPacket& here, const HelloPacket& there)
{
    std::string out;
    auto add = [&out](const std::string& what) { out += (out.empty() ? "" : ", ") + what; };
    if (here.protocol != there.protocol)
        add("protocol " + std::to_string(here.protocol) + " here, " + std::to_string(there.protocol) + " there");
    if (!sameText(here.programVersion, there.programVersion))
        add("program version " + std::string(here.programVersion.chars, here.programVersion.length) + " here, " +
            std::string(there.programVersion.chars, there.programVersion.length) + " there");
    if (here.shapeHash != there.shapeHash) add("shape file Rob.crd differs");
    if (here.mode != there.mode)
        add(std::string(here.mode == NetMode::lockstep ? "lockstep" : "rollback") + " here, " +
            (there.mode == NetMode::lockstep ? "lockstep" : "rollback") + " there");
    if (here.delay != there.delay && here.delay != netPickDelay && there.delay != netPickDelay)
        add("input delay " + std::to_string(here.delay) + " here, " + std::to_string(there.delay) + " there");
    if (here.rollbackFrames != there.rollbackFrames)
        add("rollback frames " + std::to_string(here.rollbackFrames) + " here, " + std::to_string(there.rollbackFrames) +
            " there");
    return out.empty() ? out : "the other player's game differs: " + out;
}

uint8_t pickLockstepDelay(uint32_t roundTripMillis)
{
    const double frames = std::ceil((roundTripMillis / 2.0 + delayMarginMillis) * framesPerSecond / 1000.0);
    return static_cast<uint8_t>(std::clamp(frames, static_cast<double>(netDefaultDelay), static_cast<double>(netMaxDelay)));
}

uint8_t agreedDelay(uint8_t here, uint8_t there, uint32_t roundTripMillis)
{
    if (here != netPickDelay) return here;
    if (there != netPickDelay) return there;
    return pickLockstepDelay(roundTripMillis);
}

MatchStartPacket matchStartFor(const MatchSettings& settings, uint32_t seed, uint16_t match)
{
    MatchStartPacket m{};
    m.match = match;
    m.seed = seed;
    m.gameSpeed = settings.gameSpeedSetting;
    for (int p = 0; p < 2; ++p) {
        const PlayerSettings& player = settings.players[p + 1];
        m.players[p].byComputer = player.byComputer ? 1 : 0;
        m.players[p].computerSpeed = player.computerSpeedSetting;
        m.players[p].name = makeNetText(player.robotName.data(), player.robotName.size());
    }
    return m;
}

void settingsFromMatchStart(const MatchStartPacket& start, MatchSettings& settings)
{
    settings.gameSpeedSetting = start.gameSpeed;
    for (int p = 0; p < 2; ++p) {
        PlayerSettings& player = settings.players[p + 1];
        player.byComputer = start.players[p].byComputer != 0;
        player.computerSpeedSetting = start.players[p].computerSpeed;
        player.robotName.assign(start.players[p].name.chars, start.players[p].name.length);
    }
}

int openNetPlay()
{
    session = Session{};
    std::string error;
    if (netPlayOptions.role == NetRole::host) {
        const char* bind = netPlayOptions.bindAddress.empty() ? nullptr : netPlayOptions.bindAddress.c_str();
        error = startNetHost(session.link, bind, netPlayOptions.port);
    } else {
        error = checkJoinAddress(netPlayOptions.join);
    }
    return error.empty() ? 0 : endSession(netSetupStatus, error);
}

int runNetPlay(ReplayRecorder* matchRecorder)
{
    recorder = matchRecorder;
    // The shape file is found (in whatever spelling it has) before the handshake hashes it;
    // every match reads the robots from it again.
    game.shapeFile = readShapeFile(game.robot1, game.startDirectory + "Rob.crd");
    session.hello = makeHello();
    try {
        return netPlayOptions.role == NetRole::host ? runHost() : runGuest();
    } catch (const ProgramExit&) {
        // Ctrl+Break or a runtime error: the other side is told before the program ends.
        closeNet(session.link);
        throw;
    }
}
