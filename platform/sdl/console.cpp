// Standard output, mirrored on the window's text screen; the standard descriptors kept
// safe from the window system; a runtime error shown on the text screen.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/console.h"
#include "platform/keybuffer.h"
#include "platform/sdl/backend.h"
#include "platform/system.h"

namespace {

// Standard output was closed when the program started: writes to it fail.
bool outputClosed = false;

} // namespace

void holdStandardDescriptors()
{
    // A closed 0, 1 or 2 would be taken by the next file opened (the display connection),
    // and text meant for the player would be written into it: each gets /dev/null.
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1) {
            continue;
        }
        const int null = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (null >= 0 && null != fd) {
            dup2(null, fd);
            close(null);
        }
        if (fd == STDOUT_FILENO) {
            outputClosed = true;
        }
    }
}

int muteStandardError()
{
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    if (saved >= 0 && null >= 0) {
        dup2(null, STDERR_FILENO);
    }
    if (null >= 0) {
        close(null);
    }
    return saved;
}

void restoreStandardError(int saved)
{
    if (saved >= 0) {
        dup2(saved, STDERR_FILENO);
        close(saved);
    }
}

void writeText(std::string_view s)
{
    // A closed output fails as a closed pipe does.
    if (outputClosed) {
        runtimeError(101, "standard output");
    }
    if (!s.empty()) {
        const size_t written = std::fwrite(s.data(), 1, s.size(), stdout);
        if (written != s.size()) {
            runtimeError(101, "standard output");
        }
    }
    if (std::fflush(stdout) != 0) {
        runtimeError(101, "standard output");
    }
    putText(s);
}

int showRuntimeError(int status)
{
    const std::string message = runtimeErrorMessage(status);
    if (message.empty() || !windowOpen()) {
        return status;
    }
    int row = 0;
    int column = 0;
    textScreenCursor(row, column);
    if (column != 0) {
        putText("\n");
    }
    putText(message);
    // Only a key pressed from now on ends it.
    clearKeyBuffer(keyBuffer);
    try {
        for (;;) {
            pumpEvents();
            endIfAsked();
            if (keyReady(keyBuffer)) {
                return status;
            }
            presentIfDue();
            idleSleep();
        }
    } catch (const ProgramExit& exit) {
        // The close button keeps the error's status; a signal ends as it always does.
        return exit.status == 0 ? status : exit.status;
    }
}
