#pragma once
// The two help screens with each player's keys.

// Shows player 1's, then player 2's help screen, each left with a key; page 0 is active
// and visible afterwards and the drawing colour is restored.
void showHelp();
// Draws player 1's help screen on page 2 and shows it; returns the drawing colour to restore.
int openHelp();
// Draws player 2's help screen over player 1's.
void showSecondHelpScreen();
// Makes page 0 active and visible again and restores the drawing colour.
void closeHelp(int savedColour);
