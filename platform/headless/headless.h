#pragma once
// Control of the headless twin, for tests and tools. The twin runs the game on a virtual
// clock that moves only when the program waits: waitTicks jumps to its deadline,
// waitForRetrace to the next retrace, and a poll (keyWaiting, readMouse) that finds
// nothing new costs one virtual millisecond. Input is scheduled at virtual times or
// retrace numbers; every shown frame is recorded.
//
// Details the tests rely on:
// - nextKey with an empty buffer jumps to the next scheduled input; when nothing is
//   scheduled it writes "headless: waiting for a key that will never come" to standard
//   error and ends the program with status 3.
// - A pending Ctrl+Break makes keyWaiting true; the next nextKey empties the buffer and
//   ends the program with status 255.
// - Recording a shown frame costs a few stores; its hash is taken only while a frame log
//   is written or hashShownFrames is on.
// - A changed picture is recorded at the moment a waitTicks or an idle poll begins, and
//   at the retrace a waitForRetrace ends on. Nothing is recorded in text mode.

#include <cstdint>
#include <cstdio>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "gif/gif.h"

// Starts a fresh virtual machine: clock at 0, no keys, mouse at (0, 0) with no buttons,
// show level -1, display in text mode, no frames recorded, output captured empty.
void headlessReset();

// Virtual time since reset in microseconds.
uint64_t virtualMicros();
// Number of waitForRetrace calls since reset.
uint32_t retraceCount();

// Types characters (raw key characters, e.g. "\x00\x48" for cursor up) at a virtual time.
void scheduleKeys(uint64_t atMicros, std::string_view chars);
// Types characters once waitForRetrace has been called the given number of times.
void scheduleKeysAtRetrace(uint32_t retraceNumber, std::string_view chars);
// Sets the mouse position and buttons at a virtual time.
void scheduleMouse(uint64_t atMicros, int x, int y, int buttons);
// Sets the mouse position and buttons once waitForRetrace has been called that often.
void scheduleMouseAtRetrace(uint32_t retraceNumber, int x, int y, int buttons);
// Presses Ctrl+Break at a virtual time.
void scheduleCtrlBreak(uint64_t atMicros);

// One picture shown on the virtual display.
struct ShownFrame {
    uint32_t number;  // 1 for the first picture shown
    uint64_t micros;  // virtual time it was shown
    int page;         // the visible page
    uint64_t hash;    // frameHash of the visible page when frames are hashed, else 0
};

// Number of pictures shown since reset (a picture is shown at a retrace or a wait
// when the visible page changed since the last one shown).
uint32_t shownFrameCount();
// The most recently shown picture.
ShownFrame lastShownFrame();
// Writes a line "frame N MICROS page P hash H" (H in hex, the frame's frameHash) per shown
// frame to a file (nullptr: off). Shown frames are hashed while a log is set.
void logShownFrames(std::FILE* log);
// Hashes shown frames without a log too (off after headlessReset).
void hashShownFrames(bool on);
// The hash shown frames carry: 64-bit XXH3 of one page's pixels (0 for no such page).
uint64_t frameHash(int page);
// Paths of the PNG files the capture requests wrote in full since reset, in order.
const std::vector<std::string>& writtenPictures();
// Writes the visible page to a PNG file as it is shown in frame number n.
void capturePngAtFrame(uint32_t frameNumber, std::string path);
// Writes the visible page to a PNG file as it is shown at the given retrace, when
// waitForRetrace has been called that many times.
void capturePngAtRetrace(uint32_t retraceNumber, std::string path);

// Everything written with writeText since reset.
const std::string& capturedOutput();
// Virtual times (microseconds) at which each writeText call was made, in order.
uint64_t outputTimeOfCall(size_t index);

// Writes a page's pixels (palette colours) to a PNG file, through a temporary file beside
// it (a device or a pipe is written into); false on failure, with no partial file left.
bool writePagePng(int page, const std::string& path);

// Starts writing an animated GIF at path (see gif/gif.h) of the pictures on screen at
// retraces fromRetrace..toRetrace, counted as retraceCount counts them: each picture shown
// at such a retrace is a frame, lasting until the next picture shown. Time spent on other
// pictures (the menu, the help screens) is left out. Its time is counted as the game asks
// for it (a retrace period for each retrace waited for, the nominal length of each wait for
// clock ticks), so the same match gives the same GIF whenever it started. False with a
// message when the file cannot be started. headlessReset drops an unfinished GIF.
bool recordGif(const std::string& path, GifSize size, uint32_t fromRetrace, uint32_t toRetrace, bool replace,
               std::string& error);
// Ends the GIF at the current time of its count and gives it its name; false with a message
// (and no file under its name) when it cannot be written or holds no picture.
bool finishGif(GifStats& stats, std::string& error);

// Overrides the path runningProgramPath reports (empty: the real one).
void setProgramPath(std::string path);
