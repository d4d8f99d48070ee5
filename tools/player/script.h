#pragma once
// The headless player's script: one timed key, mouse, picture or Ctrl+Break event a line.
// The file is read whole within a size limit, and every line is checked before anything runs.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// Largest script file read, in bytes (a script of a long match is some tens of kB).
constexpr std::size_t scriptMaxBytes = std::size_t{4} << 20;
// Most bad lines reported one by one; the rest are counted in one line.
constexpr int scriptMaxReportedErrors = 20;

// When a script event takes effect.
struct Anchor {
    bool atFrame;       // true: after `frame` retraces; false: at virtual time `micros`
    uint64_t micros;    // virtual time in microseconds
    uint32_t frame;     // retrace count
};

// What a script line does.
enum class Action { keys, mouse, press, release, click, png, ctrlBreak };

// One script line, parsed.
struct Event {
    int line;           // line number in the script, from 1
    Anchor anchor;      // when it takes effect
    Action action;      // what it does
    std::string chars;  // keys and type: the key characters
    int x = 0, y = 0;   // mouse and click: the position
    int button = 0;     // press and release: the button bit
    std::string path;   // png: the file to write
};

// Parses "D" or "D.F" as a count of units of `scale` microseconds, exactly; false when the
// value is malformed, too large or finer than a microsecond.
bool parseDecimalMicros(std::string_view text, uint64_t scale, uint64_t& micros);

// Parses a whole script's text into events (appended). Every bad line gives a message
// "NAME:LINE: what is wrong" in errors (the first scriptMaxReportedErrors, then one line
// counting the rest), with the line's bytes outside printable ASCII escaped. True when
// every line is good.
bool parseScript(std::string_view text, const std::string& name, std::vector<Event>& events,
                 std::vector<std::string>& errors);

// Reads the script file at path as parseScript does its text. The file must be a regular
// file within scriptMaxBytes: a folder, a pipe or a device is refused without waiting on
// it. Prints each message (prefixed "PROGRAM: " for the file's own) to `to`; true when the
// script is good.
bool readScript(const std::string& path, std::vector<Event>& events, std::FILE* to, const char* program);
