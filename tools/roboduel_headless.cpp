// roboduel-headless: plays the whole game on the headless twin, fed from a script of
// timed keys and mouse actions, and records every shown frame (and PNGs on request).

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#include "gif/gif.h"
#include "install_paths.h"
#include "netopts/net_options.h"
#include "platform/output_file.h"
#include "platform/headless/headless.h"
#include "replay/replay.h"
#include "rollback/rollback.h"
#include "shell/netplay.h"
#include "shell/startup.h"

namespace {

constexpr int statusUsage = 2;         // bad options or a malformed script
constexpr int statusMissingPicture = 4; // the game ended well but a log or a requested PNG was not written
constexpr int statusGifFailed = 5;      // the game ended well but the GIF could not be written

// When a script event takes effect.
struct Anchor {
    bool atFrame;       // true: after `frame` retraces; false: at virtual time `micros`
    uint64_t micros;    // virtual time in microseconds
    uint32_t frame;     // retrace count
};

enum class Action { keys, mouse, press, release, click, png, ctrlBreak };

// One script line, parsed.
struct Event {
    int line;           // line number in the script, from 1
    Anchor anchor;
    Action action;
    std::string chars;  // keys and type: the key characters
    int x = 0, y = 0;   // mouse and click: the position
    int button = 0;     // press and release: the button bit
    std::string path;   // png: the file to write
};

struct Options {
    std::string script;
    std::string outDir;      // where relative PNG paths go
    std::string logPath;     // "" or "-": standard output
    std::string programPath; // "" : the tool's own path
    uint64_t limitMicros = 3600ull * 1000000ull;
    std::string gifPath;     // "": no GIF
    GifSize gifSize{gifDefaultWidth, gifDefaultHeight};
    uint32_t gifFrom = 1;    // first match frame (retrace) in the GIF
    uint32_t gifTo = UINT32_MAX; // last one
    bool force = false;      // an existing output file is replaced
    std::string recordPath;  // "": no recording; else the matches played are written there
    std::string replayPath;  // "": play the script; else play the recorded matches
    bool verify = false;     // with a replay: check its stored hashes only, no pictures
    uint32_t syncDepth = 0;  // 0: no sync test; else frames played again after each frame
    std::string netLogPath;  // "": no network log
};

// A click's release follows its press by this much virtual time: shorter than a
// button's press animation, so one click is one press of a widget.
constexpr uint64_t clickMicros = 50000;

constexpr const char* programName = "roboduel-headless";

enum OptionId { optOut, optLog, optProgram, optLimit, optHelp, optVersion, optGif, optGifSize, optFrom, optTo, optForce, optRecord, optReplay, optVerify, optSyncTest,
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
constexpr auto toolLastOptions = std::to_array<OptionRow>({
    {optNetLog, "net-log", 0, ArgumentKind::required, "FILE",
     "across machines: write each frame's keys and state hash, and the link's events, there"},
    {optHelp, "help", 'h', ArgumentKind::none, nullptr, "show this text and exit"},
    {optVersion, "version", 0, ArgumentKind::none, nullptr, "show the version and exit"},
});
constexpr auto toolOptions = joinOptionTables(
    toolFirstOptions, netOptionRows(optNet, "play robot 1 against a guest on another machine (0: any free port)"),
    toolLastOptions);

void printUsage(std::FILE* to)
{
    std::fputs(
        "usage: roboduel-headless SCRIPT [--out DIR] [--log FILE] [--program PATH] [--limit SECONDS]\n"
        "                         [--gif OUT.gif [--gif-size WxH] [--from F] [--to F] [--force]]\n"
        "                         [--record FILE [--force]] [--synctest N]\n"
        "       roboduel-headless --replay FILE [SCRIPT] [--verify] [--synctest N] [--log FILE] [--program PATH]\n"
        "                         [--gif OUT.gif [--gif-size WxH] [--from F] [--to F] [--force]]\n"
        "Plays the game on a virtual machine, fed from SCRIPT (one event a line).\n"
        "\n"
        "Options:\n",
        to);
    printOptionTable(to, toolOptions);
    std::fputs(
        "\n"
        "Script lines: ANCHOR ACTION, '#' starts a comment.\n"
        "  ANCHOR: @1500ms | @2.5s | @us:N (virtual time) | frame N (after N retraces)\n"
        "  ACTION: key NAME | type TEXT | mouse X Y | press [left|right|middle]\n"
        "          | release [left|right|middle] | click X Y | png PATH | ctrlbreak\n"
        "  key NAME: esc enter backspace tab space up down left right home end pgup pgdn\n"
        "            ins del f1..f10, or a single character\n"
        "GIF frames are the pictures shown at retraces F..T, the match frames counted from 1\n"
        "across all matches of the run (as 'frame N' lines count them); the time spent on\n"
        "other screens (menu, help) is left out.\n"
        "Exit status: the game's own; 2 for bad options or a malformed script;\n"
        "4 when the game ended with 0 but the frame log, the network log or a requested PNG\n"
        "was not written;\n"
        "5 when the game ended with 0 but the GIF could not be written;\n"
        "with --replay: 3 when the replay differs from the recording, 6 for a replay file\n"
        "that cannot be used (or a --record file that exists, cannot be made or was not\n"
        "written in full);\n"
        "with --synctest: 3 when a frame played again differs (standard error names it).\n"
        "across machines: 10 the other side was lost, 11 the two games differ, 12 the host\n"
        "has a guest already, 13 the port or the host's name cannot be used. While it\n"
        "waits on the network the virtual clock stands still.\n",
        to);
    std::fprintf(to, "More in the manual page roboduel-headless(6) and in %sREADME.md.\n", installedToolsDocs);
}

// Splits off the first blank-separated word of s (s keeps the rest, leading blanks removed).
std::string_view takeWord(std::string_view& s)
{
    std::size_t start = s.find_first_not_of(" \t");
    if (start == std::string_view::npos) {
        s = {};
        return {};
    }
    s.remove_prefix(start);
    std::size_t end = s.find_first_of(" \t");
    std::string_view word = s.substr(0, end);
    s.remove_prefix(end == std::string_view::npos ? s.size() : end);
    std::size_t next = s.find_first_not_of(" \t");
    s.remove_prefix(next == std::string_view::npos ? s.size() : next);
    return word;
}

// Parses a whole unsigned decimal number; false on anything else or overflow.
bool parseUnsigned(std::string_view text, uint64_t limit, uint64_t& value)
{
    if (text.empty()) {
        return false;
    }
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        uint64_t digit = static_cast<uint64_t>(c - '0');
        if (value > (limit - digit) / 10) {
            return false;
        }
        value = value * 10 + digit;
    }
    return true;
}

// Parses "D", "D.F" as a count of units of `scale` microseconds, exactly; false when the
// value is malformed or finer than a microsecond.
bool parseDecimalMicros(std::string_view text, uint64_t scale, uint64_t& micros)
{
    std::size_t dot = text.find('.');
    std::string_view whole = text.substr(0, dot);
    std::string_view fraction = dot == std::string_view::npos ? std::string_view{} : text.substr(dot + 1);
    if (dot != std::string_view::npos && fraction.empty()) {
        return false;
    }
    uint64_t w = 0;
    if (!parseUnsigned(whole, UINT64_MAX / scale, w)) {
        return false;
    }
    micros = w * scale;
    uint64_t place = scale;
    for (char c : fraction) {
        if (c < '0' || c > '9' || place % 10 != 0) {
            return false;
        }
        place /= 10;
        micros += static_cast<uint64_t>(c - '0') * place;
    }
    return true;
}

// Parses "@1500ms", "@2.5s" or "@us:N".
bool parseTime(std::string_view word, uint64_t& micros)
{
    if (word.size() < 2 || word[0] != '@') {
        return false;
    }
    word.remove_prefix(1);
    if (word.substr(0, 3) == "us:") {
        return parseUnsigned(word.substr(3), UINT64_MAX, micros);
    }
    if (word.size() > 2 && word.substr(word.size() - 2) == "ms") {
        return parseDecimalMicros(word.substr(0, word.size() - 2), 1000, micros);
    }
    if (word.size() > 1 && word.back() == 's') {
        return parseDecimalMicros(word.substr(0, word.size() - 1), 1000000, micros);
    }
    return false;
}

// The key characters of a key name: one character, or 0 and the PC scan code.
std::optional<std::string> keyChars(std::string_view name)
{
    struct Named {
        const char* name;
        int first;  // the character, or 0 for an extended key
        int second; // the scan code of an extended key, else -1
    };
    static const Named named[] = {
        {"esc", 27, -1}, {"enter", 13, -1}, {"backspace", 8, -1}, {"tab", 9, -1},
        {"space", 32, -1}, {"up", 0, 72}, {"down", 0, 80}, {"left", 0, 75},
        {"right", 0, 77}, {"home", 0, 71}, {"end", 0, 79}, {"pgup", 0, 73},
        {"pgdn", 0, 81}, {"ins", 0, 82}, {"del", 0, 83}, {"f1", 0, 59},
        {"f2", 0, 60}, {"f3", 0, 61}, {"f4", 0, 62}, {"f5", 0, 63},
        {"f6", 0, 64}, {"f7", 0, 65}, {"f8", 0, 66}, {"f9", 0, 67}, {"f10", 0, 68},
    };
    for (const Named& n : named) {
        if (name == n.name) {
            std::string chars(1, static_cast<char>(n.first));
            if (n.second >= 0) {
                chars += static_cast<char>(n.second);
            }
            return chars;
        }
    }
    if (name.size() == 1) {
        return std::string(name);
    }
    return std::nullopt;
}

// Parses a button name; an absent name is the left button.
bool parseButton(std::string_view word, int& bit)
{
    if (word.empty() || word == "left") {
        bit = 1;
    } else if (word == "right") {
        bit = 2;
    } else if (word == "middle") {
        bit = 4;
    } else {
        return false;
    }
    return true;
}

bool parseCoordinate(std::string_view word, int limit, int& value)
{
    uint64_t v = 0;
    if (!parseUnsigned(word, static_cast<uint64_t>(limit), v)) {
        return false;
    }
    value = static_cast<int>(v);
    return true;
}

// Parses one script line into an event; returns an error text, empty when it is fine,
// and sets `blank` for lines with nothing to do.
std::string parseLine(std::string_view text, int lineNumber, Event& event, bool& blank)
{
    blank = false;
    if (!text.empty() && text.back() == '\r') {
        text.remove_suffix(1);
    }
    std::string_view rest = text;
    std::size_t first = rest.find_first_not_of(" \t");
    if (first == std::string_view::npos || rest[first] == '#') {
        blank = true;
        return {};
    }
    event = Event{};
    event.line = lineNumber;

    std::string_view word = takeWord(rest);
    if (word == "frame") {
        uint64_t n = 0;
        std::string_view number = takeWord(rest);
        if (!parseUnsigned(number, UINT32_MAX, n)) {
            return "expected a frame number after 'frame', got '" + std::string(number) + "'";
        }
        event.anchor = {true, 0, static_cast<uint32_t>(n)};
    } else if (!word.empty() && word[0] == '@') {
        uint64_t micros = 0;
        if (!parseTime(word, micros)) {
            return "malformed time '" + std::string(word) + "' (use @1500ms, @2.5s or @us:N)";
        }
        event.anchor = {false, micros, 0};
    } else {
        return "a line must start with a time (@1500ms, @2.5s, @us:N) or 'frame N', got '" +
               std::string(word) + "'";
    }

    std::string_view verb = takeWord(rest);
    // Comments may follow an action, except after "type", whose text is taken whole. The
    // word after "key" is always the key's name, so "key #" types "#".
    std::string_view keyName = verb == "key" ? takeWord(rest) : std::string_view{};
    auto stripComment = [&rest]() {
        std::size_t hash = rest.find('#');
        if (hash != std::string_view::npos) {
            rest = rest.substr(0, hash);
        }
        std::size_t last = rest.find_last_not_of(" \t");
        rest = last == std::string_view::npos ? std::string_view{} : rest.substr(0, last + 1);
    };
    if (verb != "type") {
        stripComment();
    }
    auto noMore = [&rest](std::string_view what) -> std::string {
        if (!rest.empty()) {
            return "unexpected '" + std::string(rest) + "' after " + std::string(what);
        }
        return {};
    };

    if (verb == "key") {
        std::string_view name = keyName;
        std::optional<std::string> chars = keyChars(name);
        if (!chars) {
            return name.empty() ? "'key' needs a key name" : "unknown key name '" + std::string(name) + "'";
        }
        event.action = Action::keys;
        event.chars = *chars;
        return noMore("the key name");
    }
    if (verb == "type") {
        if (rest.empty()) {
            return "'type' needs a text";
        }
        event.action = Action::keys;
        event.chars = std::string(rest);
        return {};
    }
    if (verb == "mouse" || verb == "click") {
        std::string_view xs = takeWord(rest);
        std::string_view ys = takeWord(rest);
        if (!parseCoordinate(xs, 639, event.x) || !parseCoordinate(ys, 349, event.y)) {
            std::string message(1, '\'');
            message += verb;
            message += "' needs X 0..639 and Y 0..349";
            return message;
        }
        event.action = verb == "mouse" ? Action::mouse : Action::click;
        return noMore("the position");
    }
    if (verb == "press" || verb == "release") {
        std::string_view name = takeWord(rest);
        if (!parseButton(name, event.button)) {
            return "unknown mouse button '" + std::string(name) + "' (left, right or middle)";
        }
        event.action = verb == "press" ? Action::press : Action::release;
        return noMore("the button");
    }
    if (verb == "png") {
        if (rest.empty()) {
            return "'png' needs a file path";
        }
        event.action = Action::png;
        event.path = std::string(rest);
        return {};
    }
    if (verb == "ctrlbreak") {
        if (event.anchor.atFrame) {
            return "'ctrlbreak' needs a time anchor (@...), not a frame";
        }
        event.action = Action::ctrlBreak;
        return noMore("'ctrlbreak'");
    }
    if (verb.empty()) {
        return "missing action after the time";
    }
    return "unknown action '" + std::string(verb) + "'";
}

// Reads and parses the whole script; prints every error with its line number.
bool readScript(const std::string& path, std::vector<Event>& events)
{
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "roboduel-headless: cannot read script %s\n", path.c_str());
        return false;
    }
    bool ok = true;
    std::string text;
    int lineNumber = 0;
    std::optional<uint64_t> lastTime;
    std::optional<uint32_t> lastFrame;
    while (std::getline(in, text)) {
        ++lineNumber;
        Event event;
        bool blank = false;
        std::string error = parseLine(text, lineNumber, event, blank);
        if (error.empty() && !blank) {
            // Mouse state builds up line by line, so each kind of anchor must keep its order.
            if (event.anchor.atFrame) {
                if (lastFrame && event.anchor.frame < *lastFrame) {
                    error = "frame " + std::to_string(event.anchor.frame) + " comes before the frame of an earlier line";
                }
                lastFrame = event.anchor.frame;
            } else {
                if (lastTime && event.anchor.micros < *lastTime) {
                    error = "time goes backwards";
                }
                lastTime = event.anchor.micros;
            }
        }
        if (!error.empty()) {
            std::fprintf(stderr, "%s:%d: %s\n", path.c_str(), lineNumber, error.c_str());
            ok = false;
        } else if (!blank) {
            events.push_back(event);
        }
    }
    return ok;
}

// Parses the command line; returns a status to exit with, or -1 to go on.
int parseOptions(int argc, char** argv, Options& options)
{
    CommandLine line;
    std::string error = parseCommandLine(toolOptions, argc, argv, line);
    for (const GivenOption& given : line.options) {
        if (!error.empty()) {
            break;
        }
        switch (given.row->id) {
        case optHelp:
            printUsage(stdout);
            return 0;
        case optVersion:
            printVersion(stdout, programName);
            return 0;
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
            error = readNetOption(given, netPlayOptions);
            break;
        case optNetLog:
            options.netLogPath = given.value;
            break;
        case optLimit: {
            uint64_t micros = 0;
            if (!parseDecimalMicros(given.value, 1000000, micros) || micros == 0) {
                error = "--limit needs a positive number of seconds, got '" + given.value + "'";
            }
            options.limitMicros = micros;
            break;
        }
        }
    }
    if (error.empty() && options.gifPath.empty()) {
        for (const GivenOption& given : line.options) {
            const int id = given.row->id;
            if (id == optGifSize || id == optFrom || id == optTo) {
                error = optionLabel(given) + " needs --gif";
            }
        }
    }
    if (error.empty()) {
        error = checkNetOptions(netPlayOptions);
    }
    // The twin's frames take no real time; in rollback play they are held to the
    // display's rate, so that how far a side runs ahead depends on the link as it would.
    netPlayOptions.paceInRealTime = netPlayOptions.mode == NetMode::rollback;
    netPlayOptions.programName = programName;
    if (error.empty() && !options.netLogPath.empty() && netPlayOptions.role == NetRole::none) {
        error = "--net-log needs --host or --join";
    }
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
    if (error.empty() && line.positionals.empty() && options.replayPath.empty()) {
        error = "missing the SCRIPT argument";
    } else if (error.empty() && line.positionals.size() > 1) {
        error = "only one script, got '" + line.positionals[1] + "' too";
    }
    if (!error.empty()) {
        return reportUsageError(stderr, programName, error);
    }
    if (!line.positionals.empty()) {
        options.script = line.positionals.front();
    }
    return -1;
}

// Input and mouse state handed to the twin, in script order.
struct MouseNow {
    int x = 0, y = 0, buttons = 0;
};

void scheduleMouseAt(const Anchor& anchor, uint64_t extraMicros, uint32_t extraFrames, const MouseNow& m)
{
    if (anchor.atFrame) {
        scheduleMouseAtRetrace(anchor.frame + extraFrames, m.x, m.y, m.buttons);
    } else {
        scheduleMouse(anchor.micros + extraMicros, m.x, m.y, m.buttons);
    }
}

// Schedules every input event on the freshly reset twin.
void scheduleInput(const std::vector<Event>& events, uint64_t limitMicros)
{
    MouseNow mouse;
    for (const Event& e : events) {
        switch (e.action) {
        case Action::keys:
            if (e.anchor.atFrame) {
                scheduleKeysAtRetrace(e.anchor.frame, e.chars);
            } else {
                scheduleKeys(e.anchor.micros, e.chars);
            }
            break;
        case Action::mouse:
            mouse.x = e.x;
            mouse.y = e.y;
            scheduleMouseAt(e.anchor, 0, 0, mouse);
            break;
        case Action::press:
            mouse.buttons |= e.button;
            scheduleMouseAt(e.anchor, 0, 0, mouse);
            break;
        case Action::release:
            mouse.buttons &= ~e.button;
            scheduleMouseAt(e.anchor, 0, 0, mouse);
            break;
        case Action::click:
            // Move there with the left button down, then let it go a little later.
            mouse.x = e.x;
            mouse.y = e.y;
            mouse.buttons |= 1;
            scheduleMouseAt(e.anchor, 0, 0, mouse);
            mouse.buttons &= ~1;
            scheduleMouseAt(e.anchor, clickMicros, 1, mouse);
            break;
        case Action::ctrlBreak:
            scheduleCtrlBreak(e.anchor.micros);
            break;
        case Action::png:
            break;
        }
    }
    scheduleCtrlBreak(limitMicros);
}

// The path a png line writes to: relative paths go into the output folder.
std::string picturePath(const Options& options, const std::string& path)
{
    if (options.outDir.empty() || path[0] == '/') {
        return path;
    }
    return options.outDir + "/" + path;
}

// Runs the game once on a fresh twin with the script's input; the frame log goes to log.
// Starts the GIF on the freshly reset twin; false after printing why it cannot be written.
bool startGif(const Options& options)
{
    std::string error;
    if (!recordGif(options.gifPath, options.gifSize, options.gifFrom, options.gifTo, options.force, error)) {
        std::fprintf(stderr, "roboduel-headless: %s\n", error.c_str());
        return false;
    }
    return true;
}

// Gives the GIF its name and reports its size, or prints why it was not written.
bool endGif()
{
    GifStats stats{};
    std::string error;
    if (!finishGif(stats, error)) {
        std::fprintf(stderr, "roboduel-headless: %s\n", error.c_str());
        return false;
    }
    std::fprintf(stderr, "roboduel-headless: GIF of %u frames, %llu bytes (%llu bytes a frame), %.2f s\n",
                 stats.frames, static_cast<unsigned long long>(stats.bytes),
                 static_cast<unsigned long long>(stats.frames > 0 ? stats.bytes / stats.frames : 0),
                 static_cast<double>(stats.centis) / 100.0);
    return true;
}

// The sync test of the run: large, so kept out of the stack.
SyncTest syncTest;

// The run's sync test, made fresh, or nullptr without --synctest.
SyncTest* freshSyncTest(const Options& options)
{
    if (options.syncDepth == 0) {
        return nullptr;
    }
    syncTest.depth = options.syncDepth;
    syncTest.matches = 0;
    syncTest.framesRerun = 0;
    return &syncTest;
}

// After a run under the sync test that ended well: what it checked.
void reportSyncTest(const Options& options, int status)
{
    if (options.syncDepth == 0 || status == syncTestFailedStatus) {
        return;
    }
    std::fprintf(stderr, "sync test: %u match%s, %llu frames played again, no difference\n", syncTest.matches,
                 syncTest.matches == 1 ? "" : "es", static_cast<unsigned long long>(syncTest.framesRerun));
}

int playOnce(const Options& options, const std::vector<Event>& events, std::FILE* log,
             const std::vector<std::pair<uint32_t, std::string>>& captures,
             const std::vector<std::pair<uint32_t, std::string>>& retraceCaptures, bool withGif = false,
             ReplayRecorder* recorder = nullptr, SyncTest* syncTest = nullptr)
{
    headlessReset();
    if (withGif && !startGif(options)) {
        return statusGifFailed;
    }
    if (!options.programPath.empty()) {
        setProgramPath(options.programPath);
    }
    scheduleInput(events, options.limitMicros);
    for (const auto& [frame, path] : captures) {
        capturePngAtFrame(frame, path);
    }
    for (const auto& [retrace, path] : retraceCaptures) {
        capturePngAtRetrace(retrace, path);
    }
    logShownFrames(log);
    int status = runProgram(recorder, syncTest);
    logShownFrames(nullptr);
    return status;
}

// False after saying why the GIF cannot go to its path: something is there (a dangling
// link too) and --force is not given, or with --force it is not a regular file.
bool gifPathUsable(const Options& options)
{
    const std::string problem = outputPathProblem(options.gifPath, forcedOutputRule(options.force));
    if (!problem.empty()) {
        std::fprintf(stderr, "roboduel-headless: %s %s\n", options.gifPath.c_str(), problem.c_str());
        return false;
    }
    return true;
}

// True when the twin wrote that picture in full during the last run.
bool pictureWritten(const std::string& path)
{
    for (const std::string& written : writtenPictures()) {
        if (written == path) {
            return true;
        }
    }
    return false;
}

// Makes a folder and its parents.
bool makeFolders(const std::string& path)
{
    for (std::size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            std::string part = path.substr(0, i);
            if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
                return false;
            }
        }
    }
    return true;
}

// The numbers of the frames a frame log lists, with their virtual times.
struct LoggedFrame {
    uint32_t number;
    uint64_t micros;
};

std::vector<LoggedFrame> readFrameLog(std::FILE* log)
{
    std::vector<LoggedFrame> frames;
    std::rewind(log);
    char line[256];
    while (std::fgets(line, sizeof line, log)) {
        unsigned number = 0;
        unsigned long long micros = 0;
        if (std::sscanf(line, "frame %u %llu", &number, &micros) == 2) {
            frames.push_back({number, micros});
        }
    }
    return frames;
}

// Plays a replay: with --verify only stepped and checked, else drawn with its frame log
// (and the script's pictures by frame number).
// The frame log's name in messages.
const char* logName(const Options& options)
{
    return options.logPath.empty() ? "-" : options.logPath.c_str();
}

// Opens the frame log: a copy of the descriptor out for "" or "-", else the file, written
// beside its name and renamed when complete (a device or a pipe is written into). False
// after saying why not.
bool openLog(const Options& options, int out, OutputFile& log)
{
    std::string error;
    if (options.logPath.empty() || options.logPath == "-") {
        log = OutputFile{};
        log.path = "-";
        const int copy = dup(out);
        log.file = copy < 0 ? nullptr : fdopen(copy, "w");
        if (log.file != nullptr) {
            return true;
        }
        if (copy >= 0) {
            close(copy);
        }
    } else if (openOutput(log, options.logPath, OutputReplace::orWriteInto, error)) {
        return true;
    }
    std::fprintf(stderr, "roboduel-headless: cannot write the frame log %s%s%s\n", logName(options),
                 error.empty() ? "" : ": ", error.c_str());
    return false;
}

// Closes the frame log and gives it its name; true when it was written in full (a full
// disk or a closed pipe fails it, and then no partial file is left under its name).
bool closeLog(const Options& options, OutputFile& log)
{
    std::string error;
    if (!commitOutput(log, error)) {
        std::fprintf(stderr, "roboduel-headless: cannot write the frame log %s\n", logName(options));
        return false;
    }
    return true;
}

// Closes the network log, if any; true when every line reached it.
bool closeNetLog(const Options& options)
{
    if (netPlayOptions.log == nullptr) {
        return true;
    }
    bool failed = std::ferror(netPlayOptions.log) != 0;
    if (std::fclose(netPlayOptions.log) != 0) {
        failed = true;
    }
    netPlayOptions.log = nullptr;
    if (failed) {
        std::fprintf(stderr, "roboduel-headless: cannot write the network log %s\n", options.netLogPath.c_str());
    }
    return !failed;
}

// The run's status once its outputs are counted: a game that ended well fails when the log,
// a requested picture, the GIF or the recording was not written in full.
int statusWithOutputs(const Options& options, const std::vector<Event>& events, int status, bool logWritten,
                      bool gifWritten, bool recordingWritten)
{
    bool missing = false;
    for (const Event& e : events) {
        if (e.action == Action::png && !pictureWritten(picturePath(options, e.path))) {
            std::fprintf(stderr, "%s:%d: picture %s was not written\n", options.script.c_str(), e.line,
                         picturePath(options, e.path).c_str());
            missing = true;
        }
    }
    if (status != 0) {
        return status;
    }
    if (missing || !logWritten) {
        return statusMissingPicture;
    }
    if (!gifWritten) {
        return statusGifFailed;
    }
    if (!recordingWritten) {
        return replayBadFileStatus;
    }
    return 0;
}

int playReplay(const Options& options)
{
    Replay replay;
    const std::string error = readReplayFile(options.replayPath, replay);
    if (!error.empty()) {
        std::fprintf(stderr, "roboduel-headless: %s\n", error.c_str());
        return replayBadFileStatus;
    }
    std::vector<Event> events;
    if (!options.script.empty() && !readScript(options.script, events)) {
        return statusUsage;
    }
    std::vector<std::pair<uint32_t, std::string>> retraceCaptures;
    for (const Event& e : events) {
        if (e.action != Action::png || !e.anchor.atFrame) {
            std::fprintf(stderr, "%s:%d: a replay's script holds only 'frame N png PATH' lines\n",
                         options.script.c_str(), e.line);
            return statusUsage;
        }
        retraceCaptures.emplace_back(e.anchor.frame, picturePath(options, e.path));
    }
    if (!options.outDir.empty() && !makeFolders(options.outDir)) {
        std::fprintf(stderr, "roboduel-headless: cannot make folder %s\n", options.outDir.c_str());
        return statusUsage;
    }
    if (!options.gifPath.empty() && !gifPathUsable(options)) {
        return statusUsage;
    }
    headlessReset();
    if (!options.programPath.empty()) {
        setProgramPath(options.programPath);
    }
    if (!options.gifPath.empty() && !startGif(options)) {
        return statusGifFailed;
    }
    ReplaySummary summary{};
    if (options.verify) {
        const int status = runReplay(replay, options.replayPath, false, summary, freshSyncTest(options));
        reportSyncTest(options, status);
        std::printf("%s: %u match%s, %llu frames checked, %u stored hashes matched%s\n", options.replayPath.c_str(),
                    summary.matches, summary.matches == 1 ? "" : "es", static_cast<unsigned long long>(summary.frames),
                    summary.hashesMatched, status == 0 ? "" : ", then a difference");
        return status;
    }
    OutputFile log;
    if (!openLog(options, STDOUT_FILENO, log)) {
        return statusUsage;
    }
    for (const auto& [retrace, path] : retraceCaptures) {
        capturePngAtRetrace(retrace, path);
    }
    // Standard output carries the frame log alone.
    std::fflush(stdout);
    const int savedOut = dup(STDOUT_FILENO);
    dup2(STDERR_FILENO, STDOUT_FILENO);
    logShownFrames(log.file);
    const int status = runReplay(replay, options.replayPath, true, summary, freshSyncTest(options));
    reportSyncTest(options, status);
    logShownFrames(nullptr);
    const bool gifFailed = !options.gifPath.empty() && !endGif();
    std::fflush(stdout);
    dup2(savedOut, STDOUT_FILENO);
    close(savedOut);
    const bool logWritten = closeLog(options, log);
    return statusWithOutputs(options, events, status, logWritten, !gifFailed, true);
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    int early = parseOptions(argc, argv, options);
    if (early >= 0) {
        return early;
    }
    if (!options.replayPath.empty()) {
        return playReplay(options);
    }
    std::vector<Event> events;
    if (!readScript(options.script, events)) {
        return statusUsage;
    }
    // The recording's file is made before anything runs; only the last run writes to it.
    ReplayRecorder recorder;
    if (!options.recordPath.empty()) {
        const std::string error = openReplayRecorder(recorder, options.recordPath, options.force);
        if (!error.empty()) {
            std::fprintf(stderr, "roboduel-headless: %s\n", error.c_str());
            return replayBadFileStatus;
        }
    }
    if (!options.gifPath.empty() && !gifPathUsable(options)) {
        return statusUsage;
    }
    if (!options.outDir.empty() && !makeFolders(options.outDir)) {
        std::fprintf(stderr, "roboduel-headless: cannot make folder %s\n", options.outDir.c_str());
        return statusUsage;
    }

    // Pictures named by frame (retrace) are taken at that retrace; those named by time are
    // found with a first, silent run (the twin is deterministic, so the second run is the same).
    std::vector<std::pair<uint32_t, std::string>> captures;
    std::vector<std::pair<uint32_t, std::string>> retraceCaptures;
    std::vector<const Event*> timedPictures;
    for (const Event& e : events) {
        if (e.action != Action::png) {
            continue;
        }
        if (e.anchor.atFrame) {
            retraceCaptures.emplace_back(e.anchor.frame, picturePath(options, e.path));
        } else {
            timedPictures.push_back(&e);
        }
    }
    // Standard output carries the frame log alone: the game's own text goes to standard
    // error. The first of two runs is silent.
    std::fflush(stdout);
    std::fflush(stderr);
    const int savedOut = dup(STDOUT_FILENO);
    const int savedErr = dup(STDERR_FILENO);
    if (savedOut < 0 || savedErr < 0) {
        std::fprintf(stderr, "roboduel-headless: cannot duplicate standard output\n");
        return statusUsage;
    }
    if (!timedPictures.empty()) {
        std::FILE* firstLog = std::tmpfile();
        const int quiet = open("/dev/null", O_WRONLY);
        if (!firstLog || quiet < 0) {
            std::fprintf(stderr, "roboduel-headless: cannot make a temporary file\n");
            return statusUsage;
        }
        dup2(quiet, STDOUT_FILENO);
        dup2(quiet, STDERR_FILENO);
        playOnce(options, events, firstLog, {}, {});
        std::fflush(stdout);
        std::fflush(stderr);
        dup2(savedOut, STDOUT_FILENO);
        dup2(savedErr, STDERR_FILENO);
        close(quiet);
        std::vector<LoggedFrame> frames = readFrameLog(firstLog);
        std::fclose(firstLog);
        for (const Event* e : timedPictures) {
            // The picture on screen at that time: the last one shown at or before it.
            uint32_t number = 0;
            for (const LoggedFrame& f : frames) {
                if (f.micros <= e->anchor.micros) {
                    number = f.number;
                }
            }
            if (number == 0) {
                std::fprintf(stderr, "%s:%d: no picture was shown by that time\n", options.script.c_str(), e->line);
                continue;
            }
            captures.emplace_back(number, picturePath(options, e->path));
        }
    }

    OutputFile log;
    if (!openLog(options, savedOut, log)) {
        return statusUsage;
    }
    // The network log is written as play goes, straight into its file: it is read most
    // when a run was cut short.
    if (!options.netLogPath.empty()) {
        netPlayOptions.log = std::fopen(options.netLogPath.c_str(), "w");
        if (netPlayOptions.log == nullptr) {
            std::fprintf(stderr, "roboduel-headless: cannot write the network log %s\n", options.netLogPath.c_str());
            abandonOutput(log);
            return statusUsage;
        }
    }
    dup2(STDERR_FILENO, STDOUT_FILENO);
    const int status = playOnce(options, events, log.file, captures, retraceCaptures, !options.gifPath.empty(),
                                options.recordPath.empty() ? nullptr : &recorder, freshSyncTest(options));
    reportSyncTest(options, status);
    const std::string recordError = closeReplayRecorder(recorder);
    if (!recordError.empty()) {
        std::fprintf(stderr, "roboduel-headless: %s\n", recordError.c_str());
    }
    std::fflush(stdout);
    dup2(savedOut, STDOUT_FILENO);
    close(savedOut);
    close(savedErr);
    const bool frameLogWritten = closeLog(options, log);
    const bool logWritten = closeNetLog(options) && frameLogWritten;
    if (status == 255 && virtualMicros() >= options.limitMicros) {
        std::fprintf(stderr, "roboduel-headless: virtual time limit reached\n");
    }

    // A GIF that could not even start has been reported and nothing ran; any other is finished now.
    if (!options.gifPath.empty() && status == statusGifFailed) {
        return statusGifFailed;
    }
    const bool gifWritten = options.gifPath.empty() || endGif();
    return statusWithOutputs(options, events, status, logWritten, gifWritten, recordError.empty());
}
