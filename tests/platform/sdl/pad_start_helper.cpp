// The windowed game with one virtual pad plugged in, for the smoke run on a virtual
// display: every line "start" on standard input presses the pad's Start for 0.2 s.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

#include "platform/sdl/virtualpad.h"
#include "platform/system.h"
#include "shell/startup.h"

int main()
{
    // The virtual display's window may not hold the focus; the pad must reach it anyway.
    setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
    try {
        startPlatform();
    } catch (const ProgramExit& exit) {
        return exit.status;
    }
    const int pad = attachVirtualPad();
    if (pad < 0) {
        std::fprintf(stderr, "pad start helper: no virtual pad\n");
        stopPlatform();
        return 3;
    }
    // The window library guards its joysticks with a lock, so the pad may be pressed from here.
    std::thread presser([pad] {
        std::string line;
        while (std::getline(std::cin, line)) {
            if (line == "start") {
                setVirtualPadButton(pad, padStart, true);
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                setVirtualPadButton(pad, padStart, false);
            }
        }
    });
    presser.detach();
    const int status = runProgram();
    stopPlatform();
    return status;
}
