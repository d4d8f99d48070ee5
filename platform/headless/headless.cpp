#include "platform/headless/headless.h"

#include <algorithm>
#include <limits>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/exepath.h"
#include "platform/hash.h"
#include "platform/keybuffer.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/screen.h"
#include "platform/system.h"
#include "platform/timer.h"

namespace {

// Cost of a poll that finds nothing new.
constexpr uint64_t idlePollMicros = 1000;

enum class InputKind { keys, mouse, ctrlBreak };

// One scheduled input, due at a virtual time or at a retrace count.
struct InputEvent {
    uint64_t due;
    InputKind kind;
    std::string chars;
    MouseState mouse;
};

// A queue ordered by due value (stable for equal values); entries before head are delivered.
struct InputQueue {
    std::vector<InputEvent> events;
    size_t head = 0;
};

struct PngRequest {
    uint32_t frame;
    std::string path;
};

// The whole virtual machine.
struct Machine {
    uint64_t now = 0;
    uint32_t retraces = 0;
    InputQueue timed;
    InputQueue atRetrace;
    MouseState mouse{0, 0, 0};
    bool mouseFresh = false;
    int showLevel = -1;
    uint32_t frames = 0;
    ShownFrame lastFrame{0, 0, 0, 0};
    bool anyShown = false;
    int shownPage = 0;
    uint32_t shownVersion = 0;
    std::FILE* log = nullptr;
    bool hashFrames = false;
    std::vector<PngRequest> pngRequests;
    std::vector<PngRequest> retracePngRequests; // numbered by retrace, not by shown frame
    std::vector<std::string> writtenPictures;   // requests written in full
    std::string output;
    std::vector<uint64_t> outputTimes;
    std::string programPath;
    uint64_t ticksAsked = 0; // clock ticks of every wait the program asked for, added up
};

Machine machine;

// An animated GIF of the pictures shown at retraces fromRetrace..toRetrace. The writer
// stays outside the machine: giflib holds its address, and a reset must not move it.
struct GifRecording {
    bool active = false;          // pictures still go to the writer
    uint32_t fromRetrace = 1;     // first retrace whose picture is written
    uint32_t toRetrace = std::numeric_limits<uint32_t>::max(); // last one
};

GifWriter gifWriter;
GifRecording gifRecording;

// The GIF's own time (µs): the retraces waited for and the clock ticks asked for, each at
// its nominal length. A wait for ticks ends where the clock's ticks fall, which depends on
// when the match began; counted this way a held picture lasts as long in a replay as in
// the run that recorded it, and the two GIFs are the same to the byte.
uint64_t gifClock()
{
    return retraceStartMicros(machine.retraces) + microsAtTick(machine.ticksAsked);
}

// Hands a shown picture to the GIF: pictures shown at a retrace in the range are its
// frames (the range's first retrace gives the picture on screen then, new or not); any
// other picture, or the retrace after the range, ends the frame on screen there.
void recordGifPicture(bool shown, bool atRetrace)
{
    GifRecording& g = gifRecording;
    if (!g.active || !screen.graphicsMode || machine.retraces < g.fromRetrace) {
        return;
    }
    if (atRetrace && machine.retraces > g.toRetrace) {
        gifCut(gifWriter, gifClock());
        g.active = false;
        return;
    }
    if (atRetrace && (shown || machine.retraces == g.fromRetrace)) {
        gifAddPage(gifWriter, &screen.pages[screen.visiblePage][0][0], gifClock());
    } else if (shown) {
        gifCut(gifWriter, gifClock());
    }
}

void enqueue(InputQueue& queue, InputEvent event)
{
    auto first = queue.events.begin() + static_cast<std::ptrdiff_t>(queue.head);
    auto at = std::upper_bound(first, queue.events.end(), event.due,
                               [](uint64_t due, const InputEvent& e) { return due < e.due; });
    queue.events.insert(at, std::move(event));
}

void apply(const InputEvent& event)
{
    switch (event.kind) {
    case InputKind::keys:
        pushTypedChars(keyBuffer, event.chars);
        break;
    case InputKind::mouse:
        machine.mouse = event.mouse;
        machine.mouseFresh = true;
        break;
    case InputKind::ctrlBreak:
        pressCtrlBreak(keyBuffer);
        break;
    }
}

// Delivers every scheduled input whose moment has come, in order.
void deliverDue()
{
    InputQueue& timed = machine.timed;
    while (timed.head < timed.events.size() && timed.events[timed.head].due <= machine.now) {
        apply(timed.events[timed.head++]);
    }
    InputQueue& retrace = machine.atRetrace;
    while (retrace.head < retrace.events.size() && retrace.events[retrace.head].due <= machine.retraces) {
        apply(retrace.events[retrace.head++]);
    }
}

// Records a shown frame when the visible picture changed since the last one shown.
void showIfChanged(bool atRetrace = false)
{
    if (!screen.graphicsMode) {
        return;
    }
    const int page = screen.visiblePage;
    const uint32_t version = screen.pageVersion[page];
    if (machine.anyShown && page == machine.shownPage && version == machine.shownVersion) {
        recordGifPicture(false, atRetrace);
        return;
    }
    machine.anyShown = true;
    machine.shownPage = page;
    machine.shownVersion = version;
    ++machine.frames;
    const bool hashed = machine.hashFrames || machine.log != nullptr;
    machine.lastFrame = ShownFrame{machine.frames, machine.now, page, hashed ? frameHash(page) : 0};
    if (machine.log != nullptr) {
        std::fprintf(machine.log, "frame %u %llu page %d hash %016llx\n", machine.frames,
                     static_cast<unsigned long long>(machine.now), page,
                     static_cast<unsigned long long>(machine.lastFrame.hash));
        std::fflush(machine.log);
    }
    for (const PngRequest& request : machine.pngRequests) {
        if (request.frame == machine.frames && writePagePng(page, request.path)) {
            machine.writtenPictures.push_back(request.path);
        }
    }
    recordGifPicture(true, atRetrace);
}

// Moves the virtual clock forward to a time and delivers what became due.
void advanceTo(uint64_t micros)
{
    if (micros > machine.now) {
        machine.now = micros;
    }
    deliverDue();
}

// An idle poll: the picture is on screen for a moment while time moves on by a millisecond.
void idlePoll()
{
    showIfChanged();
    advanceTo(machine.now + idlePollMicros);
}

} // namespace

void headlessReset()
{
    gifAbandon(gifWriter);
    gifRecording = GifRecording{};
    resetScreen();
    clearKeyBuffer(keyBuffer);
    machine = Machine{};
}

uint64_t virtualMicros()
{
    return machine.now;
}

uint32_t retraceCount()
{
    return machine.retraces;
}

void scheduleKeys(uint64_t atMicros, std::string_view chars)
{
    enqueue(machine.timed, InputEvent{atMicros, InputKind::keys, std::string(chars), MouseState{0, 0, 0}});
}

void scheduleKeysAtRetrace(uint32_t retraceNumber, std::string_view chars)
{
    enqueue(machine.atRetrace, InputEvent{retraceNumber, InputKind::keys, std::string(chars), MouseState{0, 0, 0}});
}

void scheduleMouse(uint64_t atMicros, int x, int y, int buttons)
{
    const MouseState state{static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(buttons)};
    enqueue(machine.timed, InputEvent{atMicros, InputKind::mouse, std::string(), state});
}

void scheduleMouseAtRetrace(uint32_t retraceNumber, int x, int y, int buttons)
{
    const MouseState state{static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(buttons)};
    enqueue(machine.atRetrace, InputEvent{retraceNumber, InputKind::mouse, std::string(), state});
}

void scheduleCtrlBreak(uint64_t atMicros)
{
    enqueue(machine.timed, InputEvent{atMicros, InputKind::ctrlBreak, std::string(), MouseState{0, 0, 0}});
}

uint32_t shownFrameCount()
{
    return machine.frames;
}

ShownFrame lastShownFrame()
{
    return machine.lastFrame;
}

void logShownFrames(std::FILE* log)
{
    machine.log = log;
}

void hashShownFrames(bool on)
{
    machine.hashFrames = on;
}

uint64_t frameHash(int page)
{
    if (page < 0 || page >= pageCount) {
        return 0;
    }
    return hashBytes(screen.pages[page], sizeof(Page));
}

void capturePngAtFrame(uint32_t frameNumber, std::string path)
{
    machine.pngRequests.push_back(PngRequest{frameNumber, std::move(path)});
}

void capturePngAtRetrace(uint32_t retraceNumber, std::string path)
{
    machine.retracePngRequests.push_back(PngRequest{retraceNumber, std::move(path)});
}

const std::vector<std::string>& writtenPictures()
{
    return machine.writtenPictures;
}

const std::string& capturedOutput()
{
    return machine.output;
}

uint64_t outputTimeOfCall(size_t index)
{
    return index < machine.outputTimes.size() ? machine.outputTimes[index] : 0;
}

bool recordGif(const std::string& path, GifSize size, uint32_t fromRetrace, uint32_t toRetrace, bool replace,
               std::string& error)
{
    gifRecording = GifRecording{};
    if (!gifOpen(gifWriter, path, vgaPalette, size, replace)) {
        error = gifError(gifWriter);
        return false;
    }
    gifRecording = GifRecording{true, std::max<uint32_t>(fromRetrace, 1), toRetrace};
    return true;
}

bool finishGif(GifStats& stats, std::string& error)
{
    gifRecording.active = false;
    const bool ok = gifClose(gifWriter, gifClock());
    stats = gifStats(gifWriter);
    if (!ok) {
        error = gifError(gifWriter);
    }
    return ok;
}

void setProgramPath(std::string path)
{
    machine.programPath = std::move(path);
}

// --- system.h: the platform's life ---

void startPlatform()
{
}

void stopPlatform()
{
    if (screen.graphicsMode) {
        closeGraphics();
    }
}

int showRuntimeError(int status)
{
    // No window: standard error has the message already.
    return status;
}

void endIfRequested()
{
    // Nothing outside the twin asks it to end: its signals keep their usual effect.
}

std::string runningProgramPath()
{
    if (!machine.programPath.empty()) {
        return machine.programPath;
    }
    return executableFilePath();
}

// --- console.h ---

void writeText(std::string_view text)
{
    machine.output.append(text);
    machine.outputTimes.push_back(machine.now);
    const size_t written = std::fwrite(text.data(), 1, text.size(), stdout);
    if (written != text.size() || std::fflush(stdout) != 0) {
        std::clearerr(stdout);
        runtimeError(101, "standard output");
    }
}

// --- keyboard.h ---

bool keyWaiting()
{
    deliverDue();
    if (keyReady(keyBuffer)) {
        return true;
    }
    idlePoll();
    return false;
}

void keepResponsive()
{
}

uint8_t nextKey()
{
    for (;;) {
        deliverDue();
        uint8_t key = 0;
        if (takeKey(keyBuffer, key)) {
            return key;
        }
        showIfChanged();
        InputQueue& timed = machine.timed;
        if (timed.head >= timed.events.size()) {
            std::fputs("headless: waiting for a key that will never come\n", stderr);
            std::fflush(stderr);
            endProgram(3);
        }
        advanceTo(timed.events[timed.head].due);
    }
}

// --- mouse.h ---

MouseState readMouse()
{
    deliverDue();
    if (!machine.mouseFresh) {
        idlePoll();
    }
    machine.mouseFresh = false;
    return machine.mouse;
}

void showMouse()
{
    if (machine.showLevel < 0) {
        ++machine.showLevel;
    }
}

void hideMouse()
{
    --machine.showLevel;
}

int mouseShowLevel()
{
    return machine.showLevel;
}

// --- timer.h ---

uint32_t tickCount()
{
    return tickCountAtMicros(machine.now);
}

void waitTicks(uint32_t n)
{
    deliverDue();
    showIfChanged();
    if (n == 0) {
        return;
    }
    machine.ticksAsked += n;
    advanceTo(tickWaitDeadline(machine.now, n));
}

void waitForRetrace()
{
    machine.now = nextRetraceStartAfter(machine.now);
    ++machine.retraces;
    deliverDue();
    showIfChanged(true);
    if (screen.graphicsMode) {
        for (const PngRequest& request : machine.retracePngRequests) {
            if (request.frame == machine.retraces && writePagePng(screen.visiblePage, request.path)) {
                machine.writtenPictures.push_back(request.path);
            }
        }
    }
}

uint32_t clockSeed()
{
    return static_cast<uint32_t>(machine.now / 1000);
}
