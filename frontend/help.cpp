// The two help screens, drawn on page 2: player 1's pad first, then player 2's drawn over it.

#include "frontend/help.h"

#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "frontend/controls.h"

namespace {

// The 3 x 3 pad of black squares, the middle (guard) column red and the others blue, each
// with its key; keys are listed column by column, top to bottom.
void drawPad(const char* keys) {
    for (int i = 1; i <= 3; ++i) {
        for (int j = 1; j <= 3; ++j) {
            setDrawColor(i == 2 ? colourRed : colourBlue);
            drawBox3D(50 * i + 270, 50 * j + 60, 50 * i + 320, 50 * j + 110, 0, true);
            const char key[2] = {keys[3 * (i - 1) + (j - 1)], '\0'};
            drawText(50 * i + 285, 50 * j + 70, key);
        }
    }
}

// The middle column's right edge, which the third column's squares overdraw in blue.
void redrawGuardEdge() {
    setDrawColor(colourRed);
    drawLine(420, 110, 420, 260);
}

} // namespace

void showHelp() {
    const int savedColour = openHelp();
    nextKey();
    showSecondHelpScreen();
    nextKey();
    closeHelp(savedColour);
}

int openHelp() {
    drawOnPage(2);
    showPage(2);
    clearPage();
    const int savedColour = getDrawColor();
    setTextSize(1);
    setTextAlignment(0, 2);

    setDrawColor(colourRed);
    drawText(20, 125, "Red = Defence");
    setDrawColor(colourBlue);
    drawText(20, 135, "Blue = Attack");

    setDrawColor(colourGreen);
    drawText(15, 170, "Press * to rotate camera");
    drawText(15, 180, "Press +,- to zoom in/out");
    drawText(15, 190, "Press H to see this help screen");
    drawText(15, 200, "Press Z,X to Make the robot walk");
    drawText(500, 130, "High");
    drawText(500, 180, "Middle");
    drawText(500, 230, "Low");

    setTextSize(3);
    drawText(180, 20, "Player 1 help");

    for (int r = 1; r <= 3; ++r) {
        drawLine(480, 50 * r + 65, 480, 50 * r + 105);
        drawLine(473, 50 * r + 65, 480, 50 * r + 65);
        drawLine(473, 50 * r + 105, 480, 50 * r + 105);
        drawLine(480, 50 * r + 85, 490, 50 * r + 85);
    }

    setSolidFill(colourBlack);
    drawPad(padKeys1);
    redrawGuardEdge();

    setTextSize(2);
    setDrawColor(colourRed);
    drawText(60, maxScreenY() - 30, "Press space to continue");
    return savedColour;
}

void showSecondHelpScreen() {
    setTextSize(3);
    drawPad(padKeys2);
    setTextSize(1);
    setDrawColor(colourBlack);
    drawText(15, 200, "Press Z,X to Make the robot walk");
    setDrawColor(colourGreen);
    drawText(15, 200, "Press 0,'.' to Make the robot walk");
    redrawGuardEdge();
    setDrawColor(colourGreen);
    fillBar(0, 0, maxScreenX(), 50);
    drawText(180, 20, "Player 2 help");
}

void closeHelp(int savedColour) {
    setDrawColor(savedColour);
    drawOnPage(0);
    showPage(0);
}
