#include "platform/system.h"

#include <climits>
#include <cstdio>
#include <cstdlib>

#include "platform/exepath.h"

void endProgram(int status)
{
    throw ProgramExit{status};
}

void runtimeError(int code, std::string_view location)
{
    std::fprintf(stderr, "Runtime error %d at %.*s.\n", code, static_cast<int>(location.size()), location.data());
    std::fflush(stderr);
    throw ProgramExit{code};
}

std::string executableFilePath()
{
    char* resolved = realpath("/proc/self/exe", nullptr);
    if (resolved == nullptr) {
        return std::string();
    }
    std::string path(resolved);
    std::free(resolved);
    return path;
}
