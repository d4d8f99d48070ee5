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
#include "tools/player/options.h"
#include "tools/player/script.h"

namespace {

constexpr int statusUsage = 2;         // bad options or a malformed script
constexpr int statusMissingPicture = 4; // the game ended well but a log or a requested PNG was not written
constexpr int statusGifFailed = 5;      // the game ended well but the GIF could not be written

// A click's release follows its press by this much virtual time: shorter than a
// button's press animation, so one click is one press of a widget.
constexpr uint64_t clickMicros = 50000;

constexpr const char* programName = "roboduel-headless";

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
    printOptionTable(to, toolOptionTable());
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
        "Exit status: the game's own; 2 for bad options, or a SCRIPT that is not a regular\n"
        "file of at most 4 MiB or is malformed;\n"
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
    if (!options.script.empty() && !readScript(options.script, events, stderr, programName)) {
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
    std::string error;
    netPlayOptions.programName = programName;
    switch (parseToolOptions(argc, argv, options, netPlayOptions, error)) {
    case ToolRequest::help:
        printUsage(stdout);
        return 0;
    case ToolRequest::version:
        printVersion(stdout, programName);
        return 0;
    case ToolRequest::bad:
        return reportUsageError(stderr, programName, error);
    case ToolRequest::run:
        break;
    }
    if (!options.replayPath.empty()) {
        return playReplay(options);
    }
    std::vector<Event> events;
    if (!readScript(options.script, events, stderr, programName)) {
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
