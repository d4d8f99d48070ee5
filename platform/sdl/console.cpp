// Standard output, mirrored on the window's text screen.

#include <cstdio>

#include "platform/console.h"
#include "platform/sdl/backend.h"
#include "platform/system.h"

void writeText(std::string_view s)
{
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
