// Widgets on the headless twin: hit rules, press animation, slider filling and limits,
// and text-field editing from scripted mouse states and keys.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/widgets.h"
#include "platform/graphics.h"
#include "platform/headless/headless.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/screen.h"
#include "platform/timer.h"
#include "tests/support/frontend_script.h"

namespace {

// Call this before each independent case. Table tests run it again for every row, so the pixels,
// mouse states and keys that one row leaves behind cannot decide the next.
void freshDisplay() {
    headlessReset();
    openGraphics("");
}

// The array is indexed page, then row, then column, so x comes last. There is no range check, and
// callers must stay on the page.
int pixel(int page, int x, int y) {
    return screen.pages[page][y][x];
}

// Hash of a picture drawn on a cleared page 1 (as the frame log gives it when asLogged);
// drawing goes back to page 0 afterwards.
template <typename Draw>
uint64_t hashOfFreshPicture(Draw draw, bool asLogged = false) {
    // Page 1 serves as scratch paper: the widget under test stays untouched on page 0, and its
    // picture can be compared with a reference at any moment.
    drawOnPage(1);
    clearPage();
    draw();
    // The two hashes are not interchangeable. A result compared with LoggedFrame::hash needs
    // asLogged, and one compared with pageHash(0) must go without it.
    const uint64_t hash = asLogged ? frameHash(1) : pageHash(1);
    drawOnPage(0);
    return hash;
}

// TEST_F cases start from one fresh display. The table-driven cases use plain TEST instead,
// because they need a fresh display per row and not per test.
class WidgetsTest : public ::testing::Test {
protected:
    void SetUp() override { freshDisplay(); }
};

// One row of a hit table, shared by buttons, check boxes and text fields. The field buttons is a
// bit mask: 1 is left, 2 is right and 4 is middle, so 3 means left and right together and 5 means
// left and middle.
struct HitCase {
    int x, y, buttons;
    bool hit;
    const char* what;
};

// Button face (100, 100)-(160, 120).
const HitCase buttonCases[] = {
    {130, 110, 1, true, "centre"},
    {101, 101, 1, true, "just inside top left"},
    {159, 119, 1, true, "just inside bottom right"},
    {100, 110, 1, false, "left border"},
    {160, 110, 1, false, "right border"},
    {130, 100, 1, false, "top border"},
    {130, 120, 1, false, "bottom border"},
    {130, 110, 3, false, "left and right together"},
    {130, 110, 2, false, "right alone"},
    {130, 110, 5, false, "left and middle together"},
    {130, 110, 0, false, "no button"},
    {300, 200, 1, false, "elsewhere"},
};

// Hits are x 101..159 and y 101..119; the border pixels themselves miss.
TEST(ButtonTest, ClickNeedsTheLeftButtonAloneStrictlyInside) {
    for (const HitCase& c : buttonCases) {
        SCOPED_TRACE(c.what);
        freshDisplay();
        Button b;
        initButton(100, 100, 60, 20, 5, "Test", b);
        const uint64_t raisedHash = pageHash(0);
        // The state is due at the current virtual time, so the first poll already sees it. No
        // release is scheduled, which means a hit has to return while the button is still held.
        scheduleMouse(virtualMicros(), c.x, c.y, c.buttons);
        const uint32_t t0 = tickCount();
        const uint64_t us0 = virtualMicros();
        EXPECT_EQ(buttonClicked(b), c.hit);
        if (c.hit) {
            // waitTicks(3) then waitTicks(1).
            EXPECT_GE(tickCount() - t0, 4u);
            // The waits add up to four ticks. The fifth allows for a call that starts part of the
            // way through a tick.
            EXPECT_LE(tickCount() - t0, 5u);
        } else {
            // A miss has to return within a tick, so that a loop polling several widgets is not
            // slowed by those that were not clicked.
            EXPECT_LT(virtualMicros() - us0, ticksToMicros(1));
        }
        EXPECT_TRUE(b.raised);
        // Hit or miss, the page must end exactly as initButton left it, so the press animation may
        // leave no stray pixels.
        EXPECT_EQ(pageHash(0), raisedHash);
    }
}

TEST_F(WidgetsTest, InitButtonStoresGeometryAndDrawsRaised) {
    Button b;
    initButton(60, 310, 60, 20, 5, "Quit", b);
    EXPECT_EQ(b.left, 60);
    EXPECT_EQ(b.top, 310);
    // The arguments are a width and a height, but the button stores corners: 60 + 60 = 120 and 310
    // + 20 = 330.
    EXPECT_EQ(b.right, 120);
    EXPECT_EQ(b.bottom, 330);
    EXPECT_EQ(b.depth, 5);
    EXPECT_EQ(b.caption, "Quit");
    EXPECT_TRUE(b.raised);
    EXPECT_EQ(pixel(0, 60, 310), 7);   // outline of the face
    EXPECT_EQ(pixel(0, 62, 328), 8);   // face fill
    // The 3D side reaches depth pixels right and up from the face: 120 + 5 = 125 and 310 - 5 =
    // 305.
    EXPECT_EQ(pixel(0, 125, 305), 7);  // back corner of the 3D side
    EXPECT_EQ(mouseShowLevel(), -1);   // hide and show are paired
}

// Each state is first drawn alone on a blank page as a reference. Drawing one over the other must
// then give the same hash, so a single pixel left from the previous state fails the test.
TEST_F(WidgetsTest, PressedAndRaisedImagesEraseEachOther) {
    for (int depth : {1, 5}) {
        SCOPED_TRACE(depth);
        // This initialises the members directly, so the four numbers are left, top, right and
        // bottom, not the position and size that initButton takes.
        Button proto{100, 100, 160, 120, "Go", true, static_cast<int16_t>(depth)};
        // drawButton writes the raised flag into its button, so each lambda draws a copy and proto
        // stays as it was.
        const uint64_t raisedAlone = hashOfFreshPicture([&] { Button b = proto; drawButton(true, b); });
        const uint64_t pressedAlone = hashOfFreshPicture([&] { Button b = proto; drawButton(false, b); });
        EXPECT_NE(raisedAlone, pressedAlone);

        Button b = proto;
        // Drawing is back on page 0 here. It has to be blank, because the references were drawn on
        // a blank page too.
        clearPage();
        drawButton(true, b);
        drawButton(false, b);
        EXPECT_FALSE(b.raised);
        EXPECT_EQ(pageHash(0), pressedAlone);
        drawButton(true, b);
        EXPECT_TRUE(b.raised);
        EXPECT_EQ(pageHash(0), raisedAlone);
    }
}

TEST_F(WidgetsTest, ClickShowsThePressedButtonThenTheRaisedOne) {
    Button b;
    initButton(100, 100, 60, 20, 5, "Test", b);
    const uint64_t raisedHash = frameHash(0);
    // The pressed picture is drawn from a copy, which leaves b raised for the real click below.
    const uint64_t pressedHash = hashOfFreshPicture([&] { Button p = b; drawButton(false, p); }, true);

    FrameLog log = startFrameLog();
    scheduleMouse(virtualMicros(), 130, 110, 1);
    ASSERT_TRUE(buttonClicked(b));
    const std::vector<LoggedFrame> frames = finishFrameLog(log);

    // The size of the list stands for "not found", which the first assertion after the loop relies
    // on.
    size_t pressedAt = frames.size();
    for (size_t i = 0; i < frames.size(); ++i) {
        if (frames[i].hash == pressedHash) {
            pressedAt = i;
            break;
        }
    }
    ASSERT_LT(pressedAt, frames.size()) << "the pressed button was never shown";
    // At least one frame must follow the pressed one; otherwise the last frame checked below could
    // be the pressed frame itself.
    ASSERT_LT(pressedAt + 1, frames.size());
    EXPECT_EQ(frames.back().hash, raisedHash);
}

TEST_F(WidgetsTest, HoldingTheButtonRepeatsAboutEveryFourTicks) {
    Button b;
    initButton(100, 100, 60, 20, 5, "Test", b);
    InputScript script = startScript();
    // The button is held for 40 ticks and each reported click takes about four, so about ten
    // clicks are expected, give or take one.
    scriptHold(script, 130, 110, 1, 40);
    const uint32_t t0 = tickCount();
    int clicks = 0;
    // The loop runs 8 ticks past the release, so clicks reported after it would push the count
    // over the limit. Once the button is up, the loop can end only because polling itself moves
    // virtual time on.
    while (tickCount() - t0 < 48) {
        if (buttonClicked(b)) ++clicks;
    }
    EXPECT_GE(clicks, 9);
    EXPECT_LE(clicks, 11);
}

// Box at (200, 100) with "Computer": the hit area is as wide as the caption text, 64 pixels.
const HitCase checkBoxCases[] = {
    {205, 105, 1, true, "in the box"},
    {201, 101, 1, true, "just inside top left"},
    {263, 109, 1, true, "last pixel of the caption width"},
    {230, 105, 1, true, "right of the box, under the caption's width"},
    {200, 105, 1, false, "left border"},
    {264, 105, 1, false, "caption width reached"},
    {280, 105, 1, false, "on the drawn caption beyond its width"},
    {205, 100, 1, false, "top border"},
    {205, 110, 1, false, "bottom border"},
    {205, 105, 3, false, "left and right together"},
    {205, 105, 2, false, "right alone"},
};

// With the eight letters of "Computer" at 8 pixels each, hits are x 201..263 and y 101..109. The
// width is counted from the box, not from where the caption is drawn, so the caption's far end
// does not react.
TEST(CheckBoxTest, HitAreaStartsAtTheBoxAndIsAsWideAsTheCaption) {
    for (const HitCase& c : checkBoxCases) {
        SCOPED_TRACE(c.what);
        freshDisplay();
        CheckBox box;
        initCheckBox(200, 100, "Computer", box);
        scheduleMouse(virtualMicros(), c.x, c.y, c.buttons);
        const uint32_t t0 = tickCount();
        const uint64_t us0 = virtualMicros();
        EXPECT_EQ(checkBoxClicked(box), c.hit);
        if (c.hit) {
            // A check box click takes five ticks, one more than a button click.
            EXPECT_GE(tickCount() - t0, 5u);
            EXPECT_LE(tickCount() - t0, 6u);
        } else {
            EXPECT_LT(virtualMicros() - us0, ticksToMicros(1));
        }
        EXPECT_FALSE(box.ticked); // the hit test never draws or toggles
    }
}

TEST_F(WidgetsTest, CheckBoxDrawsAndErasesItsCross) {
    CheckBox box;
    initCheckBox(200, 100, "Computer", box);
    const uint64_t untickedHash = pageHash(0);
    EXPECT_FALSE(box.ticked);
    EXPECT_EQ(pixel(0, 200, 100), 2);
    EXPECT_EQ(pixel(0, 210, 110), 2);
    EXPECT_EQ(pixel(0, 205, 105), 0);

    drawCheckBox(true, box);
    EXPECT_TRUE(box.ticked);
    // These are both ends of the two diagonals and the point (205, 105) where they meet. Only the
    // first entry names std::pair; the braced ones take their type from it.
    for (auto [x, y] : {std::pair{202, 102}, {205, 105}, {208, 108}, {208, 102}, {202, 108}}) {
        EXPECT_EQ(pixel(0, x, y), 2) << x << "," << y;
    }
    const uint64_t tickedHash = pageHash(0);
    // Drawing the cross a second time must change nothing. An XOR drawing would erase it here.
    drawCheckBox(true, box);
    EXPECT_EQ(pageHash(0), tickedHash);

    drawCheckBox(false, box);
    EXPECT_FALSE(box.ticked);
    // Removing the cross must bring back the whole first picture, box outline and caption
    // included.
    EXPECT_EQ(pageHash(0), untickedHash);
    EXPECT_EQ(mouseShowLevel(), -1);
}

TEST_F(WidgetsTest, HoldingOnACheckBoxReportsAClickAboutEveryFiveTicks) {
    CheckBox box;
    initCheckBox(200, 100, "Computer", box);
    InputScript script = startScript();
    // 50 ticks of holding at about five per click give about ten clicks.
    scriptHold(script, 205, 105, 1, 50);
    const uint32_t t0 = tickCount();
    int clicks = 0;
    while (tickCount() - t0 < 60) {
        if (checkBoxClicked(box)) ++clicks;
    }
    EXPECT_GE(clicks, 9);
    EXPECT_LE(clicks, 11);
}

// One slider and the column where its filled part must end. A small value gives a long bar, and
// the maximum gives an empty one.
struct FillCase {
    int x, width, maximum, value;
    int lastFilled; // the filled part covers x + 1 .. lastFilled inside the outline
    const char* what;
};

// The expected ends agree with x + width - width * value / maximum, rounded with halves to even.
// The first row gives 190 + 240 - 240 / 90 = 427.33, so 427. The last two rows land exactly on a
// half, at 130 - 7.5 = 122.5 and 130 - 22.5 = 107.5, and go to 122 and 108.
const FillCase fillCases[] = {
    {190, 240, 90, 1, 427, "value 1 of 90 ends at x + 237"},
    {190, 240, 90, 90, 190, "empty at the maximum"},
    {190, 240, 90, 45, 310, "half way"},
    {130, 100, 100, 50, 180, "computer speed default"},
    {130, 100, 100, 47, 183, "computer speed 47"},
    {100, 30, 4, 1, 122, "122.5 rounds down to even"},
    {100, 30, 4, 3, 108, "107.5 rounds up to even"},
};

TEST(SliderTest, FilledPartEndsWhereTheRoundedRealFormulaSays) {
    for (const FillCase& c : fillCases) {
        SCOPED_TRACE(c.what);
        // Being active changes only the fill colour, 4 or 8; the filled length must be the same
        // both ways.
        for (bool active : {true, false}) {
            freshDisplay();
            Slider s;
            const int y = 100;
            initSlider(c.x, y, c.maximum, c.value, c.width, active, "Speed:", s);
            const int fill = active ? 4 : 8;
            // Row y + 1 is the first one inside the outline. On it the outline shows only at x and
            // x + width, so every column between them belongs to the bar.
            const int row = y + 1;
            EXPECT_EQ(pixel(0, c.x, row), 15);
            EXPECT_EQ(pixel(0, c.x + c.width, row), 15);
            for (int px = c.x + 1; px < c.x + c.width; ++px) {
                // ASSERT leaves the test at the first wrong pixel, so one bad bar does not print a
                // message for each remaining column.
                ASSERT_EQ(pixel(0, px, row), px <= c.lastFilled ? fill : 0) << "x " << px << " active " << active;
            }
        }
    }
}

TEST_F(WidgetsTest, SliderButtonsAndCaptionSitLeftAndRightOfTheTrack) {
    Slider s;
    initSlider(190, 270, 90, 1, 240, true, "Game Speed:", s);
    // The gaps differ: the minus button ends 4 pixels before the track (162..186), while the plus
    // button starts 3 pixels after it (433..457).
    EXPECT_EQ(s.minusButton.left, 190 - 24 - 4);
    EXPECT_EQ(s.minusButton.right, 190 - 4);
    EXPECT_EQ(s.minusButton.top, 270);
    EXPECT_EQ(s.minusButton.bottom, 294);
    EXPECT_EQ(s.minusButton.caption, "-");
    EXPECT_EQ(s.minusButton.depth, 1);
    EXPECT_EQ(s.plusButton.left, 190 + 240 + 3);
    EXPECT_EQ(s.plusButton.right, 190 + 240 + 3 + 24);
    EXPECT_EQ(s.plusButton.caption, "+");
    // The caption stands on y - 2, starting at the minus button's left edge.
    bool captionSeen = false;
    // The eleven characters of "Game Speed:" take 88 pixels at 8 each. Row 268 is y - 2, the
    // lowest row the caption may use, and the check on row 269 below makes sure that it goes no
    // further.
    for (int y = 260; y <= 268; ++y) {
        for (int x = 162; x < 162 + 88; ++x) captionSeen |= pixel(0, x, y) == 4;
    }
    EXPECT_TRUE(captionSeen);
    for (int x = 150; x < 260; ++x) EXPECT_NE(pixel(0, x, 269), 4) << x;
    EXPECT_EQ(mouseShowLevel(), -1);
}

TEST_F(WidgetsTest, ActiveSliderRefusesValuesOutsideItsRange) {
    Slider s;
    initSlider(130, 180, 100, 50, 100, true, "Computer Speed:", s);
    const uint64_t hash = pageHash(0);
    // The accepted range is 1 to the maximum, so 0 and 101 are its nearest neighbours. A refused
    // call must leave the value, the picture and the mouse level alone.
    for (int bad : {0, -1, 101, 300}) {
        setSlider(bad, true, s);
        EXPECT_EQ(s.value, 50) << bad;
        EXPECT_TRUE(s.active);
        EXPECT_EQ(pageHash(0), hash) << bad;
        EXPECT_EQ(mouseShowLevel(), -1);
    }
    setSlider(100, true, s);
    EXPECT_EQ(s.value, 100);
    setSlider(1, true, s);
    EXPECT_EQ(s.value, 1);
}

TEST_F(WidgetsTest, InactiveSliderKeepsItsValueAndIsGrey) {
    Slider s;
    initSlider(130, 180, 100, 47, 100, true, "Computer Speed:", s);
    const uint64_t redHash = pageHash(0);
    EXPECT_EQ(pixel(0, 131, 181), 4);

    // With active false the value argument is ignored, whether it is in range or not; the call
    // only turns the slider grey.
    for (int v : {70, 0, 500}) {
        setSlider(v, false, s);
        EXPECT_FALSE(s.active);
        EXPECT_EQ(s.value, 47) << v;
        EXPECT_EQ(pixel(0, 131, 181), 8);
        // With 47 kept, the bar ends at 130 + 100 - 47 = 183, so column 184 is the first empty
        // one. Had the 0 been used, the bar would have covered it.
        EXPECT_EQ(pixel(0, 184, 181), 0);
    }
    auto captionColours = [](int colour) {
        int n = 0;
        for (int y = 170; y <= 178; ++y)
            for (int x = 116; x < 116 + 15 * 8; ++x) n += pixel(0, x, y) == colour;
        return n;
    };
    EXPECT_GT(captionColours(7), 0);
    EXPECT_EQ(captionColours(4), 0);
    const uint64_t greyHash = pageHash(0);
    EXPECT_NE(greyHash, redHash);
    // A slider switched to grey must look exactly like one created grey, so no red pixel may
    // survive the switch.
    const uint64_t freshGrey = hashOfFreshPicture([] {
        Slider t;
        initSlider(130, 180, 100, 47, 100, false, "Computer Speed:", t);
    });
    EXPECT_EQ(greyHash, freshGrey);

    // Passing the slider's own value back is how it is made active again without moving it.
    setSlider(s.value, true, s);
    EXPECT_EQ(pageHash(0), redHash);
}

TEST_F(WidgetsTest, InitSliderStoresAValueOutOfRange) {
    const uint64_t blank = pageHash(0);
    Slider s;
    initSlider(130, 180, 100, 0, 100, true, "Computer Speed:", s);
    // The value is stored even though an active slider refuses to draw it, so a slider can hold a
    // value that setSlider would not accept.
    EXPECT_EQ(s.value, 0);
    EXPECT_EQ(pageHash(0), blank); // refused while active: nothing drawn

    // Inactive, the stored 0 is drawn: the limit of the formula is a full track.
    initSlider(130, 180, 100, 0, 100, false, "Computer Speed:", s);
    EXPECT_EQ(s.value, 0);
    EXPECT_EQ(pixel(0, 131, 181), 8);
    EXPECT_EQ(pixel(0, 229, 181), 8);
}

TEST_F(WidgetsTest, TextFieldDrawsBoxLabelAndText) {
    TextField f;
    initTextField(120, 220, 130, "Robot Name:", "Rob1", f);
    EXPECT_EQ(f.x, 120);
    EXPECT_EQ(f.y, 220);
    EXPECT_EQ(f.width, 130);
    EXPECT_EQ(f.text, "Rob1");
    EXPECT_EQ(pixel(0, 120, 220), 1);
    // The box runs from (120, 220) to (250, 233), so its far corner is x + width and y + 13. The
    // next two checks look one pixel outside it.
    EXPECT_EQ(pixel(0, 250, 233), 1);
    EXPECT_EQ(pixel(0, 251, 233), 0);
    EXPECT_EQ(pixel(0, 120, 234), 0);
    EXPECT_EQ(pixel(0, 245, 230), 9);

    auto colourIn = [](int colour, int x1, int y1, int x2, int y2) {
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x)
                if (pixel(0, x, y) == colour) return true;
        return false;
    };
    // The eleven label characters take 88 pixels, x 120..207. The eight rows end on 216, and the
    // next check keeps the rows between label and box empty.
    EXPECT_TRUE(colourIn(1, 120, 209, 207, 216));  // label, bottom on y - 4
    EXPECT_FALSE(colourIn(1, 120, 217, 207, 219));
    // The text starts 4 pixels inside the box: four characters of 8 pixels cover x 124..155.
    EXPECT_TRUE(colourIn(3, 124, 224, 155, 231));  // text, centred on y + 8
    EXPECT_FALSE(colourIn(3, 156, 221, 249, 232));
}

// Field (120, 220), width 130: inside is x 121..249, y 221..232.
const HitCase fieldCases[] = {
    {150, 226, 1, true, "inside"},
    {121, 221, 1, true, "just inside top left"},
    {249, 232, 1, true, "just inside bottom right"},
    {120, 226, 1, false, "left border"},
    {250, 226, 1, false, "right border"},
    {150, 220, 1, false, "top border"},
    {150, 233, 1, false, "bottom border"},
    {150, 226, 3, false, "left and right together"},
    {150, 226, 0, false, "no button"},
};

// The test only reports the click; editing starts with a separate call to editTextField.
TEST(TextFieldTest, ClickNeedsTheLeftButtonAloneInsideTheBox) {
    for (const HitCase& c : fieldCases) {
        SCOPED_TRACE(c.what);
        freshDisplay();
        TextField f;
        initTextField(120, 220, 130, "Robot Name:", "Rob1", f);
        scheduleMouse(virtualMicros(), c.x, c.y, c.buttons);
        const uint64_t us0 = virtualMicros();
        EXPECT_EQ(textFieldClicked(f), c.hit);
        EXPECT_LT(virtualMicros() - us0, ticksToMicros(1)); // no wait either way
    }
}

struct EditCase {
    const char* initial;
    // This is a std::string because one row contains zero bytes, where a plain C string would end.
    // That row passes its length, 5, for the same reason.
    std::string keys;
    const char* expected;
    std::string leftOver; // keys still buffered after Enter
    const char* what;
};

// In the extended-key row each 0 is dropped and the byte after it is treated as a typed key: 0x68
// is "h" and is accepted, 0x48 is "H" and is refused. The Escape row is split into two literals
// because "\x1bb" would be read as one longer hex number.
const EditCase editCases[] = {
    {"Rob1", "ab\r", "Rob1ab", "", "letters are appended"},
    {"", "abcdefghijklmnopq\r", "abcdefghijklmno", "", "a 16th character is refused"},
    {"abcdefghijklmno", "p\bq\r", "abcdefghijklmnq", "", "room again after Backspace"},
    {"", "zZA09`{y x\r", "y x", "", "z, upper case, digits and neighbours of a..y refused"},
    {"Rob1", "\b\b\b\b\b\bok\r", "ok", "", "default text removable, Backspace on empty"},
    {"", std::string("\x00\x68\x00\x48\r", 5), "h", "", "extended keys: 0 ignored, scan code typed"},
    {"", "a\x1b" "b\r", "ab", "", "Escape is ignored"},
    {"Rob2", "\r", "Rob2", "", "Enter alone"},
    {"", "a\rbc", "a", "bc", "keys after Enter stay buffered"},
};

// Each row's keys must contain Enter, since that is what ends editTextField.
TEST(TextFieldTest, EditingAcceptsAToYAndSpaceUpToFifteenUntilEnter) {
    for (const EditCase& c : editCases) {
        SCOPED_TRACE(c.what);
        freshDisplay();
        TextField f;
        initTextField(120, 220, 130, "Robot Name:", c.initial, f);
        // All keys are due at once, so they are already waiting when editing starts.
        scheduleKeys(virtualMicros(), c.keys);
        editTextField(f);
        EXPECT_EQ(f.text, c.expected);
        std::string rest;
        while (keyWaiting()) rest.push_back(static_cast<char>(nextKey()));
        EXPECT_EQ(rest, c.leftOver);
        EXPECT_EQ(mouseShowLevel(), -1);
        // Prompt and cursor are gone: the page is the field freshly drawn with the result.
        const uint64_t expected = hashOfFreshPicture([&] {
            TextField g;
            initTextField(120, 220, 130, "Robot Name:", c.expected, g);
        });
        EXPECT_EQ(pageHash(0), expected);
    }
}

TEST_F(WidgetsTest, KeysTypedAheadAreHandledWithoutBlinkPauses) {
    TextField f;
    initTextField(120, 220, 130, "Robot Name:", "", f);
    scheduleKeys(virtualMicros(), "abcdefghij\r");
    // At four ticks per key, the eleven keys here would take 44 ticks.
    const uint32_t t0 = tickCount();
    editTextField(f);
    EXPECT_EQ(f.text, "abcdefghij");
    // Only the pass that reads Enter blinks once: about four ticks, not four per key.
    EXPECT_LE(tickCount() - t0, 6u);
}

TEST_F(WidgetsTest, EditingShowsThePromptAndABlinkingCursor) {
    TextField f;
    initTextField(120, 220, 130, "Robot Name:", "Rob1", f);
    // Builds the two reference pictures, with and without the cursor, hashed the way the frame log
    // does it so that they can be matched against logged frames.
    auto withPrompt = [&](bool cursor) {
        return hashOfFreshPicture([&] {
            TextField g;
            initTextField(120, 220, 130, "Robot Name:", "Rob1", g);
            setDrawColor(14);
            setTextAlignment(0, 2);
            drawText(130, 245, "Press Enter when done typing your name");
            if (cursor) {
                setDrawColor(4);
                // The cursor stands right after the text: 120 + 4 + 4 * 8 = 156.
                drawLine(156, 222, 156, 230);
            }
        }, true);
    };
    const uint64_t cursorOff = withPrompt(false);
    const uint64_t cursorOn = withPrompt(true);

    FrameLog log = startFrameLog();
    // Enter comes 16 ticks later, long enough for about four blinks of four ticks, or eight
    // changes. The test asks for at least six.
    scheduleKeys(virtualMicros() + ticksToMicros(16), "\r");
    editTextField(f);
    const std::vector<LoggedFrame> frames = finishFrameLog(log);

    // Frames showing neither reference picture are skipped. The pointers refer into frames, which
    // must stay unchanged while they are used.
    std::vector<const LoggedFrame*> blink;
    for (const LoggedFrame& fr : frames) {
        if (fr.hash == cursorOn || fr.hash == cursorOff) blink.push_back(&fr);
    }
    ASSERT_GE(blink.size(), 6u) << "the prompt with a blinking cursor was not shown";
    for (size_t i = 1; i < blink.size(); ++i) {
        EXPECT_NE(blink[i]->hash, blink[i - 1]->hash) << "cursor did not alternate at frame " << i;
    }
    // About two ticks on and two off.
    for (size_t i = 2; i < blink.size(); ++i) {
        const uint64_t gap = blink[i]->micros - blink[i - 1]->micros;
        EXPECT_GE(gap, ticksToMicros(1)) << i;
        EXPECT_LE(gap, ticksToMicros(3)) << i;
    }
}

} // namespace
