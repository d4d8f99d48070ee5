#pragma once
// The menu screen: names, computer players, computer speeds and game speed.

#include <cstdint>
#include <string>

#include "frontend/widgets.h"

// One player's choices.
struct PlayerSettings {
    std::string robotName;        // the typed name
    bool byComputer;              // the computer plays this robot
    int16_t computerSpeedSetting; // 1..100, larger is slower
};

// The sliders' ranges (each from 1) and where every visit to the menu starts them.
constexpr int16_t maxComputerSpeedSetting = 100;
constexpr int16_t startComputerSpeedSetting = 50;
constexpr int16_t maxGameSpeedSetting = 90;
constexpr int16_t startGameSpeedSetting = 1;

// What the menu hands to the shell.
struct MatchSettings {
    PlayerSettings players[3];    // players 1 and 2 (element 0 unused)
    int16_t gameSpeedSetting;     // 1..90, larger is slower
};

// The menu's widgets, program-wide; player widgets are 1-based (element 0 unused).
extern Button quitButton;               // "Quit"
extern Button playButton;               // "Play"
extern Button helpButton;               // "Help"
extern CheckBox computerBoxes[3];       // each player's "Computer" box
extern Slider computerSpeedSliders[3];  // each player's "Computer Speed:" slider, 1..100
extern TextField nameFields[3];         // each player's "Robot Name:" field
extern Slider gameSpeedSlider;          // the shared "Game Speed:" slider, 1..90
extern uint8_t lastKey;                 // the last character read by the menu loop

// Clears the page and draws the whole menu with every widget at its default.
void drawMenu();
// Runs the menu until Play (true), Quit or Escape (false); fills settings either way.
bool runMenu(MatchSettings& settings);
