#pragma once
// Program life: starting and stopping the platform, the running program's path,
// and ending the program with an exit status.

#include <string>
#include <string_view>

// Thrown to end the program; the program's entry catches it and returns the status.
struct ProgramExit {
    int status; // the exit status
};

// Opens the platform (the window, in text mode). Fails with a one-line message on
// standard error and ProgramExit{1} when there is no display.
void startPlatform();
// Closes the display and the platform; safe to call more than once.
void stopPlatform();
// The full path of the running program's file, symlinks resolved.
std::string runningProgramPath();
// Ends the program with an exit status (throws ProgramExit).
[[noreturn]] void endProgram(int status);
// Ends the program with "Runtime error N at L." on standard error and exit status N.
[[noreturn]] void runtimeError(int code, std::string_view location);
// Whether a runtime error also writes its line to standard error (on at the start; off
// where runtime errors are an expected outcome by the million, as under fuzzing).
void echoRuntimeErrors(bool on);
// Keeps a failure's one-line message for the status the program is about to end with
// (a replay that differs, say), so that showRuntimeError shows it as it shows a runtime
// error's; nothing is written and nothing ends.
void keepFailureMessage(int status, std::string_view message);
// The message of the last runtime error (or kept failure) when the program ended with its
// status, else empty.
std::string runtimeErrorMessage(int status);
// Shows the runtime error the program ended with where the player reads it, and returns
// once they have, with the status to end with: in the window, on its text screen until a
// key or the close button (the error's status) or a signal (255); elsewhere at once.
int showRuntimeError(int status);
// Ends the program when it was asked to end from outside while busy: 255 after SIGINT or
// SIGTERM, 0 after the window was closed. Cheap enough to call in a long loop.
void endIfRequested();
