// The menu screen: two player columns, the game speed slider and the Quit/Play/Help buttons,
// polled in one loop until Play, Quit or Escape.

#include "frontend/menu.h"

#include "frontend/help.h"
#include "platform/gamepad.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"

Button quitButton;
Button playButton;
Button helpButton;
CheckBox computerBoxes[3];
Slider computerSpeedSliders[3];
TextField nameFields[3];
Slider gameSpeedSlider;
uint8_t lastKey;

namespace {

constexpr uint8_t keyEscape = 27;

// A column title centred at (cx, cy), underlined one text height below.
void drawColumnTitle(int cx, int cy, const char* title) {
    const int tw = textPixelWidth(title);
    const int th = textPixelHeight(title);
    drawText(cx, cy, title);
    drawLine(cx - tw / 2, cy + th, cx - tw / 2 + tw, cy + th);
}

// "-" raises a slider's value and "+" lowers it; the clicks show even when the change is refused.
void stepSlider(Slider& slider, bool usable) {
    // A larger value is slower and shortens the filled bar, so "-" adds one. buttonClicked stands
    // before the usable test so that the press is drawn on an inactive slider too. setSlider
    // refuses steps beyond the range.
    if (buttonClicked(slider.minusButton) && usable) setSlider(slider.value + 1, true, slider);
    if (buttonClicked(slider.plusButton) && usable) setSlider(slider.value - 1, true, slider);
}

} // namespace

void drawMenu() {
    setTextSize(1);
    clearPage();
    initButton(60, 310, 60, 20, 5, "Quit", quitButton);
    initButton(250, 310, 60, 20, 5, "Play", playButton);
    initButton(450, 310, 60, 20, 5, "Help", helpButton);

    const int X = maxScreenX();
    const int Y = maxScreenY();
    // The buttons drawn above leave their own text alignment behind, so centring has to be set
    // after them and before the titles.
    setTextAlignment(1, 1);
    setDrawColor(colourRed);
    drawColumnTitle(X / 4, Y / 4, "Player 1");
    drawColumnTitle(X / 4 + X / 2, Y / 4, "Player 2");

    initCheckBox(130, 130, "Computer", computerBoxes[1]);
    initCheckBox(430, 130, "Computer", computerBoxes[2]);
    // The computer speed sliders start inactive to agree with the unticked boxes; runMenu switches
    // each pair together.
    initSlider(130, 180, maxComputerSpeedSetting, startComputerSpeedSetting, 100, false, "Computer Speed:",
               computerSpeedSliders[1]);
    initSlider(430, 180, maxComputerSpeedSetting, startComputerSpeedSetting, 100, false, "Computer Speed:",
               computerSpeedSliders[2]);
    initSlider(190, 270, maxGameSpeedSetting, startGameSpeedSetting, 240, true, "Game Speed:", gameSpeedSlider);
    initTextField(120, 220, 130, "Robot Name:", "Rob1", nameFields[1]);
    initTextField(420, 220, 130, "Robot Name:", "Rob2", nameFields[2]);
}

bool runMenu(MatchSettings& settings) {
    bool play = false;
    drawOnPage(0);
    showPage(0);
    drawMenu();
    // The loop tests lastKey after its first pass, so an Escape left from an earlier visit would
    // close the menu at once.
    lastKey = 0;
    // A pad's Start clicks the middle of "Play".
    setPadMenu((playButton.left + playButton.right) / 2, (playButton.top + playButton.bottom) / 2);
    showMouse();

    // Play, Quit and Escape all leave through lastKey; the play flag alone tells them apart. A
    // click on Play still lets the rest of the pass run.
    do {
        if (keyWaiting()) lastKey = nextKey();
        if (buttonClicked(quitButton)) lastKey = keyEscape;
        if (buttonClicked(playButton)) {
            lastKey = keyEscape;
            play = true;
        }
        if (buttonClicked(helpButton)) {
            showHelp();
            // Help changes the text size and alignment, and drawMenu sets them again. It also puts
            // the widgets back at their defaults.
            drawMenu();
        }
        for (int p = 1; p <= 2; ++p) stepSlider(computerSpeedSliders[p], computerBoxes[p].ticked);
        stepSlider(gameSpeedSlider, true);
        for (int p = 1; p <= 2; ++p) {
            if (checkBoxClicked(computerBoxes[p])) {
                // drawCheckBox stores the new tick, which the next line reads as the slider's
                // active state, so this order matters. The slider keeps its value while inactive.
                drawCheckBox(!computerBoxes[p].ticked, computerBoxes[p]);
                setSlider(computerSpeedSliders[p].value, computerBoxes[p].ticked, computerSpeedSliders[p]);
            }
        }
        for (int p = 1; p <= 2; ++p) {
            // Editing has its own loop until Enter, and the other widgets are not polled
            // meanwhile.
            if (textFieldClicked(nameFields[p])) editTextField(nameFields[p]);
        }
    } while (lastKey != keyEscape);

    hideMouse();
    settings.gameSpeedSetting = gameSpeedSlider.value;
    for (int p = 1; p <= 2; ++p) {
        settings.players[p].robotName = nameFields[p].text;
        settings.players[p].byComputer = computerBoxes[p].ticked;
        settings.players[p].computerSpeedSetting = computerSpeedSliders[p].value;
    }
    setDrawColor(colourWhite);
    return play;
}
