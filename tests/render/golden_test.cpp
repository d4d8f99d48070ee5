// Whole match frames drawn from the shipped figure, checked as hashes of the page shown.
// On a mismatch the picture is written as a PNG (into $TEST_OUTPUT_DIR, or the working
// directory) and its path and new hash are printed, so that a person can look at it.

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/headless/headless.h"
#include "platform/screen.h"
#include "platform/timer.h"
#include "render/camera.h"
#include "render/scene.h"
#include "tests/support/render_scene.h"

namespace {

// The hashes of the pictures below, taken after looking at them: two robots facing each
// other on the blue floor seen from slightly above, stars, names and health bars on top.
constexpr uint64_t openingFrameHash = 0x3b81342573039529ull;
constexpr uint64_t secondFrameHash = 0xaf6a326d9ad25a81ull;
constexpr uint64_t closestZoomHash = 0x7453488aa2bca9a7ull;
constexpr uint64_t threeTurnsHash = 0xf1016d0b2071f76full;

std::string outputPath(const std::string& name) {
    const char* dir = std::getenv("TEST_OUTPUT_DIR");
    std::string path = dir && *dir ? std::string(dir) + "/" : std::string();
    return path + "golden_" + name + ".png";
}

// Compares the picture on screen with its expected hash.
void expectShownPicture(const std::string& name, uint64_t expected) {
    const ShownFrame shown = lastShownFrame();
    ASSERT_EQ(shown.page, screen.visiblePage);
    const uint64_t hash = pageHash(shown.page);
    EXPECT_EQ(frameHash(shown.page), shown.hash);
    if (hash != expected) {
        const std::string path = outputPath(name);
        const bool written = writePagePng(shown.page, path);
        char text[32];
        std::snprintf(text, sizeof text, "0x%016" PRIx64, hash);
        ADD_FAILURE() << "picture " << name << " has hash " << text
                      << (written ? ", written to " + path : ", and could not be written to " + path);
    }
}

class GoldenFrames : public ::testing::Test {
protected:
    // The opening of a match with a star field from the virtual clock's start.
    void SetUp() override {
        openHeadlessDisplay();
        hashShownFrames(true);
        setUpMatchScene(r1, r2, floor, camera);
        // The star field is seeded from the virtual clock, still at its start here.
        ASSERT_EQ(clockSeed(), 0u);
        makeStarfield(stars, random, clockSeed());
        startFreshPicture(pages);
        setDrawColor(15);
        setTextSize(1);
    }
    // One frame as a match shows it: the picture, then the stars move on.
    void frame() {
        composeFrame(r1, r2, floor, stars, "", pages);
        stepStarfield(stars, random);
    }
    Robot r1{}, r2{};
    ArenaFloor floor{};
    Starfield stars{};
    Camera camera{};
    RandomGenerator random{};
    FramePages pages{};
};

TEST_F(GoldenFrames, OpeningFrames) {
    frame();
    expectShownPicture("opening", openingFrameHash);
    // The second frame carries the help hint and moved stars.
    frame();
    expectShownPicture("second", secondFrameHash);
}

TEST_F(GoldenFrames, ClosestZoom) {
    frame();
    for (int i = 0; i < 6; ++i) {
        zoomScene(r1, r2, floor, camera, 100, true);
        frame();
    }
    EXPECT_EQ(camera.zoomLevel, 11);
    expectShownPicture("closest_zoom", closestZoomHash);
}

TEST_F(GoldenFrames, ThreeCameraTurns) {
    frame();
    for (int i = 0; i < 3; ++i) {
        orbitScene(r1, r2, floor, camera);
        frame();
    }
    expectShownPicture("three_turns", threeTurnsHash);
}

} // namespace
