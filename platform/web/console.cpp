// Standard output, mirrored on the canvas's text screen and in the page's transcript.

#include <emscripten.h>

#include <cstdio>
#include <string>

#include "platform/console.h"
#include "platform/present_gate.h"
#include "platform/textscreen.h"
#include "platform/system.h"
#include "platform/web/web.h"

namespace {

// Adds text to the page's transcript of standard output, which reads it out as it grows.
EM_JS(void, appendTranscript, (const char* text, int length), {
    var transcript = document.getElementById("transcript");
    if (transcript) {
        transcript.textContent += UTF8ToString(text, length);
    }
});

} // namespace

void writeText(std::string_view s)
{
    if (!s.empty()) {
        const size_t written = std::fwrite(s.data(), 1, s.size(), stdout);
        if (written != s.size()) {
            runtimeError(101, "standard output");
        }
        appendTranscript(s.data(), static_cast<int>(s.size()));
    }
    if (std::fflush(stdout) != 0) {
        runtimeError(101, "standard output");
    }
    putText(s);
}

int showRuntimeError(int status)
{
    // The text screen behind the page's notice shows the message too, as in the window;
    // the notice itself (with its button to start again) waits for the player. An end with
    // nothing to say (Quit, Ctrl+Break) closes the window, so the page clears its screen.
    const std::string message = runtimeErrorMessage(status);
    if (message.empty()) {
        clearTextScreen();
    } else {
        int row = 0;
        int column = 0;
        textScreenCursor(row, column);
        if (column != 0) {
            putText("\n");
        }
        putText(message);
        presentIfDue();
    }
    return status;
}
