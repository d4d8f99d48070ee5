// Writing a computer match as an animated GIF: the first 300 frames of a match of two
// computer players, taken once from the headless twin as PNGs of every retrace, handed to
// the GIF writer at the display's 70.086 frames a second. Reports bytes per GIF frame,
// the file size, match frames encoded per second and how many times faster than the
// match plays that is (realtime_x).

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "gif/gif.h"
#include "platform/clock.h"
#include "platform/headless/headless.h"
#include "platform/screen.h"
#include "shell/startup.h"

namespace fs = std::filesystem;

namespace {

constexpr int matchFrames = 300;

using Page = std::vector<uint8_t>;

// A PNG the twin wrote, turned back into palette indices.
Page readPage(const std::string& path)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    Page page;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        return page;
    }
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
        return page;
    }
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
        const uint32_t c = static_cast<uint32_t>(rgb[i]) << 16 | static_cast<uint32_t>(rgb[i + 1]) << 8 | rgb[i + 2];
        uint8_t index = 0;
        while (index < 15 && vgaPalette[index] != c) {
            ++index;
        }
        page.push_back(index);
    }
    return page;
}

// The match's first frames, played once: both robots by the computer, from the menu.
const std::vector<Page>& computerMatch()
{
    static std::vector<Page> pages;
    if (!pages.empty()) {
        return pages;
    }
    char name[] = "/tmp/roboduel-gif-bench-XXXXXX";
    const fs::path folder = mkdtemp(name);
    headlessReset();
    scheduleMouse(5350000, 140, 135, 1);
    scheduleMouse(5400000, 140, 135, 0);
    scheduleMouse(5700000, 440, 135, 1);
    scheduleMouse(5750000, 440, 135, 0);
    scheduleMouse(6000000, 280, 320, 1);
    scheduleMouse(6050000, 280, 320, 0);
    scheduleKeysAtRetrace(matchFrames, "\x1b");
    scheduleKeys(60000000, "\x1b");
    scheduleCtrlBreak(120000000);
    for (int n = 1; n <= matchFrames; ++n) {
        capturePngAtRetrace(static_cast<uint32_t>(n), (folder / (std::to_string(n) + ".png")).string());
    }
    // The game's start-up text goes to standard output; keep it out of the report.
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    const int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, STDOUT_FILENO);
    runProgram();
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(quiet);
    close(saved);
    for (int n = 1; n <= matchFrames; ++n) {
        pages.push_back(readPage((folder / (std::to_string(n) + ".png")).string()));
        if (pages.back().size() != static_cast<size_t>(screenWidth) * screenHeight) {
            std::fprintf(stderr, "gif_bench: match frame %d was not captured\n", n);
            std::exit(1);
        }
    }
    fs::remove_all(folder);
    return pages;
}

void BM_GifComputerMatch(benchmark::State& state)
{
    const std::vector<Page>& pages = computerMatch();
    const GifSize size{static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
    char name[] = "/tmp/roboduel-gif-bench-XXXXXX";
    const fs::path folder = mkdtemp(name);
    const std::string out = (folder / "match.gif").string();
    GifStats stats{};
    for (auto _ : state) {
        GifWriter writer;
        if (!gifOpen(writer, out, vgaPalette, size, true)) {
            state.SkipWithError(gifError(writer).c_str());
            break;
        }
        for (int n = 0; n < matchFrames; ++n) {
            gifAddPage(writer, pages[static_cast<size_t>(n)].data(), retraceStartMicros(static_cast<uint64_t>(n)));
        }
        if (!gifClose(writer, retraceStartMicros(matchFrames))) {
            state.SkipWithError(gifError(writer).c_str());
            break;
        }
        stats = gifStats(writer);
    }
    fs::remove_all(folder);
    const double matchSeconds = static_cast<double>(retraceStartMicros(matchFrames)) / 1e6;
    state.counters["gif_frames"] = stats.frames;
    state.counters["file_bytes"] = static_cast<double>(stats.bytes);
    state.counters["bytes_per_frame"] = stats.frames > 0 ? static_cast<double>(stats.bytes) / stats.frames : 0;
    state.counters["match_frames_per_s"] = benchmark::Counter(matchFrames, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["realtime_x"] = benchmark::Counter(matchSeconds, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_GifComputerMatch)->Args({640, 350})->Args({640, 480})->Args({320, 240})->Args({1280, 960})->Unit(benchmark::kMillisecond);

} // namespace
