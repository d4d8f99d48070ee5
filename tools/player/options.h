#pragma once
// The headless player's command line: its option table and what the options ask for.

#include <cstdint>
#include <span>
#include <string>

#include "cli/command_line.h"
#include "gif/gif.h"
#include "netopts/net_options.h"

// The run a command line asks for.
struct Options {
    std::string script;      // "": none (only with a replay)
    std::string outDir;      // where relative PNG paths go
    std::string logPath;     // "" or "-": standard output
    std::string programPath; // "" : the tool's own path
    uint64_t limitMicros = 3600ull * 1000000ull; // virtual time after which Ctrl+Break ends the run
    std::string gifPath;     // "": no GIF
    GifSize gifSize{gifDefaultWidth, gifDefaultHeight}; // the GIF's size
    uint32_t gifFrom = 1;    // first match frame (retrace) in the GIF
    uint32_t gifTo = UINT32_MAX; // last one
    bool force = false;      // an existing output file is replaced
    std::string recordPath;  // "": no recording; else the matches played are written there
    std::string replayPath;  // "": play the script; else play the recorded matches
    bool verify = false;     // with a replay: check its stored hashes only, no pictures
    uint32_t syncDepth = 0;  // 0: no sync test; else frames played again after each frame
    std::string netLogPath;  // "": no network log
};

// What a command line asks the tool to do.
enum class ToolRequest {
    run,     // play: the options are good
    help,    // show the usage text
    version, // show the version
    bad,     // a usage error: error holds its one-line message
};

// The tool's options in the order of its help text.
std::span<const OptionRow> toolOptionTable();

// Reads argv[1..argc-1] into options and the network options net. Stops at the first
// --help or --version, or at the first error (its message in error, bytes from outside
// escaped).
ToolRequest parseToolOptions(int argc, const char* const* argv, Options& options, NetPlayOptions& net,
                             std::string& error);
