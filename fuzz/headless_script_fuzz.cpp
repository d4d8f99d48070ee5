// Feeds the headless player's two readers: its command line (the bytes before the first
// newline, arguments separated by NUL bytes) and its script (the rest). A message is a
// normal outcome; a crash, a sanitizer report or a result that breaks the readers'
// promises is a finding.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "rollback/rollback.h"
#include "tools/player/options.h"
#include "tools/player/script.h"

namespace {

// The command line's checks: what a good one gives stays within the options' ranges.
void checkOptions(std::string_view text)
{
    std::vector<std::string> words(1, "roboduel-headless");
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\0', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        words.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    std::vector<const char*> argv;
    for (const std::string& w : words) {
        argv.push_back(w.c_str());
    }
    const int argc = static_cast<int>(argv.size());
    argv.push_back(nullptr);

    Options options;
    NetPlayOptions net;
    std::string error;
    const ToolRequest request = parseToolOptions(argc, argv.data(), options, net, error);
    if ((request == ToolRequest::bad) == error.empty()) std::abort();
    if (request != ToolRequest::run) {
        return;
    }
    if (options.limitMicros == 0 || options.gifFrom < 1 || options.gifFrom > options.gifTo) std::abort();
    if (options.syncDepth != 0 && (options.syncDepth < static_cast<uint32_t>(rollbackMinFrames) ||
                                   options.syncDepth > static_cast<uint32_t>(rollbackMaxFrames))) std::abort();
    if (options.verify && (options.replayPath.empty() || !options.gifPath.empty())) std::abort();
    if (!options.replayPath.empty() && !options.recordPath.empty()) std::abort();
    if (options.gifSize.width < 1 || options.gifSize.width > gifMaxSide || options.gifSize.height < 1 ||
        options.gifSize.height > gifMaxSide) std::abort();
}

// The script's checks: every event is one the twin can be given, in the order it needs.
void checkScript(std::string_view text)
{
    std::vector<Event> events;
    std::vector<std::string> errors;
    const bool good = parseScript(text, "fuzz.script", events, errors);
    if (good != errors.empty()) std::abort();
    if (errors.size() > static_cast<std::size_t>(scriptMaxReportedErrors) + 1) std::abort();
    for (const std::string& e : errors) {
        for (const char c : e) {
            if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) std::abort();
        }
    }
    int lastLine = 0;
    for (const Event& e : events) {
        if (e.line <= lastLine) std::abort();
        lastLine = e.line;
        switch (e.action) {
        case Action::keys:
            if (e.chars.empty()) std::abort();
            break;
        case Action::mouse:
        case Action::click:
            if (e.x < 0 || e.x > 639 || e.y < 0 || e.y > 349) std::abort();
            break;
        case Action::press:
        case Action::release:
            if (e.button != 1 && e.button != 2 && e.button != 4) std::abort();
            break;
        case Action::png:
            if (e.path.empty()) std::abort();
            break;
        case Action::ctrlBreak:
            if (e.anchor.atFrame) std::abort();
            break;
        }
    }
    if (!good) {
        return;
    }
    // Each kind of anchor keeps its order through a good script.
    uint64_t lastMicros = 0;
    uint32_t lastFrame = 0;
    for (const Event& e : events) {
        if (e.anchor.atFrame) {
            if (e.anchor.frame < lastFrame) std::abort();
            lastFrame = e.anchor.frame;
        } else {
            if (e.anchor.micros < lastMicros) std::abort();
            lastMicros = e.anchor.micros;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::size_t newline = text.find('\n');
    checkOptions(text.substr(0, newline));
    if (newline != std::string_view::npos) {
        checkScript(text.substr(newline + 1));
    }
    return 0;
}
