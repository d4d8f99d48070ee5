#pragma once
// Play across two machines: the host plays robot 1 and runs the menu, the guest plays
// robot 2 and waits for the host's matches. Both step the same match in lockstep, each
// frame reading the keys both sides entered for it.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/menu.h"
#include "match/state.h"
#include "net/packet.h"
#include "net/transport.h"
#include "netopts/net_options.h"

struct ReplayRecorder;

// Exit statuses of a guest (and of a host that cannot start).
constexpr int netLostStatus = 10;    // the other side was lost or never answered
constexpr int netMismatchStatus = 11; // the two games differ (versions, shape file, mode, delay)
constexpr int netRefusedStatus = 12; // the host already has a guest
constexpr int netSetupStatus = 13;   // cannot listen on the port, or the host's name is unknown
constexpr int netLeftStatus = 14;    // the host left (quit, or ended with Ctrl+Break)
constexpr int netProtocolStatus = 15; // the host broke the protocol (sent keys of the guest's robot)

// The options of this run; set before runProgram.
extern NetPlayOptions netPlayOptions;

// The key of the robot this machine plays for a key read here: either pad and either
// pair of walk keys become that robot's, the camera keys, help and Escape stay; any other
// key reads as none.
SideInput keyForRobot(uint8_t key, int robotNumber);
// True when a key the other side sent for a frame may come from the machine playing
// robotNumber: no key, a key of that robot's block as keyForRobot makes it, or a key acting
// on both screens (camera, help, Escape).
bool keyOfRobot(SideInput input, int robotNumber);
// The frame's two polls: the host's key first, then the guest's.
FrameInput netFrameInput(SideInput host, SideInput guest);
// A text broken at spaces into lines of at most width characters (a longer word is cut).
std::vector<std::string> wrapText(std::string_view text, size_t width);
// What two handshakes differ in, as one line ("" when they agree).
std::string handshakeDifference(const HelloPacket& here, const HelloPacket& there);
// The lockstep input delay for a round trip: the frames half of it lasts, and half a frame
// more, at least netDefaultDelay and at most netMaxDelay.
uint8_t pickLockstepDelay(uint32_t roundTripMillis);
// The input delay of a match from both sides' hello delays: the one given (a handshake
// refuses two different ones), else picked for the round trip.
uint8_t agreedDelay(uint8_t here, uint8_t there, uint32_t roundTripMillis);
// The match start a host sends for its settings and seed (its delay left 0 for the caller to
// set), and the settings a guest takes from it.
MatchStartPacket matchStartFor(const MatchSettings& settings, uint32_t seed, uint16_t match);
// Fills settings from a host's match start.
void settingsFromMatchStart(const MatchStartPacket& start, MatchSettings& settings);
// Before the loading line: opens a host's port, or looks up a guest's host. Returns 0, or
// the setup status with its message kept to be shown as a runtime error's.
int openNetPlay();
// Runs host or guest after the graphics are open, until the host quits or the guest
// ends; returns the exit status. Each match is recorded when recorder is not null (a
// match stopped out of step keeps the frames up to there).
int runNetPlay(ReplayRecorder* recorder);
