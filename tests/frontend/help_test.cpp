// The help screens on the headless twin: their pictures, the keys that leave them, and the
// state they leave behind.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/help.h"
#include "platform/graphics.h"
#include "platform/headless/headless.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "tests/support/frontend_script.h"

namespace {

// Golden hashes of the two screens. The first is checked in the frame log, so it is the
// frameHash of the picture whose pageHash is 0x89ed88f259d42e56.
constexpr uint64_t firstScreenGolden = 0xced6d1ea455429a4ULL;
constexpr uint64_t secondScreenGolden = 0x240974488ff3bb75ULL;

class HelpTest : public ::testing::Test {
protected:
    void SetUp() override {
        headlessReset();
        openGraphics("");
    }
};

// Reads whatever keys are still buffered.
std::string leftOverKeys() {
    std::string rest;
    while (keyWaiting()) rest.push_back(static_cast<char>(nextKey()));
    return rest;
}

struct KeyCase {
    std::string first, second; // typed on the first and on the second screen
    std::string leftOver;
    const char* what;
};

const KeyCase keyCases[] = {
    {" ", " ", "", "space on both"},
    {"a", "\r", "", "any key continues"},
    {"\x1b", "7", "", "Escape and a digit"},
    {std::string("\x00\x48", 2), "", "", "an extended key passes both screens"},
    {" ", std::string("\x00\x50", 2), "\x50", "an extended key on the second leaves its scan code"},
    {" ", " x", "x", "keys after the second stay buffered"},
};

TEST(HelpKeysTest, OneKeyLeavesEachScreen) {
    for (const KeyCase& c : keyCases) {
        SCOPED_TRACE(c.what);
        headlessReset();
        openGraphics("");
        InputScript script = startScript();
        scriptPause(script, 2);
        scriptKeys(script, c.first);
        if (!c.second.empty()) scriptKeys(script, c.second);
        showHelp();
        EXPECT_EQ(leftOverKeys(), c.leftOver);
    }
}

TEST_F(HelpTest, EachScreenIsShownOnPageTwoUntilItsKey) {
    FrameLog log = startFrameLog();
    InputScript script = startScript();
    scriptPause(script, 5);
    const uint64_t firstKeyAt = script.at;
    scriptKeys(script, "a");
    scriptPause(script, 5);
    const uint64_t secondKeyAt = script.at;
    scriptKeys(script, "b");
    showHelp();
    const std::vector<LoggedFrame> frames = finishFrameLog(log);

    // The second screen is what page 2 holds afterwards.
    const uint64_t secondHash = frameHash(2);
    std::vector<LoggedFrame> onPage2;
    for (const LoggedFrame& f : frames) {
        if (f.page == 2) onPage2.push_back(f);
    }
    ASSERT_GE(onPage2.size(), 2u);
    EXPECT_NE(onPage2.front().hash, secondHash);
    EXPECT_LT(onPage2.front().micros, firstKeyAt);
    EXPECT_EQ(onPage2.back().hash, secondHash);
    EXPECT_GE(onPage2.back().micros, firstKeyAt);
    EXPECT_GE(virtualMicros(), secondKeyAt);
    EXPECT_TRUE(pageMatchesGolden(2, secondScreenGolden, "help_screen_2"));
}

// Runs the help with two keys and returns the frames shown; with a path, the first help
// screen shown is also written there as a PNG.
std::vector<LoggedFrame> helpFrames(const std::string& pngPath) {
    headlessReset();
    openGraphics("");
    FrameLog log = startFrameLog();
    InputScript script = startScript();
    scriptPause(script, 3);
    scriptKeys(script, " ");
    scriptKeys(script, " ");
    if (!pngPath.empty()) capturePngAtFrame(shownFrameCount() + 1, pngPath);
    showHelp();
    return finishFrameLog(log);
}

TEST(HelpPictureTest, FirstScreenMatchesItsGoldenPicture) {
    const std::vector<LoggedFrame> frames = helpFrames("");
    ASSERT_FALSE(frames.empty());
    ASSERT_EQ(frames.front().page, 2);
    if (frames.front().hash != firstScreenGolden) {
        helpFrames("help_screen_1.png");
        ADD_FAILURE() << "first help screen hash is 0x" << std::hex << frames.front().hash
                      << " (written to help_screen_1.png)";
    }
}

TEST_F(HelpTest, LeavesPageZeroAndRestoresTheColour) {
    setDrawColor(9);
    drawLine(0, 0, 639, 349);
    const uint64_t page0 = pageHash(0);
    drawOnPage(1);
    showPage(1);
    setTextSize(3);
    setTextAlignment(1, 1);
    InputScript script = startScript();
    scriptKeys(script, "  ");
    showHelp();
    EXPECT_EQ(getDrawColor(), 9);
    EXPECT_EQ(screen.activePage, 0);
    EXPECT_EQ(screen.visiblePage, 0);
    EXPECT_EQ(screen.textSize, 1);
    EXPECT_EQ(screen.alignH, 0);
    EXPECT_EQ(screen.alignV, 2);
    EXPECT_EQ(pageHash(0), page0); // the help draws on page 2 only
}

TEST_F(HelpTest, SecondScreenShowsPlayerTwosPadAndWalkingKeys) {
    InputScript script = startScript();
    scriptKeys(script, "  ");
    showHelp();
    auto count = [](int colour, int x1, int y1, int x2, int y2) {
        int n = 0;
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x) n += screen.pages[2][y][x] == colour;
        return n;
    };
    // Pad squares: middle column red, outer columns blue, black inside.
    EXPECT_EQ(screen.pages[2][110][345], 1);
    EXPECT_EQ(screen.pages[2][135][370], 4);
    EXPECT_EQ(screen.pages[2][135][420], 4); // redrawn red edge
    EXPECT_EQ(screen.pages[2][135][470], 1);
    EXPECT_EQ(screen.pages[2][112][322], 0);
    // A 24 x 24 key in each square, at 15 right and 10 below its corner.
    for (int i = 1; i <= 3; ++i) {
        for (int j = 1; j <= 3; ++j) {
            const int x = 50 * i + 285, y = 50 * j + 70;
            const int colour = i == 2 ? 4 : 1;
            EXPECT_GT(count(colour, x, y, x + 23, y + 23), 0) << i << "," << j;
            EXPECT_EQ(count(colour, x + 24, y, x + 30, y + 23), 0) << i << "," << j;
        }
    }
    // The title is small now: nothing below the size-1 text line.
    EXPECT_GT(count(2, 180, 20, 283, 27), 0);
    EXPECT_EQ(count(2, 180, 28, 500, 50), 0);
    // Brackets stand right of the pad.
    EXPECT_EQ(screen.pages[2][115][480], 2);
    EXPECT_EQ(screen.pages[2][115][473], 2);
    EXPECT_EQ(screen.pages[2][135][490], 2);
}

} // namespace
