/*
 * Ends the program by throwing ProgramExit, and keeps one status and message, overwritten by the
 * next failure, for runtimeErrorMessage to return after the stack has unwound.
 */
#include "platform/system.h"

#include <climits>
#include <cstdio>
#include <cstdlib>

#include "platform/exepath.h"

void endProgram(int status)
{
    throw ProgramExit{status};
}

namespace {

// The last runtime error or kept failure: its status and its message.
struct LastRuntimeError {
    int code = 0;
    std::string message;
};
LastRuntimeError lastError;
bool echoErrors = true;

} // namespace

void runtimeError(int code, std::string_view location)
{
    // Stored before the throw and even with echoing off, so the message can still be asked for
    // afterwards.
    lastError.code = code;
    lastError.message = "Runtime error " + std::to_string(code) + " at ";
    lastError.message.append(location);
    lastError.message += ".";
    if (echoErrors) {
        std::fprintf(stderr, "%s\n", lastError.message.c_str());
        std::fflush(stderr);
    }
    throw ProgramExit{code};
}

void keepFailureMessage(int status, std::string_view message)
{
    lastError.code = status;
    lastError.message = std::string(message);
}

void echoRuntimeErrors(bool on)
{
    echoErrors = on;
}

std::string runtimeErrorMessage(int status)
{
    // After runtimeError(101, ...), status 101 gets the message and 255 an empty string; 0 never
    // matches, though code starts at 0.
    return status != 0 && status == lastError.code ? lastError.message : std::string();
}

std::string executableFilePath()
{
    // Given a null buffer, realpath allocates the result with malloc, hence the free below.
    char* resolved = realpath("/proc/self/exe", nullptr);
    if (resolved == nullptr) {
        return std::string();
    }
    std::string path(resolved);
    std::free(resolved);
    return path;
}
