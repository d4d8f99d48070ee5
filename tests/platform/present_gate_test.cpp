// The present decision the window and the browser share needs neither; the tests check it alone.
#include "platform/clock.h"
#include "platform/present_gate.h"

#include <gtest/gtest.h>

namespace {

// Start of retrace n in µs (one period is 14368000 / 1007 µs, about 14268.1).
uint64_t retraceStart(uint64_t n)
{
    return retraceStartMicros(n);
}

// The last field, the text screen's version, is fixed at 7, so two of these pictures differ only
// by page number or page version.
PictureState pagePicture(int page, uint32_t version)
{
    return PictureState{true, page, version, 7};
}

TEST(PresentGate, RetraceNumbering)
{
    EXPECT_EQ(retraceAt(0), 0u);
    EXPECT_EQ(retraceAt(14267), 0u);
    // Rounding down matters here: 14268 µs times 1007 / 14368000 is just under 1, so plain
    // division would still give retrace 0 at the very time retrace 1 is said to start.
    EXPECT_EQ(retraceAt(14268), 1u); // retrace 1 starts at floor(14268.12)
    EXPECT_EQ(retraceAt(retraceStart(700) - 1), 699u);
    EXPECT_EQ(retraceAt(retraceStart(700)), 700u);
}

TEST(PresentGate, FirstPictureAlwaysGoesOut)
{
    const ShownPicture nothing{};
    // Nothing in an all-zero picture at time 0 looks new, yet it must go out: an empty record
    // means nothing was shown, not that a blank picture was.
    EXPECT_TRUE(presentDue(nothing, PictureState{false, 0, 0, 0}, 0));
    EXPECT_TRUE(presentDue(nothing, pagePicture(0, 1), 123456));
}

TEST(PresentGate, OnlyChangesArePresentedAtMostOncePerRetrace)
{
    ShownPicture shown{};
    const PictureState first = pagePicture(0, 5);
    // 100 µs into retrace 10, so t0 + 5000 is still well inside the same 14268 µs period.
    const uint64_t t0 = retraceStart(10) + 100;
    recordPresent(shown, first, t0);
    EXPECT_EQ(shown.retrace, 10u);

    const struct {
        const char* what;
        PictureState now;
        uint64_t micros;
        bool due;
    } cases[] = {
        {"unchanged, same period", first, t0 + 10, false},
        {"unchanged, many periods later", first, retraceStart(500), false},
        {"page drawn on, same period", pagePicture(0, 6), retraceStart(11) - 1, false},
        {"page drawn on, next period", pagePicture(0, 6), retraceStart(11), true},
        {"other page shown, same period", pagePicture(1, 5), t0 + 5000, false},
        {"other page shown, next period", pagePicture(1, 5), retraceStart(11) + 3, true},
        {"other page with the same version number", pagePicture(1, 5), retraceStart(12), true},
        {"back to the text screen", PictureState{false, 0, 5, 7}, retraceStart(11), true},
        {"text written while a page shows", pagePicture(0, 5), retraceStart(12), false},
    };
    // Every case is put to the same record, which asking does not change, so the order of the
    // cases does not matter.
    for (const auto& c : cases) {
        EXPECT_EQ(presentDue(shown, c.now, c.micros), c.due) << c.what;
    }

    // In text mode only the text screen's version counts.
    ShownPicture text{};
    recordPresent(text, PictureState{false, 0, 1, 1}, t0);
    // Page number and page version both differ from the record and the period is long over, so
    // only the unchanged text version can hold this back.
    EXPECT_FALSE(presentDue(text, PictureState{false, 1, 9, 1}, retraceStart(20))) << "pages do not show";
    EXPECT_TRUE(presentDue(text, PictureState{false, 0, 1, 2}, retraceStart(20)));
    // All the numbers match the record; the switch to graphics alone makes the picture due.
    EXPECT_TRUE(presentDue(text, PictureState{true, 0, 1, 1}, retraceStart(20))) << "graphics opened";
}

TEST(PresentGate, RedrawRequestPresentsUnchangedPictureOnce)
{
    ShownPicture shown{};
    const PictureState picture = pagePicture(0, 3);
    recordPresent(shown, picture, retraceStart(4));
    // Set after recording, because recordPresent clears the request.
    shown.redraw = true;
    EXPECT_FALSE(presentDue(shown, picture, retraceStart(4) + 50)) << "still one per period";
    EXPECT_TRUE(presentDue(shown, picture, retraceStart(5)));
    recordPresent(shown, picture, retraceStart(5));
    EXPECT_FALSE(shown.redraw);
    EXPECT_FALSE(presentDue(shown, picture, retraceStart(9)));
}

// A frame loop that flips a page each retrace gets every frame out, one per period.
TEST(PresentGate, FrameLoopPresentsEachFrameOnce)
{
    ShownPicture shown{};
    int presents = 0;
    uint32_t version = 0;
    for (uint64_t n = 1; n <= 70; ++n) {
        ++version;
        // Page and version both change with each frame, so a refusal inside the loop can only come
        // from the period limit.
        const PictureState frame = pagePicture(static_cast<int>(n % 2), version);
        // Polled three times within the period: only the first presents.
        for (const uint64_t offset : {uint64_t{0}, uint64_t{2000}, uint64_t{9000}}) {
            const uint64_t t = retraceStart(n) + offset;
            if (presentDue(shown, frame, t)) {
                // Without this record the polls at 2000 and 9000 µs would present again, giving
                // 210 instead of 70.
                recordPresent(shown, frame, t);
                ++presents;
            }
        }
    }
    EXPECT_EQ(presents, 70);
}

} // namespace
