#pragma once
// Play across two machines: the host plays robot 1 and runs the menu, the guest plays
// robot 2 and waits for the host's matches. Both step the same match in lockstep, each
// frame reading the keys both sides entered for it.

#include <cstdint>
#include <cstdio>
#include <string>

#include "cli/command_line.h"
#include "frontend/menu.h"
#include "match/state.h"
#include "net/packet.h"
#include "net/transport.h"

struct ReplayRecorder;

// Exit statuses of a guest (and of a host that cannot start).
constexpr int netLostStatus = 10;    // the other side was lost or never answered
constexpr int netMismatchStatus = 11; // the two games differ (versions, shape file, mode, delay)
constexpr int netRefusedStatus = 12; // the host already has a guest
constexpr int netSetupStatus = 13;   // cannot listen on the port, or the host's name is unknown

// Input delay in frames unless --delay says otherwise.
constexpr uint8_t netDefaultDelay = 3;

// How this run plays across machines, from the command line.
struct NetPlayOptions {
    NetRole role = NetRole::none;    // none: the plain game
    uint16_t port = netDefaultPort;  // the port a host listens on (0: any free one)
    std::string bindAddress;         // the address a host listens on, "" for every one
    JoinAddress join;                // the host a guest joins
    uint8_t delay = netDefaultDelay; // input delay in frames, 0..netMaxDelay
    bool delayGiven = false;         // --delay was given (rollback's own default does not apply)
    NetMode mode = NetMode::lockstep; // lockstep, or rollback (--rollback)
    uint8_t rollbackFrames = 0;      // rollback: most frames played beyond the other side's keys, else 0
    bool paceInRealTime = false;     // rollback frames held to the display's rate in real time, as a
                                     // window's retrace holds them (set for the headless twin)
    std::FILE* log = nullptr;        // a line per networked frame and per event, or null
};

// The options of this run; set before runProgram.
extern NetPlayOptions netPlayOptions;

// The key of the robot this machine plays for a key read here: either pad and either
// pair of walk keys become that robot's, the camera keys, help and Escape stay; any other
// key reads as none.
SideInput keyForRobot(uint8_t key, int robotNumber);
// The frame's two polls: the host's key first, then the guest's.
FrameInput netFrameInput(SideInput host, SideInput guest);
// What two handshakes differ in, as one line ("" when they agree).
std::string handshakeDifference(const HelloPacket& here, const HelloPacket& there);
// The match start a host sends for its settings and seed, and the settings a guest takes from it.
MatchStartPacket matchStartFor(const MatchSettings& settings, uint32_t seed, uint16_t match);
// Fills settings from a host's match start.
void settingsFromMatchStart(const MatchStartPacket& start, MatchSettings& settings);
// Takes one of the options --host [PORT], --join HOST[:PORT], --delay N, --bind ADDRESS,
// --rollback [N] (by its long name) into options; "" or a one-line message.
std::string readNetOption(const GivenOption& given, NetPlayOptions& options);
// Checks the network options taken together; "" or a one-line message.
std::string checkNetOptions(const NetPlayOptions& options, bool delayGiven, bool bindGiven);
// Runs host or guest after the graphics are open, until the host quits or the guest
// ends; returns the exit status. Each match is recorded when recorder is not null (a
// match stopped out of step keeps the frames up to there).
int runNetPlay(ReplayRecorder* recorder);
