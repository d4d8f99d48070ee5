/*
 * Lays out test input on a virtual clock and reads back what was shown. A script is only a time
 * cursor: each helper schedules events at that time and moves it on, so calls must come in the
 * order the input should happen. The frame log is a temporary file that is filled between start
 * and finish, then parsed into records.
 */
#include "tests/support/frontend_script.h"

#include <cinttypes>
#include <cstdio>

#include "platform/headless/headless.h"
#include "platform/screen.h"

uint64_t ticksToMicros(uint32_t n) {
    // A tick is 65536 / 1193182 seconds.
    const uint64_t num = static_cast<uint64_t>(n) * 65536ULL * 1000000ULL;
    // Adding the divisor less one rounds up, so the tick has really passed: one tick is 54925.4
    // microseconds and gives 54926.
    return (num + 1193181ULL) / 1193182ULL;
}

InputScript startScript() {
    return InputScript{virtualMicros()};
}

void scriptClick(InputScript& script, int x, int y) {
    scriptHold(script, x, y, 1, 1);
    scriptPause(script, 9);
}

void scriptHold(InputScript& script, int x, int y, int buttons, uint32_t ticks) {
    scheduleMouse(script.at, x, y, buttons);
    script.at += ticksToMicros(ticks);
    scheduleMouse(script.at, x, y, 0);
}

void scriptKeys(InputScript& script, std::string_view chars) {
    scheduleKeys(script.at, chars);
    scriptPause(script, 2);
}

void scriptPause(InputScript& script, uint32_t ticks) {
    script.at += ticksToMicros(ticks);
}

FrameLog startFrameLog() {
    FrameLog log{std::tmpfile()};
    logShownFrames(log.file);
    return log;
}

std::vector<LoggedFrame> finishFrameLog(FrameLog& log) {
    std::vector<LoggedFrame> frames;
    // Logging is detached first, so nothing writes to the file while it is rewound, read and
    // closed.
    logShownFrames(nullptr);
    if (log.file == nullptr) return frames;
    std::fflush(log.file);
    std::rewind(log.file);
    char line[256];
    while (std::fgets(line, sizeof line, log.file) != nullptr) {
        LoggedFrame f{};
        unsigned long long micros = 0, hash = 0;
        // A line that does not yield all four fields is skipped. The two temporaries have the
        // exact type that %llu and %llx require.
        if (std::sscanf(line, "frame %" SCNu32 " %llu page %d hash %llx", &f.number, &micros, &f.page, &hash) == 4) {
            f.micros = micros;
            f.hash = hash;
            frames.push_back(f);
        }
    }
    std::fclose(log.file);
    // Clearing the handle makes a second call return an empty list.
    log.file = nullptr;
    return frames;
}

bool pageMatchesGolden(int page, uint64_t golden, const std::string& name) {
    const uint64_t hash = pageHash(page);
    if (hash == golden) return true;
    writePagePng(page, name + ".png");
    std::printf("%s: page %d hash is 0x%016" PRIx64 " (written to %s.png)\n", name.c_str(), page, hash, name.c_str());
    return false;
}
