// The headless twin: virtual clock, scheduled input, shown frames, output and program life.

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/headless/headless.h"
#include "platform/keyboard.h"
#include "platform/keybuffer.h"
#include "platform/mouse.h"
#include "platform/random.h"
#include "platform/screen.h"
#include "platform/system.h"
#include "platform/timer.h"

namespace {

class Headless : public ::testing::Test {
protected:
    void SetUp() override { headlessReset(); }
};

// The process number keeps test processes that run at the same time from using each other's files.
std::string tempPath(const char* name)
{
    return ::testing::TempDir() + "headless_" + std::to_string(getpid()) + "_" + name;
}

// Runs a body that is expected to end the program and returns the status carried by ProgramExit,
// or -1 if the body simply returned. It takes a plain function pointer, so a lambda passed here
// cannot capture anything.
int exitStatusOf(void (*body)())
{
    try {
        body();
    } catch (const ProgramExit& e) {
        return e.status;
    }
    return -1;
}

TEST_F(Headless, ResetMakesAFreshMachine)
{
    // Every kind of state checked below is first disturbed: a pixel, keys, time, a retrace, the
    // mouse level and captured output.
    openGraphics("");
    plotPixel(1, 1, 4);
    scheduleKeys(0, "abc");
    scheduleKeys(5000, "d");
    keyWaiting();
    // Three ticks pass the 5000 microsecond mark, so "d" has arrived as well and the reset has
    // delivered keys to discard.
    waitTicks(3);
    waitForRetrace();
    showMouse();
    ::testing::internal::CaptureStdout();
    writeText("x");
    ::testing::internal::GetCapturedStdout();
    // Confirms that the clock really moved; otherwise the zero expected after the reset would
    // prove nothing.
    ASSERT_GT(virtualMicros(), 0u);

    headlessReset();
    // The clock is read before readMouse and keyWaiting are called, since an idle poll moves it.
    EXPECT_EQ(virtualMicros(), 0u);
    EXPECT_EQ(retraceCount(), 0u);
    EXPECT_EQ(shownFrameCount(), 0u);
    EXPECT_EQ(mouseShowLevel(), -1);
    EXPECT_FALSE(hasKey(keyBuffer));
    EXPECT_TRUE(capturedOutput().empty());
    EXPECT_FALSE(screen.graphicsMode);
    EXPECT_EQ(screen.pages[0][1][1], 0);
    const MouseState m = readMouse();
    EXPECT_EQ(m.x, 0);
    EXPECT_EQ(m.y, 0);
    EXPECT_EQ(m.buttons, 0);
    EXPECT_FALSE(keyWaiting()) << "keys scheduled before the reset are gone";
}

TEST_F(Headless, WaitTicksJumpsToTheDeadline)
{
    // A wait of zero ticks is allowed and leaves the clock where it is.
    waitTicks(0);
    EXPECT_EQ(virtualMicros(), 0u);
    waitTicks(1);
    EXPECT_EQ(virtualMicros(), 54926u);
    EXPECT_EQ(tickCount(), 1u);
    waitTicks(10);
    EXPECT_EQ(tickCount(), 11u);
    EXPECT_EQ(virtualMicros(), microsAtTick(11));
    // One tick from the middle of a tick ends at the next tick: less than a whole period.
    keyWaiting(); // 1 ms on
    // The poll above put the clock 1000 microseconds past tick 11, so the next wait starts inside
    // a tick.
    const uint64_t before = virtualMicros();
    waitTicks(1);
    // The wait counts tick boundaries and not elapsed time: it ends exactly on tick 12, about 1000
    // microseconds sooner than a full period would.
    EXPECT_EQ(virtualMicros(), microsAtTick(12));
    EXPECT_LT(virtualMicros() - before, 54926u);
    waitTicks(50);
    // Tick 12 plus 50 is 62; the shortened wait before it leaves no drift behind.
    EXPECT_EQ(tickCount(), 62u);
}

TEST_F(Headless, WaitForRetraceStepsOneRefreshAtATime)
{
    std::vector<uint64_t> times;
    for (int i = 0; i < 5; ++i) {
        waitForRetrace();
        times.push_back(virtualMicros());
    }
    EXPECT_EQ(retraceCount(), 5u);
    EXPECT_EQ(times[0], 14268u);
    for (size_t i = 1; i < times.size(); ++i) {
        const uint64_t gap = times[i] - times[i - 1];
        // The refresh period is not a whole number of microseconds, so neighbouring gaps differ by
        // one as the starts are rounded.
        EXPECT_TRUE(gap == 14268u || gap == 14269u) << gap;
    }
    // From inside a refresh the wait ends at the next retrace start.
    waitTicks(1);
    waitForRetrace();
    // The tick wait ends on the tick boundary after the fifth retrace, which is how the expected
    // moment is rebuilt here from times[4].
    EXPECT_EQ(virtualMicros(), nextRetraceStartAfter(microsAtTick(ticksAtMicros(times[4]) + 1)));
    // The tick wait runs past two retrace starts, yet the count rises by one: it counts waits for
    // a retrace and not refreshes that went by.
    EXPECT_EQ(retraceCount(), 6u);
}

TEST_F(Headless, ScheduledKeysArriveInOrderWhenTheirTimeComes)
{
    // The later key is scheduled first on purpose: arrival is ordered by time, and entries with
    // the same time keep the order in which they were added.
    scheduleKeys(20000, "b");
    scheduleKeys(10000, "a");
    // The length is given explicitly because the text begins with a zero byte, at which a plain C
    // string would end.
    scheduleKeys(20000, std::string_view("\0H", 2));
    EXPECT_EQ(nextKey(), 'a');
    EXPECT_EQ(virtualMicros(), 10000u) << "waiting for a key jumps to its arrival";
    EXPECT_EQ(nextKey(), 'b');
    EXPECT_EQ(virtualMicros(), 20000u);
    // An extended key: 0, then the scan code, with keyWaiting true in between at no cost.
    EXPECT_TRUE(keyWaiting());
    EXPECT_EQ(nextKey(), 0);
    EXPECT_TRUE(keyWaiting());
    EXPECT_EQ(virtualMicros(), 20000u);
    // 72 is the character code of 'H', the second byte scheduled.
    EXPECT_EQ(nextKey(), 72);
    EXPECT_FALSE(keyWaiting());
}

TEST_F(Headless, KeysTypedDuringAWaitStayBuffered)
{
    scheduleKeys(1000, "xy");
    scheduleKeys(30000, "z");
    // Two ticks are about 110000 microseconds, so both groups arrive during this one wait and
    // queue up in order.
    waitTicks(2);
    EXPECT_TRUE(keyWaiting());
    EXPECT_EQ(nextKey(), 'x');
    EXPECT_EQ(nextKey(), 'y');
    EXPECT_EQ(nextKey(), 'z');
    EXPECT_EQ(virtualMicros(), microsAtTick(2)) << "buffered keys cost no time";
}

TEST_F(Headless, IdlePollsCostOneMillisecond)
{
    EXPECT_FALSE(keyWaiting());
    // A poll that finds nothing moves the clock on by a millisecond, so a program looping on
    // keyWaiting reaches its scheduled input.
    EXPECT_EQ(virtualMicros(), 1000u);
    readMouse();
    EXPECT_EQ(virtualMicros(), 2000u);

    // A key becomes visible at the first poll on or after its time.
    scheduleKeys(4500, "k");
    // The three polls start at 2000, 3000 and 4000. The key at 4500 arrives while the third one
    // passes its millisecond, too late for that answer, and the fourth finds it without cost.
    EXPECT_FALSE(keyWaiting());
    EXPECT_FALSE(keyWaiting());
    EXPECT_FALSE(keyWaiting()); // now 5000: the key arrived at the end of this poll
    EXPECT_TRUE(keyWaiting());
    EXPECT_EQ(virtualMicros(), 5000u);

    // A new mouse state is read at no cost; reading it again costs a millisecond.
    scheduleMouse(5000, 300, 200, 1);
    MouseState m = readMouse();
    EXPECT_EQ(virtualMicros(), 5000u);
    EXPECT_EQ(m.x, 300);
    EXPECT_EQ(m.y, 200);
    EXPECT_EQ(m.buttons, 1);
    // Nothing has changed since the last read, so this one counts as an idle poll and returns the
    // same state.
    m = readMouse();
    EXPECT_EQ(virtualMicros(), 6000u);
    EXPECT_EQ(m.x, 300);
    EXPECT_EQ(m.buttons, 1);
}

TEST_F(Headless, InputCanBeScheduledByRetraceNumber)
{
    scheduleKeysAtRetrace(2, "p");
    scheduleMouseAtRetrace(3, 10, 20, 2);
    waitForRetrace();
    // Looks into the buffer directly, which takes no virtual time; keyWaiting would have moved the
    // clock.
    EXPECT_FALSE(hasKey(keyBuffer));
    waitForRetrace();
    EXPECT_TRUE(hasKey(keyBuffer));
    EXPECT_EQ(nextKey(), 'p');
    // The read costs a millisecond, far less than a refresh, so retrace 3 has not come and the
    // mouse is still in its initial state.
    EXPECT_EQ(readMouse().buttons, 0);
    waitForRetrace();
    const MouseState m = readMouse();
    EXPECT_EQ(m.x, 10);
    EXPECT_EQ(m.y, 20);
    EXPECT_EQ(m.buttons, 2);
}

TEST_F(Headless, CtrlBreakEndsTheNextKeyReadWithStatus255)
{
    scheduleKeys(0, "abc");
    scheduleCtrlBreak(100);
    scheduleKeys(200, "d");
    EXPECT_EQ(nextKey(), 'a');
    // The wait carries the clock past both the break at 100 and the "d" at 200, so the break is
    // found with keys still in the buffer.
    waitTicks(1);
    EXPECT_TRUE(keyWaiting()) << "a pending break makes the next read return at once";
    // The break wins over the buffered "b" and "c": the read ends the program instead of returning
    // a key.
    EXPECT_EQ(exitStatusOf([] { nextKey(); }), 255);
    EXPECT_FALSE(hasKey(keyBuffer)) << "the buffer is emptied";
    // The request is used up by the exit, so a later read would not be broken a second time.
    EXPECT_FALSE(keyBuffer.ctrlBreak);

    headlessReset();
    scheduleCtrlBreak(5000000);
    EXPECT_EQ(exitStatusOf([] { nextKey(); }), 255) << "a read waiting for keys is broken too";
    // The clock jumped straight to the break, just as it jumps to the arrival of an awaited key.
    EXPECT_EQ(virtualMicros(), 5000000u);
}

TEST_F(Headless, WaitingForAKeyThatNeverComesEnds)
{
    scheduleMouse(1000, 5, 5, 0); // later input that is not a key does not help
    ::testing::internal::CaptureStderr();
    // The read moves on to the mouse input at 1000, finds no more input after it and ends with
    // status 3 instead of waiting forever.
    const int status = exitStatusOf([] { nextKey(); });
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 3);
    EXPECT_EQ(err, "headless: waiting for a key that will never come\n");
    EXPECT_EQ(virtualMicros(), 1000u);
}

TEST_F(Headless, MouseShowLevelNests)
{
    struct Step {
        char call; // 's' show, 'h' hide
        int level;
    };
    // Showing stops at 0, so the second 's' changes nothing, while hides add up: after going down
    // to -2 it takes two shows to get back to 0.
    const Step steps[] = {{'s', 0}, {'s', 0}, {'h', -1}, {'h', -2}, {'s', -1}, {'h', -2}, {'s', -1}, {'s', 0}};
    EXPECT_EQ(mouseShowLevel(), -1);
    for (const Step& step : steps) {
        step.call == 's' ? showMouse() : hideMouse();
        EXPECT_EQ(mouseShowLevel(), step.level);
    }
}

TEST_F(Headless, AFrameIsShownWhenTheVisiblePictureChanges)
{
    // Asks for hashes explicitly, as the checks below need them and frames shown without a log are
    // otherwise not hashed.
    hashShownFrames(true);
    waitForRetrace();
    EXPECT_EQ(shownFrameCount(), 0u) << "nothing is shown in text mode";
    openGraphics("");
    // The first wait in graphics mode shows a frame even though the page is still black.
    waitForRetrace();
    ASSERT_EQ(shownFrameCount(), 1u);
    EXPECT_EQ(lastShownFrame().number, 1u);
    EXPECT_EQ(lastShownFrame().page, 0);
    EXPECT_EQ(lastShownFrame().micros, virtualMicros());
    EXPECT_EQ(lastShownFrame().hash, frameHash(0));

    waitForRetrace();
    EXPECT_EQ(shownFrameCount(), 1u) << "no change, no new frame";
    drawOnPage(1);
    fillBar(0, 0, 50, 50);
    // Two different kinds of wait are tried, since either could show a frame if there were
    // something new to see.
    waitTicks(1);
    keyWaiting();
    EXPECT_EQ(shownFrameCount(), 1u) << "drawing on the hidden page shows nothing";

    showPage(1);
    waitForRetrace();
    ASSERT_EQ(shownFrameCount(), 2u);
    EXPECT_EQ(lastShownFrame().page, 1);
    EXPECT_EQ(lastShownFrame().hash, frameHash(1));
    EXPECT_NE(lastShownFrame().hash, frameHash(0));

    // Drawing on the visible page shows at the next wait of any kind.
    const uint64_t before = virtualMicros();
    plotPixel(600, 300, 14);
    keyWaiting();
    ASSERT_EQ(shownFrameCount(), 3u);
    EXPECT_EQ(lastShownFrame().micros, before) << "an idle poll shows the picture before time moves on";
    plotPixel(601, 300, 14);
    waitTicks(5);
    EXPECT_EQ(shownFrameCount(), 4u);
    showPage(2);
    // A wait of zero ticks still counts as a chance to show the picture, although no time passes.
    waitTicks(0);
    EXPECT_EQ(shownFrameCount(), 5u);
    EXPECT_EQ(lastShownFrame().page, 2);
}

TEST_F(Headless, ShownFramesAreLoggedOneLineEach)
{
    // A temporary file of this kind has no name to clean up and disappears when it is closed.
    std::FILE* log = std::tmpfile();
    ASSERT_NE(log, nullptr);
    logShownFrames(log);
    openGraphics("");
    waitForRetrace();
    // Copied into a local, so the values survive the next shown frame and can be compared with the
    // log at the end.
    const ShownFrame first = lastShownFrame();
    plotPixel(0, 0, 1);
    waitForRetrace();
    const ShownFrame second = lastShownFrame();
    logShownFrames(nullptr);
    plotPixel(0, 0, 2);
    waitForRetrace(); // not logged
    EXPECT_EQ(lastShownFrame().number, 3u);
    EXPECT_EQ(lastShownFrame().hash, 0u) << "without a log a shown frame is not hashed";

    // Moves back to the start and lets the stream change from writing to reading.
    std::rewind(log);
    char text[512] = {};
    const size_t n = std::fread(text, 1, sizeof text - 1, log);
    std::fclose(log);
    char expected[512];
    std::snprintf(expected, sizeof expected, "frame 1 %llu page 0 hash %016llx\nframe 2 %llu page 0 hash %016llx\n",
                  static_cast<unsigned long long>(first.micros), static_cast<unsigned long long>(first.hash),
                  static_cast<unsigned long long>(second.micros), static_cast<unsigned long long>(second.hash));
    EXPECT_EQ(std::string(text, n), std::string(expected));
    // The time in the first line is 14268, the first retrace; this pins the written form with a
    // literal, apart from the values read back from the program.
    EXPECT_EQ(std::string(text, n).substr(0, 14), "frame 1 14268 ");
}

// Reads a PNG back as 8-bit RGB.
bool readPng(const std::string& path, std::vector<uint8_t>& rgb, unsigned& width, unsigned& height)
{
    // libpng's simplified interface expects the structure zeroed and its version set before the
    // first call.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        return false;
    }
    // The format has to be chosen after the header is read and before PNG_IMAGE_SIZE is used,
    // because the buffer size depends on it: three bytes per pixel here.
    image.format = PNG_FORMAT_RGB;
    rgb.assign(PNG_IMAGE_SIZE(image), 0);
    width = image.width;
    height = image.height;
    // A row stride of 0 means tightly packed rows, which the index formulas of the callers rely
    // on.
    return png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) != 0;
}

TEST_F(Headless, PngIsAFourBitPaletteOfTheSixteenColoursExactly)
{
    // Every colour at even and odd columns (the two halves of a packed byte).
    openGraphics("");
    for (int y = 0; y < screenHeight; ++y) {
        for (int x = 0; x < screenWidth; ++x) {
            // Moving the pattern by 3 per row changes the parity: colour 0 stands at x = 0 in row
            // 0 and at x = 13 in row 1.
            screen.pages[1][y][x] = static_cast<uint8_t>((x + 3 * y) % 16);
        }
    }
    // The pixels were stored directly, so the page has to be told that it changed.
    markPageWritten(1);
    const std::string path = tempPath("colours.png");
    ASSERT_TRUE(writePagePng(1, path));

    std::FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    unsigned char header[26] = {};
    const size_t got = std::fread(header, 1, sizeof header, file);
    std::fclose(file);
    ASSERT_EQ(got, sizeof header);
    // A PNG starts with 8 signature bytes, then the header chunk's length and type, 4 bytes each.
    // Width and height follow at 16 and 20, which puts the bit depth at 24 and the colour type at
    // 25.
    EXPECT_EQ(header[24], 4) << "bit depth";
    EXPECT_EQ(header[25], 3) << "colour type: palette";
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
    EXPECT_EQ(image.colormap_entries, 16u);
    // This image was opened only to read its header, so it is released by hand; finishing the read
    // would have done that.
    png_image_free(&image);

    std::vector<uint8_t> rgb;
    unsigned w = 0, h = 0;
    ASSERT_TRUE(readPng(path, rgb, w, h));
    ASSERT_EQ(rgb.size(), size_t{640} * 350 * 3);
    // Mismatches are counted and checked once, since a check per pixel could print 224000
    // failures.
    int wrong = 0;
    for (int y = 0; y < screenHeight; ++y) {
        for (int x = 0; x < screenWidth; ++x) {
            const size_t i = (static_cast<size_t>(y) * 640 + static_cast<size_t>(x)) * 3;
            const uint32_t c = (uint32_t{rgb[i]} << 16) | (uint32_t{rgb[i + 1]} << 8) | rgb[i + 2];
            wrong += c == vgaPalette[(x + 3 * y) % 16] ? 0 : 1;
        }
    }
    EXPECT_EQ(wrong, 0);
    std::remove(path.c_str());
}

TEST_F(Headless, PagesAreWrittenAsPngInPaletteColours)
{
    openGraphics("");
    setSolidFill(4);
    fillBar(10, 20, 19, 29);
    plotPixel(639, 349, 14);
    const std::string path = tempPath("page.png");
    ASSERT_TRUE(writePagePng(0, path));
    std::vector<uint8_t> rgb;
    unsigned w = 0, h = 0;
    ASSERT_TRUE(readPng(path, rgb, w, h));
    EXPECT_EQ(w, 640u);
    EXPECT_EQ(h, 350u);
    auto at = [&](int x, int y) {
        const size_t i = (static_cast<size_t>(y) * 640 + static_cast<size_t>(x)) * 3;
        return (uint32_t{rgb[i]} << 16) | (uint32_t{rgb[i + 1]} << 8) | rgb[i + 2];
    };
    EXPECT_EQ(at(10, 20), 0xAA0000u);
    EXPECT_EQ(at(19, 29), 0xAA0000u);
    // One column to the right of the bar, whose last column is 19, so it must still be black.
    EXPECT_EQ(at(20, 29), 0x000000u);
    EXPECT_EQ(at(639, 349), 0xFFFF55u);
    std::remove(path.c_str());

    // Both failures are reported by the return value: a folder that does not exist, and a page
    // number beyond 0..2.
    EXPECT_FALSE(writePagePng(0, "/nonexistent-folder/x.png"));
    EXPECT_FALSE(writePagePng(3, path));
}

TEST_F(Headless, APngIsCapturedWhenItsFrameIsShown)
{
    const std::string path = tempPath("frame2.png");
    // A file left over from an earlier run would make the check after frame 1 fail wrongly.
    std::remove(path.c_str());
    capturePngAtFrame(2, path);
    openGraphics("");
    waitForRetrace();
    std::FILE* early = std::fopen(path.c_str(), "rb");
    EXPECT_EQ(early, nullptr) << "frame 1 writes nothing";
    if (early != nullptr) {
        std::fclose(early);
    }
    drawOnPage(1);
    setSolidFill(2);
    fillBar(0, 0, 639, 349);
    showPage(1);
    waitForRetrace();
    // No wait follows this change. The file must hold the green of colour 2 at this corner, so the
    // picture has to be saved when the frame is shown and not later.
    plotPixel(0, 0, 0); // changes page 1 after frame 2
    std::vector<uint8_t> rgb;
    unsigned w = 0, h = 0;
    ASSERT_TRUE(readPng(path, rgb, w, h));
    EXPECT_EQ(rgb[0], 0x00);
    EXPECT_EQ(rgb[1], 0xAA) << "the picture as frame 2 showed it";
    std::remove(path.c_str());
}

// A short session using the clock seed, random drawing, waits and keys.
std::vector<uint64_t> playSession()
{
    // The reset belongs to the session itself, so the second run starts from the same clock, pages
    // and empty schedule as the first.
    headlessReset();
    scheduleKeys(120000, "go");
    scheduleMouse(90000, 100, 100, 1);
    hashShownFrames(true);
    openGraphics("");
    std::vector<uint64_t> hashes;
    // Three ticks pass both scheduled times, so the keys and the mouse state are already waiting
    // when drawing begins. They also move the clock off zero, so the seed is not 0.
    waitTicks(3);
    seedRandom(clockSeed());
    for (int frame = 0; frame < 12; ++frame) {
        // Drawing alternates between pages 0 and 1, and the finished page is then shown, so the
        // previous picture stays up while the next is drawn.
        drawOnPage(frame % 2);
        clearPage();
        for (int i = 0; i < 20; ++i) {
            setSolidFill(randomInt(16));
            // Braced lists evaluate from left to right, so the random numbers go to the same
            // coordinates in each run; ordinary function arguments would not promise that.
            const ScreenPoint q[4] = {{static_cast<int16_t>(randomInt(640)), static_cast<int16_t>(randomInt(350))},
                                      {static_cast<int16_t>(randomInt(640)), static_cast<int16_t>(randomInt(350))},
                                      {static_cast<int16_t>(randomInt(640)), static_cast<int16_t>(randomInt(350))},
                                      {static_cast<int16_t>(randomInt(640)), static_cast<int16_t>(randomInt(350))}};
            fillPolygon(q);
        }
        // nextKey is called only when a key is waiting, since otherwise it would end the program
        // once no keys are left. The two keys are used up by the first two frames.
        if (keyWaiting()) {
            setTextSize(2);
            drawText(10, 10, std::string(1, static_cast<char>(nextKey())));
        }
        const MouseState m = readMouse();
        plotPixel(m.x, m.y, 15);
        showPage(frame % 2);
        waitForRetrace();
        // Two values are stored per frame, hash and then time, so even positions hold hashes.
        hashes.push_back(lastShownFrame().hash);
        hashes.push_back(virtualMicros());
    }
    return hashes;
}

TEST_F(Headless, TheSameRunGivesTheSameFrames)
{
    const std::vector<uint64_t> first = playSession();
    const std::vector<uint64_t> second = playSession();
    EXPECT_EQ(first, second);
    // Positions 0 and 2 are the hashes of the first two frames. If they were equal, two matching
    // runs would say little.
    EXPECT_NE(first[0], first[2]) << "the session does draw different frames";
}

TEST_F(Headless, ClockSeedFollowsTheVirtualClock)
{
    EXPECT_EQ(clockSeed(), 0u);
    waitTicks(1);
    // The seed is the clock in whole milliseconds, rounded down: 54926 microseconds give 54, and
    // the idle poll's extra 1000 make it 55.
    EXPECT_EQ(clockSeed(), 54u);
    keyWaiting();
    EXPECT_EQ(clockSeed(), 55u);
}

TEST_F(Headless, WrittenTextIsCapturedWithItsTime)
{
    ::testing::internal::CaptureStdout();
    writeText("/opt/game\n");
    waitTicks(10);
    writeText("Loading.");
    writeText(".");
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "/opt/game\nLoading..");
    EXPECT_EQ(capturedOutput(), "/opt/game\nLoading..");
    // Times are kept per call to writeText, numbered from 0, while the text itself is joined into
    // one string. The last two calls share a time because writing does not move the clock.
    EXPECT_EQ(outputTimeOfCall(0), 0u);
    EXPECT_EQ(outputTimeOfCall(1), microsAtTick(10));
    EXPECT_EQ(outputTimeOfCall(2), microsAtTick(10));
}

TEST(HeadlessDeathTest, AFailedWriteToStandardOutputIsRuntimeError101)
{
    // The body runs in a child process, so redirecting standard output and exiting do not affect
    // the other tests.
    EXPECT_EXIT(
        {
            headlessReset();
            if (std::freopen("/dev/full", "w", stdout) == nullptr) {
                // A status of its own separates a failure to open the device from the result under
                // test.
                std::_Exit(50);
            }
            try {
                // /dev/full refuses the data when it is actually written. _Exit does not flush
                // streams, so status 101 can come only from writeText pushing its text out and
                // noticing the failure itself.
                writeText("Loading.");
            } catch (const ProgramExit& e) {
                std::_Exit(e.status);
            }
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(101), "^Runtime error 101 at standard output\\.\n$");
}

TEST_F(Headless, RuntimeErrorWritesItsLineAndEndsWithItsCode)
{
    // With the echo off (as under fuzzing) nothing is written, and the rest is the same.
    struct Failure {
        int code;
        const char* location;
        bool echo;
        const char* line;
    };
    const Failure failures[] = {
        {2, "Rob.crd", true, "Runtime error 2 at Rob.crd.\n"},
        {106, "loadRobot", true, "Runtime error 106 at loadRobot.\n"},
        {106, "loadRobot", false, ""},
    };
    for (const Failure& f : failures) {
        echoRuntimeErrors(f.echo);
        ::testing::internal::CaptureStderr();
        // Stays at -1 if runtimeError were to return, which matches none of the expected codes.
        int status = -1;
        try {
            // Caught here and not through exitStatusOf, because the call needs values from f and a
            // plain function pointer cannot carry them.
            runtimeError(f.code, f.location);
        } catch (const ProgramExit& e) {
            status = e.status;
        }
        // Switched back on before the checks, so the setting does not carry over into later tests.
        echoRuntimeErrors(true);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), f.line);
        EXPECT_EQ(status, f.code);
        // The message is kept for the status it ended with, for showing it in a window.
        EXPECT_EQ(runtimeErrorMessage(f.code), "Runtime error " + std::to_string(f.code) + " at " + f.location + ".");
        // Asking with a different status gives an empty text, so a message cannot be shown for an
        // exit it does not belong to.
        EXPECT_EQ(runtimeErrorMessage(f.code + 1), "");
    }
    // A normal end also leaves by ProgramExit; status 0 is distinct from the -1 that would mean
    // endProgram had returned.
    EXPECT_EQ(exitStatusOf([] { endProgram(0); }), 0);
    EXPECT_EQ(exitStatusOf([] { endProgram(7); }), 7);
}

TEST_F(Headless, ProgramPathIsTheRealFileUnlessOverridden)
{
    const std::string real = runningProgramPath();
    ASSERT_FALSE(real.empty());
    EXPECT_EQ(real.front(), '/');
    // Tied to the name of the test executable, so renaming that target means changing this text as
    // well.
    EXPECT_NE(real.find("platform_headless_test"), std::string::npos) << real;
    setProgramPath("/games/robo/roboduel");
    EXPECT_EQ(runningProgramPath(), "/games/robo/roboduel");
    setProgramPath("");
    EXPECT_EQ(runningProgramPath(), real);
}

TEST_F(Headless, StopPlatformClosesTheDisplayAndMayBeRepeated)
{
    startPlatform();
    openGraphics("");
    stopPlatform();
    EXPECT_FALSE(screen.graphicsMode);
    // The second call finds the display already closed and must leave it so without failing.
    stopPlatform();
    EXPECT_FALSE(screen.graphicsMode);
}

} // namespace
