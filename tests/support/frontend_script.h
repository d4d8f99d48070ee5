#pragma once
// Helpers for the front-end tests: scripted mouse and keys on the headless twin's virtual
// clock, the log of shown frames, and golden page hashes.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// Microseconds from now until n whole clock ticks have passed (rounded up).
uint64_t ticksToMicros(uint32_t n);

// Mouse and key input laid out in time from the moment the script is made.
struct InputScript {
    uint64_t at; // virtual time of the next scripted input
};

// Starts a script at the current virtual time.
InputScript startScript();
// Presses the left button alone at (x, y) for one tick, then leaves a 9-tick gap.
void scriptClick(InputScript& script, int x, int y);
// Sets the mouse to (x, y) with a button mask for a number of ticks, then releases it.
void scriptHold(InputScript& script, int x, int y, int buttons, uint32_t ticks);
// Types characters now and leaves a 2-tick gap.
void scriptKeys(InputScript& script, std::string_view chars);
// Leaves a gap of a number of ticks.
void scriptPause(InputScript& script, uint32_t ticks);

// One line of the twin's shown-frame log.
struct LoggedFrame {
    uint32_t number;
    uint64_t micros;
    int page;
    uint64_t hash;
};

// Records every frame shown while it is open.
struct FrameLog {
    std::FILE* file;
};

// Opens a frame log and makes the twin write to it.
FrameLog startFrameLog();
// Stops logging and returns the frames recorded, in order; closes the log.
std::vector<LoggedFrame> finishFrameLog(FrameLog& log);

// Compares a page's hash with a golden value; on a difference writes the page to
// <name>.png in the working directory and prints the new hash. True when they match.
bool pageMatchesGolden(int page, uint64_t golden, const std::string& name);
