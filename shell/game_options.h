#pragma once
// The windowed game's command line: its option table and what the options set.

#include <cstdio>
#include <string>

#include "platform/display.h"
#include "netopts/net_options.h"

// Everything the game's command line can set; the defaults are the plain game.
struct GameOptions {
    DisplayOptions display; // how the window opens and scales
    std::string controllerMappings; // text of the --controller-db file, "" for none
    std::string recordPath; // --record: every match of the run is written there ("" for none)
    std::string replayPath; // --replay: the recorded matches are shown instead of the menu
    bool force = false;     // --force: an existing record file is replaced
    NetPlayOptions net;     // play across two machines: --host, --join, --delay, --bind
};

// Reads the game's command line into `options`. Prints --help and --version to `out`
// and errors to `err`. Returns -1 to go on and play, else the status to exit with.
int readGameOptions(int argc, const char* const* argv, GameOptions& options, std::FILE* out, std::FILE* err);
