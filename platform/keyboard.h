#pragma once
// The keyboard: a buffer of 8-bit characters in typing order. Keys without a
// character arrive as 0 followed by the PC scan code.

#include <cstdint>

// True when nextKey would return at once. A poll that finds nothing new sleeps
// briefly (pumping window events) rather than spinning.
bool keyWaiting();
// Returns the next character, waiting (asleep) until one is typed. After Ctrl+Break,
// empties the buffer and ends the program with exit status 255.
uint8_t nextKey();
// Keeps the window alive during a wait that reads no key (a wait for the network):
// handles pending window events and shows a picture that is due, without sleeping. The
// headless twin does nothing: its clock stands still while the program waits on the network.
void keepResponsive();
