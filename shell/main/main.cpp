// Entry of the windowed game: read the command line, open the window, run the program
// (or show a replay), close the window.

#include <cstdio>

#include "platform/display.h"
#include "platform/gamepad.h"
#include "platform/system.h"
#include "replay/replay.h"
#include "shell/game_options.h"
#include "shell/netplay.h"
#include "shell/startup.h"

int main(int argc, char** argv)
{
    GameOptions options;
    const int early = readGameOptions(argc, argv, options, stdout, stderr);
    if (early >= 0) {
        return early;
    }
    // A replay is read, and a recording's file made, before any window opens.
    Replay replay;
    ReplayRecorder recorder;
    std::string replayError;
    if (!options.replayPath.empty()) {
        replayError = readReplayFile(options.replayPath, replay);
        if (!replayError.empty()) {
            replayError = "roboduel: " + replayError;
            std::fprintf(stderr, "%s\n", replayError.c_str());
        }
    }
    if (!options.recordPath.empty()) {
        const std::string error = openReplayRecorder(recorder, options.recordPath, options.force);
        if (!error.empty()) {
            std::fprintf(stderr, "roboduel: %s\n", error.c_str());
            return replayBadFileStatus;
        }
    }
    setDisplayOptions(options.display);
    setControllerMappings(options.controllerMappings);
    netPlayOptions = options.net;
    try {
        startPlatform();
    } catch (const ProgramExit& exit) {
        // No display to open: startPlatform has said why.
        closeReplayRecorder(recorder);
        return replayError.empty() ? exit.status : replayBadFileStatus;
    }
    int status = 0;
    if (!replayError.empty()) {
        // A replay that cannot be read is told in the window too, for a player who started
        // the game without a terminal.
        keepFailureMessage(replayBadFileStatus, replayError);
        status = showRuntimeError(replayBadFileStatus);
    } else if (!options.replayPath.empty()) {
        ReplaySummary summary{};
        status = showRuntimeError(runReplay(replay, options.replayPath, true, summary));
    } else {
        status = showRuntimeError(runProgram(options.recordPath.empty() ? nullptr : &recorder));
    }
    stopPlatform();
    const std::string error = closeReplayRecorder(recorder);
    if (!error.empty()) {
        std::fprintf(stderr, "roboduel: %s\n", error.c_str());
        // A game that ended well still fails when its recording is incomplete.
        if (status == 0) {
            status = replayBadFileStatus;
        }
    }
    return status;
}
