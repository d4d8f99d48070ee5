// Entry of the windowed game: open the window, run the program, close the window.

#include "platform/system.h"
#include "shell/startup.h"

int main()
{
    try {
        startPlatform();
    } catch (const ProgramExit& exit) {
        // No display to open: startPlatform has said why.
        return exit.status;
    }
    const int status = runProgram();
    stopPlatform();
    return status;
}
