/*
 * Defines the player tool's option table and turns a command line into a request to run, to show
 * help or the version, or to report an error. The same table serves the parser and, through
 * toolOptionTable, callers that need its rows. Parsing goes in two passes: the given options are
 * first copied one by one into Options and NetPlayOptions, then the rules that tie options
 * together are checked, when their order no longer matters. One error string runs through both
 * passes, and the first message put in it decides the outcome.
 */
#include "tools/player/options.h"

#include <array>

#include "platform/printable.h"
#include "rollback/rollback.h"
#include "tools/player/script.h"

namespace {

// The tool's own numbers for its options.
enum OptionId { optOut, optLog, optProgram, optLimit, optHelp, optVersion, optGif, optGifSize, optFrom, optTo, optForce, optRecord, optReplay, optVerify, optSyncTest,
                // optNet is handed to netOptionRows as the id for the network rows, and the switch
                // passes whatever arrives under it to readNetOption, so those options need no
                // cases of their own here.
                optNet, optNetLog };

// The options before the network ones, then those after them, in the order of the help text.
constexpr auto toolFirstOptions = std::to_array<OptionRow>({
    {optOut, "out", 0, ArgumentKind::required, "DIR", "folder for the PNG files named with relative paths (default: .)"},
    {optLog, "log", 0, ArgumentKind::required, "FILE", "write the frame log there (default: standard output, '-')"},
    {optProgram, "program", 0, ArgumentKind::required, "PATH",
     "pretend the program file is PATH; the game reads Rob.crd beside it (or in ../share/games/roboduel/)"},
    {optLimit, "limit", 0, ArgumentKind::required, "SECONDS",
     "virtual time after which Ctrl+Break ends the run (default 3600)"},
    {optGif, "gif", 0, ArgumentKind::required, "OUT.gif", "write the match frames as an animated GIF"},
    {optGifSize, "gif-size", 0, ArgumentKind::required, "WxH", "size of the GIF in pixels (default 640x480)"},
    {optFrom, "from", 0, ArgumentKind::required, "F", "first match frame in the GIF, counted as 'frame N' lines count (default 1)"},
    {optTo, "to", 0, ArgumentKind::required, "F", "last match frame in the GIF (default: the last)"},
    {optForce, "force", 0, ArgumentKind::none, nullptr, "replace an existing output file (a regular file only)"},
    {optRecord, "record", 0, ArgumentKind::required, "FILE", "write the matches the script plays to FILE as a replay"},
    {optReplay, "replay", 0, ArgumentKind::required, "FILE",
     "play the matches recorded in FILE (SCRIPT optional: its 'frame N png' lines)"},
    {optVerify, "verify", 0, ArgumentKind::none, nullptr,
     "with --replay: check every stored state hash, draw nothing, report the frames checked"},
    {optSyncTest, "synctest", 0, ArgumentKind::required, "N",
     "after every frame, play the last N (1..30) again and compare each state hash"},
});
// Kept apart from the first table so that the network rows can be joined in between.
constexpr auto toolLastOptions = std::to_array<OptionRow>({
    {optNetLog, "net-log", 0, ArgumentKind::required, "FILE",
     "across machines: write each frame's keys and state hash, and the link's events, there"},
    {optHelp, "help", 'h', ArgumentKind::none, nullptr, "show this text and exit"},
    {optVersion, "version", 0, ArgumentKind::none, nullptr, "show the version and exit"},
});
constexpr auto toolOptions = joinOptionTables(
    toolFirstOptions, netOptionRows(optNet, "play robot 1 against a guest on another machine (0: any free port)"),
    toolLastOptions);

} // namespace

std::span<const OptionRow> toolOptionTable()
{
    // The span points into a namespace-scope constant, so it stays valid for the whole run.
    return toolOptions;
}

// Returns bad exactly when error ends up non-empty. Help and version return from inside the loop,
// so they skip the checks between options, but only if nothing before them failed: "--help --limit
// 0" gives help, while "--limit 0 --help" gives bad. Options and net may be partly filled on any
// result other than run.
ToolRequest parseToolOptions(int argc, const char* const* argv, Options& options, NetPlayOptions& net,
                             std::string& error)
{
    CommandLine line;
    error = parseCommandLine(toolOptions, argc, argv, line);
    for (const GivenOption& given : line.options) {
        // Also catches a failure of parseCommandLine itself. Without this stop, a later option's
        // successful read would overwrite the earlier message with an empty one.
        if (!error.empty()) {
            break;
        }
        switch (given.row->id) {
        case optHelp:
            return ToolRequest::help;
        case optVersion:
            return ToolRequest::version;
        case optOut:
            options.outDir = given.value;
            break;
        case optLog:
            options.logPath = given.value;
            break;
        case optProgram:
            options.programPath = given.value;
            break;
        case optGif:
            options.gifPath = given.value;
            break;
        case optGifSize:
            error = readSize(given, 1, gifMaxSide, options.gifSize.width, options.gifSize.height);
            break;
        case optFrom:
        case optTo: {
            long long frame = 0;
            // The upper bound lets an accepted frame number fit the uint32_t it is cast to.
            error = readInteger(given, 1, UINT32_MAX, frame);
            (given.row->id == optFrom ? options.gifFrom : options.gifTo) = static_cast<uint32_t>(frame);
            break;
        }
        case optForce:
            options.force = true;
            break;
        case optRecord:
            options.recordPath = given.value;
            break;
        case optReplay:
            options.replayPath = given.value;
            break;
        case optVerify:
            options.verify = true;
            break;
        case optSyncTest: {
            long long depth = 0;
            error = readInteger(given, rollbackMinFrames, rollbackMaxFrames, depth);
            options.syncDepth = static_cast<uint32_t>(depth);
            break;
        }
        case optNet:
            error = readNetOption(given, net);
            break;
        case optNetLog:
            options.netLogPath = given.value;
            break;
        case optLimit: {
            uint64_t micros = 0;
            // Zero is refused along with text that does not parse. The value is stored below even
            // then, but the error keeps the run from starting.
            if (!parseDecimalMicros(given.value, 1000000, micros) || micros == 0) {
                error = "--limit needs a positive number of seconds, got '" + printableBytes(given.value) + "'";
            }
            options.limitMicros = micros;
            break;
        }
        }
    }
    // Waits until all options are read because --from may stand before --gif. If several of these
    // options lack --gif, the last one given is named.
    if (error.empty() && options.gifPath.empty()) {
        for (const GivenOption& given : line.options) {
            const int id = given.row->id;
            if (id == optGifSize || id == optFrom || id == optTo) {
                error = optionLabel(given) + " needs --gif";
            }
        }
    }
    if (error.empty()) {
        error = checkNetOptions(net);
    }
    // The twin's frames take no real time; in rollback play they are held to the
    // display's rate, so that how far a side runs ahead depends on the link as it would.
    net.paceInRealTime = net.mode == NetMode::rollback;
    if (error.empty() && !options.netLogPath.empty() && net.role == NetRole::none) {
        error = "--net-log needs --host or --join";
    }
    // Equal numbers pass and select a single frame: "--from 5 --to 5" is accepted, "--from 6 --to
    // 5" is not. When only one of the two is given, it is compared with the other's default from
    // Options.
    if (error.empty() && options.gifFrom > options.gifTo) {
        error = "--from " + std::to_string(options.gifFrom) + " comes after --to " + std::to_string(options.gifTo);
    }
    if (error.empty() && options.verify && options.replayPath.empty()) {
        error = "--verify needs --replay";
    }
    if (error.empty() && !options.replayPath.empty() && !options.recordPath.empty()) {
        error = "--replay cannot be given with --record";
    }
    if (error.empty() && options.verify && !options.gifPath.empty()) {
        error = "--verify draws no pictures: it cannot be given with --gif";
    }
    // A replay can do without a script but may still have one; two are refused either way.
    if (error.empty() && line.positionals.empty() && options.replayPath.empty()) {
        error = "missing the SCRIPT argument";
    } else if (error.empty() && line.positionals.size() > 1) {
        error = "only one script, got '" + printableBytes(line.positionals[1]) + "' too";
    }
    if (!error.empty()) {
        return ToolRequest::bad;
    }
    // Without a positional argument, which only a replay gets this far with, options.script keeps
    // the value the caller passed in.
    if (!line.positionals.empty()) {
        options.script = line.positionals.front();
    }
    return ToolRequest::run;
}

