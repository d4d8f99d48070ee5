#pragma once
// The two help screens with each player's keys.

// Shows player 1's, then player 2's help screen, each left with a key; page 0 is active
// and visible afterwards and the drawing colour is restored.
void showHelp();
