// Helpers for the match tests (see match_support.h).

#include "tests/support/match_support.h"

#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <sstream>

#include "platform/graphics.h"
#include "platform/screen.h"
#include "platform/timer.h"
#include "render/scene.h"
#include "shell/startup.h"

// Builds a match without the menu. The order matters: the reset comes first, the program path is
// set before programDirectory is asked for the folder, and the settings are filled in before
// prepareMatch uses them.
void prepareHeadlessMatch(bool byComputer1, bool byComputer2, int16_t computerSpeedSetting,
                          int16_t gameSpeedSetting) {
    headlessReset();
    // The path names a program in the current folder, which makes that folder the start directory.
    setProgramPath((std::filesystem::current_path() / "roboduel").string());
    game = GameRecords{};
    game.startDirectory = programDirectory();
    openGraphics(game.startDirectory);
    // Players are numbered from 1, so entry 0 is only a filler.
    const char* names[3] = {"", "Blue", "Gold"};
    bool computer[3] = {false, byComputer1, byComputer2};
    for (int p = 1; p <= 2; ++p) {
        game.settings.players[p].robotName = names[p];
        game.settings.players[p].byComputer = computer[p];
        game.settings.players[p].computerSpeedSetting = computerSpeedSetting;
    }
    game.settings.gameSpeedSetting = gameSpeedSetting;
    prepareMatch(clockSeed());
}

FrameRecorder::FrameRecorder() : file(std::tmpfile()) { logShownFrames(file); }

FrameRecorder::~FrameRecorder() {
    // After frames() the handle is null and nothing happens here, so a finished recorder does not
    // switch off the log of a newer one.
    if (file) {
        logShownFrames(nullptr);
        std::fclose(file);
    }
}

std::vector<ShownFrame> FrameRecorder::frames() {
    std::vector<ShownFrame> result;
    // The log can be read once; a second call returns an empty list.
    if (!file) return result;
    logShownFrames(nullptr);
    std::fflush(file);
    std::rewind(file);
    // Lines "frame N [time_us] T page P hash H", the hash in hexadecimal.
    char line[256];
    while (std::fgets(line, sizeof line, file)) {
        std::istringstream in(line);
        std::string word, hash;
        ShownFrame f{0, 0, 0, 0};
        in >> word >> f.number >> word;
        // The label is optional: in "frame 3 54926 page 0" the word already holds the time,
        // otherwise one more word is read to reach it.
        if (word == "time_us") in >> word;
        f.micros = std::stoull(word);
        in >> word >> f.page >> word >> hash;
        if (!in) continue;
        f.hash = std::stoull(hash, nullptr, 16);
        result.push_back(f);
    }
    std::fclose(file);
    // Tells the destructor that the file is already closed.
    file = nullptr;
    return result;
}

std::vector<uint32_t> heldFrames(const std::vector<ShownFrame>& frames) {
    // 50 ticks of the 1193182 / 65536 Hz clock, less the part of a tick the wait may start
    // into; a plain frame lasts one retrace, about 14 ms.
    const double holdMicros = 49.0 * 65536.0 / 1193182.0 * 1e6;
    std::vector<uint32_t> held;
    // A frame's duration is the gap to its successor, so the last frame is never reported. Writing
    // i + 1 < size also keeps an empty list from wrapping round. The threshold is about 2.69
    // seconds, far above a plain frame.
    for (size_t i = 0; i + 1 < frames.size(); ++i)
        if (static_cast<double>(frames[i + 1].micros - frames[i].micros) >= holdMicros)
            held.push_back(frames[i].number);
    return held;
}

// Returns -1 when the file cannot be read, which keeps that apart from 0 for a colour that does
// not occur.
long countColourInPng(const std::string& path, int colour) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return -1;
    // Set between the two read calls, this makes libpng convert any stored format to three bytes
    // per pixel, which the loop below steps through.
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return -1;
    uint32_t rgb = vgaPalette[colour];
    // Each cast keeps the low 8 bits: 0xFFAA55 splits into FF, AA and 55.
    png_byte r = static_cast<png_byte>(rgb >> 16), g = static_cast<png_byte>(rgb >> 8),
             b = static_cast<png_byte>(rgb);
    long count = 0;
    for (size_t i = 0; i + 2 < pixels.size(); i += 3)
        if (pixels[i] == r && pixels[i + 1] == g && pixels[i + 2] == b) ++count;
    return count;
}

// Exact comparison without tolerance, meant for values that should come from identical
// calculations.
bool samePoint(const Point3& a, const Point3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// Uses EXPECT throughout, so one run lists every difference instead of stopping at the first. Slot
// 0 of the arrays is not compared.
void expectSameRobot(const Robot& a, const Robot& b) {
    for (int p = 1; p <= partCount; ++p)
        for (int c = 1; c <= 8; ++c) EXPECT_TRUE(samePoint(a.parts[p].corners[c], b.parts[p].corners[c])) << p << "/" << c;
    for (int j = 1; j <= jointCount; ++j) {
        EXPECT_TRUE(samePoint(a.joints[j].axisFrom, b.joints[j].axisFrom)) << j;
        EXPECT_TRUE(samePoint(a.joints[j].axisTo, b.joints[j].axisTo)) << j;
    }
    for (int f = 1; f <= faceCount; ++f) EXPECT_EQ(a.faceColours[f], b.faceColours[f]);
    EXPECT_EQ(a.guard, b.guard);
    EXPECT_EQ(a.savedGuard, b.savedGuard);
    EXPECT_EQ(a.health, b.health);
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.computerPlayed, b.computerPlayed);
    EXPECT_EQ(a.retreatCount, b.retreatCount);
    EXPECT_EQ(a.computerSpeed, b.computerSpeed);
    EXPECT_EQ(a.hitFlash, b.hitFlash);
}
