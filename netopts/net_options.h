#pragma once
// The network options both programs take (--host, --join, --delay, --rollback, --bind):
// their rows of an option table, and the reader that checks their values.

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "cli/command_line.h"
#include "net/packet.h"
#include "net/transport.h"

// Fewest frames of input delay lockstep picks without --delay (a LAN needs no more).
constexpr uint8_t netDefaultDelay = 3;

// How this run plays across machines, from the command line.
struct NetPlayOptions {
    NetRole role = NetRole::none;    // none: the plain game
    uint16_t port = netDefaultPort;  // the port a host listens on (0: any free one)
    std::string bindAddress;         // the address a host listens on, "" for every one
    bool bindGiven = false;          // --bind was given
    JoinAddress join;                // the host a guest joins
    uint8_t delay = netDefaultDelay; // input delay in frames, 0..netMaxDelay
    bool delayGiven = false;         // --delay was given (rollback's own default does not apply)
    NetMode mode = NetMode::lockstep; // lockstep, or rollback (--rollback)
    uint8_t rollbackFrames = 0;      // rollback: most frames played beyond the other side's keys, else 0
    bool paceInRealTime = false;     // rollback frames held to the display's rate in real time, as a
                                     // window's retrace holds them (set for the headless twin)
    std::FILE* log = nullptr;        // a line per networked frame and per event, or null
    const char* programName = "roboduel"; // the name that starts each line on standard error
};

// The network options' rows for a program's option table, in the order of its help text, all
// with the one id the program gives them (readNetOption tells them apart by name);
// hostHelp is the help line of --host, which names the program's own default port.
constexpr std::array<OptionRow, 5> netOptionRows(int id, const char* hostHelp)
{
    return {{
        {id, "host", 0, ArgumentKind::optional, "PORT", hostHelp},
        {id, "join", 0, ArgumentKind::required, "HOST[:PORT]", "play robot 2 in the matches of a host"},
        {id, "delay", 0, ArgumentKind::required, "N",
         "input delay in frames across machines, 0 to 15 (default: picked from the round trip, 3 or more; "
         "1 with --rollback)"},
        {id, "rollback", 0, ArgumentKind::optional, "N",
         "across machines: act on the other side's predicted keys, at most N frames ahead (1..30, default 8)"},
        {id, "bind", 0, ArgumentKind::required, "ADDRESS", "the address a host listens on (default: every one)"},
    }};
}

// Takes one of the options --host [PORT], --join HOST[:PORT], --delay N, --bind ADDRESS,
// --rollback [N] (by its long name) into options; "" or a one-line message.
std::string readNetOption(const GivenOption& given, NetPlayOptions& options);
// Checks the network options taken together, once all are read; "" or a one-line message.
std::string checkNetOptions(const NetPlayOptions& options);
