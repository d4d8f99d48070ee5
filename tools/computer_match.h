#pragma once
// A computer-against-computer match set up on a fresh headless twin as the shell sets one
// up, for the benchmarks and the soak run.

#include <cstdint>

#include "match/step.h"
#include "platform/graphics.h"
#include "platform/headless/headless.h"
#include "shell/startup.h"

// On a twin just reset: fresh game records for a match of two computer players named
// name1 and name2 at the given computer speed setting and game speed 1, from Rob.crd beside
// the program, with the graphics opened when the match is to be drawn, prepared with
// the star seed as the shell prepares a match.
inline void prepareComputerMatch(uint32_t starSeed, int16_t computerSpeedSetting, bool drawn, const char* name1,
                                 const char* name2) {
    game = GameRecords{};
    game.startDirectory = programDirectory();
    if (drawn) {
        openGraphics(game.startDirectory);
    }
    for (int p = 1; p <= 2; ++p) {
        game.settings.players[p].robotName = p == 1 ? name1 : name2;
        game.settings.players[p].byComputer = true;
        game.settings.players[p].computerSpeedSetting = computerSpeedSetting;
    }
    game.settings.gameSpeedSetting = 1;
    prepareMatch(starSeed);
}

// Resets the twin, prepares a match of two computer players ("Blue" and "Gold") at the
// given computer speed setting and opens it in state without drawing.
inline void openComputerMatch(MatchState& state, uint32_t starSeed, int16_t computerSpeedSetting) {
    headlessReset();
    prepareComputerMatch(starSeed, computerSpeedSetting, false, "Blue", "Gold");
    resetMatch(state, game.robot1, game.robot2, game.floor, game.stars, game.camera, game.random, game.gameSpeed);
    openMatch(state, nullptr);
}
