// Entry of the windowed game: read the command line, open the window, run the program,
// close the window.

#include <cstdio>

#include "platform/display.h"
#include "platform/gamepad.h"
#include "platform/system.h"
#include "shell/game_options.h"
#include "shell/startup.h"

int main(int argc, char** argv)
{
    GameOptions options;
    const int early = readGameOptions(argc, argv, options, stdout, stderr);
    if (early >= 0) {
        return early;
    }
    setDisplayOptions(options.display);
    setControllerMappings(options.controllerMappings);
    try {
        startPlatform();
    } catch (const ProgramExit& exit) {
        // No display to open: startPlatform has said why.
        return exit.status;
    }
    const int status = showRuntimeError(runProgram());
    stopPlatform();
    return status;
}
