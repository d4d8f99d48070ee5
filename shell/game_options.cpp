/*
 * Turns the windowed game's arguments into a GameOptions and decides whether the program goes on.
 * One joined option table serves both the parser and the printed help, so a row added there shows
 * up in both. Parsing yields a list of given options, which a loop applies in order; checks that
 * involve several options follow once all of them are known. A single error string runs through
 * these steps: the first one to fill it stops the later ones, and it is reported at the end.
 */
#include "shell/game_options.h"

#include <array>
#include <string>

#include "cli/command_line.h"
#include "install_paths.h"
#include "netopts/net_options.h"
#include "platform/padmappings.h"

namespace {

constexpr const char* programName = "roboduel";

// Bounds of a window side given with --window, in pixels.
constexpr int minWindowSide = 100;
constexpr int maxWindowSide = 16384;

// Each id links a table row to its case in readGameOptions. optNet is the one id handed to
// netOptionRows; readNetOption gets the whole given option, so it can tell the network options
// apart.
enum OptionId { optHelp, optVersion, optFullscreen, optWindow, optScale, optRecord, optReplay, optForce, optControllerDb, optNet };

// New options go here, and their effect in readGameOptions below: the game's own before
// the network options, then those after them, in the order of the help text.
constexpr auto gameFirstOptions = std::to_array<OptionRow>({
    {optFullscreen, "fullscreen", 0, ArgumentKind::none, nullptr, "start on the whole screen (F11 switches back)"},
    {optWindow, "window", 0, ArgumentKind::required, "WIDTHxHEIGHT", "open a window of this size in pixels"},
    {optScale, "scale", 0, ArgumentKind::required, "integer|smooth",
     "picture size: whole multiples only, or filling the window (default)"},
    {optControllerDb, "controller-db", 0, ArgumentKind::required, "FILE",
     "add the gamepad mappings in FILE (lines as in SDL_GAMECONTROLLERCONFIG)"},
    {optRecord, "record", 0, ArgumentKind::required, "FILE", "write every match of the run to FILE as a replay"},
    {optReplay, "replay", 0, ArgumentKind::required, "FILE", "show the matches recorded in FILE, then end (Escape ends at once)"},
    {optForce, "force", 0, ArgumentKind::none, nullptr, "let --record replace an existing FILE"},
});
constexpr auto gameLastOptions = std::to_array<OptionRow>({
    {optHelp, "help", 'h', ArgumentKind::none, nullptr, "show this text and exit"},
    {optVersion, "version", 0, ArgumentKind::none, nullptr, "show the version and exit"},
});
constexpr auto gameOptions = joinOptionTables(
    gameFirstOptions, netOptionRows(optNet, "play robot 1 against a guest on another machine (port 41770)"),
    gameLastOptions);

// The order matters: readGameOptions takes index 0 as Scaling::integer and any other index as
// Scaling::smooth.
constexpr const char* scaleWords[] = {"integer", "smooth"};

// The key lines are typed by hand, not built from padKeys1 and padKeys2, so a change of keys must
// be repeated here. Those strings run by columns, this text by rows: "741852963" appears as 7 8 9,
// 4 5 6, 1 2 3.
void printHelp(std::FILE* to)
{
    std::fprintf(to,
                 "usage: %s [OPTION]...\n"
                 "Two robots fight on a floor square among the stars, steered from one keyboard\n"
                 "or by the computer. A menu driven by the mouse sets up each match.\n"
                 "\n"
                 "Options:\n",
                 programName);
    printOptionTable(to, gameOptions);
    std::fputs("\n"
               "Keys in a match (player 1 / player 2):\n"
               "  punch, guard high, punch       e r t / 7 8 9\n"
               "  kick, guard middle, kick       d f g / 4 5 6\n"
               "  low kick, guard low, low kick  c v b / 1 2 3\n"
               "  walk away, walk towards        z x   / . 0\n"
               "  + - zoom, * turn the camera, h help, Escape ends the match,\n"
               "  F11 or Alt+Enter switches between window and full screen.\n"
               "A gamepad per player works too (layout in the manual page).\n"
               "\n",
               to);
    // README.md is joined on directly, so installedGameDocs has to bring its own trailing
    // separator.
    std::fprintf(to, "More in the manual page roboduel(6) and in %sREADME.md.\n", installedGameDocs);
}

} // namespace

int readGameOptions(int argc, const char* const* argv, GameOptions& options, std::FILE* out, std::FILE* err)
{
    CommandLine line;
    std::string error = parseCommandLine(gameOptions, argc, argv, line);
    if (error.empty() && !line.positionals.empty()) {
        error = "unexpected argument '" + line.positionals.front() + "'";
    }
    // Order counts here: "--help --window bad" prints the help and returns 0, while "--window bad
    // --help" reports the size. An error from parsing or a stray argument comes before both, since
    // the loop then stops before its first option.
    for (const GivenOption& given : line.options) {
        if (!error.empty()) {
            break;
        }
        switch (given.row->id) {
        case optHelp:
            printHelp(out);
            return 0;
        case optVersion:
            printVersion(out, programName);
            return 0;
        case optFullscreen:
            options.display.fullscreen = true;
            break;
        case optWindow:
            error = readSize(given, minWindowSide, maxWindowSide, options.display.windowWidth,
                             options.display.windowHeight);
            break;
        case optControllerDb: {
            // A file that cannot be used is not a usage error: one line, no hint.
            const std::string bad = readControllerMappings(given.value, options.controllerMappings);
            // Returning here skips reportUsageError and the checks after the loop.
            if (!bad.empty()) {
                std::fprintf(err, "%s: %s %s\n", programName, optionLabel(given).c_str(), bad.c_str());
                return usageStatus;
            }
            break;
        }
        case optRecord:
            options.recordPath = given.value;
            break;
        case optReplay:
            options.replayPath = given.value;
            break;
        case optForce:
            options.force = true;
            break;
        case optNet:
            error = readNetOption(given, options.net);
            break;
        case optScale: {
            int choice = 0;
            error = readChoice(given, scaleWords, choice);
            // This runs even when readChoice fails; the error then keeps the caller from going on
            // with the value.
            options.display.scaling = choice == 0 ? Scaling::integer : Scaling::smooth;
            break;
        }
        }
    }
    // Checked after the loop so that the options may come in either order. An empty path counts as
    // not given.
    if (error.empty() && !options.recordPath.empty() && !options.replayPath.empty()) {
        error = "--record and --replay cannot be given together";
    }
    // "--force --replay FILE" ends here too, because only a record path satisfies it.
    if (error.empty() && options.force && options.recordPath.empty()) {
        error = "--force needs --record";
    }
    if (error.empty()) {
        error = checkNetOptions(options.net);
    }
    if (!error.empty()) {
        return reportUsageError(err, programName, error);
    }
    // Not 0, which is already the exit status after help or version; main goes on only when the
    // result is negative.
    return -1;
}
