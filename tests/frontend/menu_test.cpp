// The menu on the headless twin: scripted clicks and keys, the settings it hands back,
// and the picture it draws.

#include <gtest/gtest.h>

#include <string>

#include "frontend/menu.h"
#include "platform/graphics.h"
#include "platform/headless/headless.h"
#include "platform/mouse.h"
#include "platform/screen.h"
#include "tests/support/frontend_script.h"

namespace {

// Click points inside each widget of the menu.
constexpr int quitX = 90, quitY = 320;
constexpr int playX = 280, playY = 320;
constexpr int helpX = 480, helpY = 320;
// Element 0 is a filler, so the player number 1 or 2 is the index.
constexpr int boxX[3] = {0, 135, 435}, boxY = 135;
constexpr int speedMinusX[3] = {0, 121, 421}, speedPlusX[3] = {0, 238, 538}, speedButtonY = 185;
constexpr int gameMinusX = 174, gamePlusX = 445, gameButtonY = 282;
constexpr int nameX[3] = {0, 150, 450}, nameY = 226;

// The editor blinks its cursor once more after Enter: about four ticks before the menu polls again.
constexpr uint32_t editorEndTicks = 6;

// Golden hash of the menu as drawMenu leaves it.
constexpr uint64_t menuGolden = 0x558e1fe2b95e6460ULL;

// Reads page 0, the one the menu is left on; pixels are stored row first, so y comes before x.
int pixel(int x, int y) {
    return screen.pages[0][y][x];
}

// No value here equals a default, and 999 is above both sliders' maximum, so a field that runMenu
// failed to fill would show up in expectDefaults.
MatchSettings junkSettings() {
    MatchSettings s;
    for (int p = 0; p <= 2; ++p) s.players[p] = PlayerSettings{"junk", true, 999};
    s.gameSpeedSetting = 999;
    return s;
}

void expectDefaults(const MatchSettings& s) {
    EXPECT_EQ(s.players[1].robotName, "Rob1");
    EXPECT_EQ(s.players[2].robotName, "Rob2");
    EXPECT_FALSE(s.players[1].byComputer);
    EXPECT_FALSE(s.players[2].byComputer);
    EXPECT_EQ(s.players[1].computerSpeedSetting, 50);
    EXPECT_EQ(s.players[2].computerSpeedSetting, 50);
    EXPECT_EQ(s.gameSpeedSetting, 1);
}

// Hash of the menu freshly drawn on page 1.
uint64_t freshMenuHash() {
    // Page 1 is used so that the page 0 picture under test stays as it is. drawMenu also puts the
    // widgets back to their defaults, so check widget values before calling this.
    drawOnPage(1);
    drawMenu();
    const uint64_t hash = pageHash(1);
    drawOnPage(0);
    return hash;
}

// Gives each test a reset twin, a new script and junk settings. A test first queues all its clicks
// and keys, then calls runMenu, which plays through them; input must therefore end with Play, Quit
// or Escape to leave the menu.
class MenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        headlessReset();
        openGraphics("");
        script = startScript();
        settings = junkSettings();
    }
    // Ends the script with Escape and runs the menu through it.
    bool runScript() {
        // Leaving by Escape returns false, yet the choices made up to then are still handed back
        // in settings, so tests can check them without clicking Play.
        scriptKeys(script, "\x1b");
        return runMenu(settings);
    }
    InputScript script{};
    MatchSettings settings;
};

TEST_F(MenuTest, EscapeAtOnceQuitsWithTheDefaults) {
    // Colour 3 and page 1 differ from the state expected afterwards, so the checks below prove
    // that runMenu sets colour 15 and page 0 itself.
    setDrawColor(3);
    drawOnPage(1);
    showPage(1);
    EXPECT_FALSE(runScript());
    expectDefaults(settings);
    EXPECT_EQ(getDrawColor(), 15);
    EXPECT_EQ(mouseShowLevel(), -1);
    EXPECT_EQ(screen.activePage, 0);
    EXPECT_EQ(screen.visiblePage, 0);
}

TEST_F(MenuTest, PlayWithoutChangesGivesTheDefaults) {
    scriptClick(script, playX, playY);
    EXPECT_TRUE(runMenu(settings));
    expectDefaults(settings);
    EXPECT_EQ(getDrawColor(), 15);
    EXPECT_EQ(mouseShowLevel(), -1);
}

// The key string is built with its length, 7, because it contains a zero byte; without the length
// it would end after the "1" and the extended key would never be typed.
TEST_F(MenuTest, QuitButtonAndOtherKeys) {
    // Keys other than Escape are read and ignored; Quit ends the menu.
    scriptKeys(script, std::string("aq\r 1\x00\x48", 7));
    scriptClick(script, quitX, quitY);
    EXPECT_FALSE(runMenu(settings));
    expectDefaults(settings);
}

TEST_F(MenuTest, ComputerSpeedMovesOnlyWhileTheBoxIsTicked) {
    // Unticked: the buttons press but the value stays.
    scriptClick(script, speedPlusX[2], speedButtonY);
    // Had these two early clicks counted, the final values would be 53 and 46 instead of 52 and
    // 47.
    scriptClick(script, speedMinusX[1], speedButtonY);
    // Ticked: "+" lowers and "-" raises.
    scriptClick(script, boxX[2], boxY);
    // Three steps down from 50 give 47 for player 2; the two "-" clicks below bring player 1 from
    // 50 to 52.
    for (int i = 0; i < 3; ++i) scriptClick(script, speedPlusX[2], speedButtonY);
    scriptClick(script, boxX[1], boxY);
    for (int i = 0; i < 2; ++i) scriptClick(script, speedMinusX[1], speedButtonY);
    scriptClick(script, playX, playY);
    EXPECT_TRUE(runMenu(settings));
    EXPECT_TRUE(settings.players[1].byComputer);
    EXPECT_TRUE(settings.players[2].byComputer);
    EXPECT_EQ(settings.players[1].computerSpeedSetting, 52);
    EXPECT_EQ(settings.players[2].computerSpeedSetting, 47);
    EXPECT_EQ(settings.gameSpeedSetting, 1);
    // Both computer speed sliders are red.
    EXPECT_EQ(pixel(131, 181), 4);
    EXPECT_EQ(pixel(431, 181), 4);
    // The widget records are globals that keep their last state after runMenu returns.
    EXPECT_EQ(computerBoxes[2].ticked, true);
}

TEST(MenuSpeedButtonTest, SpeedButtonsShowTheirPressWhileTheBoxIsUnticked) {
    for (int p = 1; p <= 2; ++p) {
        for (bool plus : {false, true}) {
            SCOPED_TRACE(std::string(plus ? "+" : "-") + " of player " + std::to_string(p));
            headlessReset();
            openGraphics("");
            drawOnPage(1);
            drawMenu();
            // The expected picture is made by hand on page 1: a fresh menu with this one button
            // drawn pressed. drawMenu has to come first, as it sets up the slider whose button is
            // drawn.
            Slider& slider = computerSpeedSliders[p];
            drawButton(false, plus ? slider.plusButton : slider.minusButton);
            // Taken with frameHash because the frame log stores that kind of hash; pageHash gives
            // another number for the same picture.
            const uint64_t pressedHash = frameHash(1);
            drawOnPage(0);

            FrameLog log = startFrameLog();
            InputScript script = startScript();
            scriptClick(script, plus ? speedPlusX[p] : speedMinusX[p], speedButtonY);
            scriptKeys(script, "\x1b");
            MatchSettings settings = junkSettings();
            EXPECT_FALSE(runMenu(settings));
            bool pressedShown = false;
            // The press is visible for just part of the run, so one matching frame among those
            // logged is enough.
            for (const LoggedFrame& f : finishFrameLog(log)) pressedShown |= f.hash == pressedHash;
            EXPECT_TRUE(pressedShown);
            EXPECT_EQ(settings.players[p].computerSpeedSetting, 50);
        }
    }
}

TEST_F(MenuTest, UntickingKeepsTheComputerSpeedAndGreysTheSlider) {
    scriptClick(script, boxX[2], boxY);
    // Brings the value from 50 to 47 while ticked; unticking must neither reset it to 50 nor let
    // the later click make it 46.
    for (int i = 0; i < 3; ++i) scriptClick(script, speedPlusX[2], speedButtonY);
    scriptClick(script, boxX[2], boxY);
    scriptClick(script, speedPlusX[2], speedButtonY); // refused while unticked
    EXPECT_FALSE(runScript());
    EXPECT_FALSE(settings.players[2].byComputer);
    EXPECT_EQ(settings.players[2].computerSpeedSetting, 47);
    EXPECT_FALSE(computerSpeedSliders[2].active);
    // Colour 8 marks the inactive slider, where a ticked box gives 4 at the same point.
    EXPECT_EQ(pixel(431, 181), 8);
    EXPECT_EQ(pixel(484, 181), 0); // the bar still ends at 47
    EXPECT_EQ(pixel(483, 181), 8);
}

struct GameSpeedCase {
    int plusClicks, minusClicks, expected;
    const char* what;
};

// "-" raises the value and "+" lowers it, within 1 to 90. In the third row "+" is refused at 1 and
// 89 steps then reach 90; in the fourth, 92 steps would give 93 but stop at 90.
const GameSpeedCase gameSpeedCases[] = {
    {1, 0, 1, "+ at 1 changes nothing"},
    {0, 88, 89, "each - adds one"},
    {1, 89, 90, "89 times - from 1 reaches 90"},
    {0, 92, 90, "no further than 90"},
    {0, 0, 1, "untouched"},
};

TEST(MenuGameSpeedTest, StepsFromOneToNinetyAndNoFurther) {
    for (const GameSpeedCase& c : gameSpeedCases) {
        SCOPED_TRACE(c.what);
        headlessReset();
        openGraphics("");
        InputScript script = startScript();
        // The "+" clicks come first, while the value is still 1, so they test the lower limit.
        for (int i = 0; i < c.plusClicks; ++i) scriptClick(script, gamePlusX, gameButtonY);
        for (int i = 0; i < c.minusClicks; ++i) scriptClick(script, gameMinusX, gameButtonY);
        scriptClick(script, playX, playY);
        MatchSettings settings = junkSettings();
        EXPECT_TRUE(runMenu(settings));
        EXPECT_EQ(settings.gameSpeedSetting, c.expected);
        // The slider and the returned settings must agree.
        EXPECT_EQ(gameSpeedSlider.value, c.expected);
    }
}

TEST_F(MenuTest, HoldingMinusKeepsSteppingTheGameSpeed) {
    // At about four ticks a step, 40 ticks make some 10 steps, from 1 to about 11; the bounds
    // below allow one step either way.
    scriptHold(script, gameMinusX, gameButtonY, 1, 40);
    scriptPause(script, 5);
    EXPECT_FALSE(runScript());
    // One step about every four ticks.
    EXPECT_GE(settings.gameSpeedSetting, 10);
    EXPECT_LE(settings.gameSpeedSetting, 12);
}

TEST(MenuCheckBoxTest, HoldingOnABoxTogglesItEveryFiveTicks) {
    // Toggles start at 0 and then just under 5 and 10 ticks later, 15 after that...
    const struct {
        // The hold lengths fall between toggles: 1 tick gives one toggle, 8 give two, 12 three and
        // 17 four, so odd counts leave the box ticked. Lengths close to a multiple of five would
        // make the result depend on exact timing.
        uint32_t holdTicks;
        bool ticked;
    } cases[] = {{1, true}, {8, false}, {12, true}, {17, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.holdTicks);
        headlessReset();
        openGraphics("");
        InputScript script = startScript();
        scriptHold(script, boxX[1], boxY, 1, c.holdTicks);
        scriptPause(script, 10);
        scriptKeys(script, "\x1b");
        MatchSettings settings = junkSettings();
        EXPECT_FALSE(runMenu(settings));
        EXPECT_EQ(settings.players[1].byComputer, c.ticked);
        // The slider's active state must follow the box through repeated toggles too.
        EXPECT_EQ(computerSpeedSliders[1].active, c.ticked);
        EXPECT_FALSE(settings.players[2].byComputer);
    }
}

TEST_F(MenuTest, NamesAreEditedAndEscapeIsIgnoredWhileTyping) {
    scriptClick(script, nameX[1], nameY);
    // "Rob1" has four letters, so the fifth backspace meets an empty name and must do no harm. The
    // literal is split after \x1b because the following b is a hex digit and would be read as part
    // of the escape.
    scriptKeys(script, "\b\b\b\bbo\x1b" "b");
    scriptKeys(script, "\r");
    // Lets the editor finish before the next click, which could otherwise come while the menu is
    // not yet polling the mouse.
    scriptPause(script, editorEndTicks);
    scriptClick(script, nameX[2], nameY);
    scriptKeys(script, "\bx\r");
    EXPECT_FALSE(runScript());
    EXPECT_EQ(settings.players[1].robotName, "bob");
    EXPECT_EQ(settings.players[2].robotName, "Robx");
    EXPECT_EQ(settings.gameSpeedSetting, 1);
}

TEST_F(MenuTest, HelpForgetsEarlierChoices) {
    // One change is made to a box, a computer speed, the game speed and a name, so a kind of
    // setting that survived the help would be noticed.
    scriptClick(script, boxX[1], boxY);
    scriptClick(script, speedPlusX[1], speedButtonY);
    scriptClick(script, gameMinusX, gameButtonY);
    scriptClick(script, nameX[2], nameY);
    scriptKeys(script, "abc\r");
    scriptPause(script, editorEndTicks);
    scriptClick(script, helpX, helpY);
    // Two keys are needed, one for each help screen.
    scriptKeys(script, " ");
    scriptKeys(script, "q");
    scriptPause(script, 5);
    EXPECT_FALSE(runScript());
    expectDefaults(settings);
    EXPECT_EQ(screen.activePage, 0);
    EXPECT_EQ(screen.visiblePage, 0);
    // The picture must be redrawn as well as the values: page 0 has to equal a newly drawn menu.
    EXPECT_EQ(pageHash(0), freshMenuHash());
}

TEST_F(MenuTest, ChangesAfterHelpCount) {
    scriptClick(script, gameMinusX, gameButtonY);
    scriptClick(script, helpX, helpY);
    scriptKeys(script, std::string("\x00\x3b", 2)); // an extended key passes both screens
    // The click before the help is forgotten and this one counts from the default, so the result
    // is 2; 3 would mean the first had survived.
    scriptClick(script, gameMinusX, gameButtonY);
    scriptClick(script, boxX[2], boxY);
    scriptClick(script, playX, playY);
    EXPECT_TRUE(runMenu(settings));
    EXPECT_EQ(settings.gameSpeedSetting, 2);
    EXPECT_TRUE(settings.players[2].byComputer);
    EXPECT_FALSE(settings.players[1].byComputer);
}

TEST(MenuDrawTest, WidgetsStartAtTheirDefaults) {
    headlessReset();
    openGraphics("");
    // Drawing alone must set the widget records; runMenu is not called here.
    drawMenu();
    EXPECT_EQ(quitButton.left, 60);
    EXPECT_EQ(quitButton.caption, "Quit");
    EXPECT_EQ(playButton.left, 250);
    EXPECT_EQ(helpButton.right, 510);
    for (int p = 1; p <= 2; ++p) {
        SCOPED_TRACE(p);
        EXPECT_FALSE(computerBoxes[p].ticked);
        EXPECT_EQ(computerSpeedSliders[p].value, 50);
        EXPECT_EQ(computerSpeedSliders[p].maximum, 100);
        EXPECT_FALSE(computerSpeedSliders[p].active);
        EXPECT_EQ(nameFields[p].text, p == 1 ? "Rob1" : "Rob2");
    }
    EXPECT_EQ(computerBoxes[2].x, 430);
    EXPECT_EQ(nameFields[2].x, 420);
    EXPECT_EQ(gameSpeedSlider.value, 1);
    EXPECT_EQ(gameSpeedSlider.maximum, 90);
    EXPECT_TRUE(gameSpeedSlider.active);
    EXPECT_EQ(screen.textSize, 1);
    // Titles' underlines at y 95.
    EXPECT_EQ(pixel(127, 95), 4);
    EXPECT_EQ(pixel(191, 95), 4);
    // The pixels just outside both ends are black, which pins the underline to x 127 through 191.
    EXPECT_EQ(pixel(126, 95), 0);
    EXPECT_EQ(pixel(192, 95), 0);
    EXPECT_EQ(pixel(446, 95), 4);
    EXPECT_EQ(pixel(510, 95), 4);
}

TEST(MenuDrawTest, MenuScreenMatchesItsGoldenPicture) {
    headlessReset();
    openGraphics("");
    // An unusual colour and text size are set first, so the picture matches only if drawMenu
    // chooses its own.
    setDrawColor(9);
    setTextSize(2);
    drawMenu();
    EXPECT_TRUE(pageMatchesGolden(0, menuGolden, "menu_screen"));
}

} // namespace
