#pragma once
// A computer-against-computer match set up on a fresh headless twin as the shell sets one
// up, for the benchmarks that time a match's parts.

#include <cstdint>

#include "match/step.h"
#include "platform/headless/headless.h"
#include "shell/startup.h"

// Prepares the game records for a match of two computer players ("Blue" and "Gold") at
// the given computer speed setting and game speed 1, from Rob.crd beside the program, and
// opens it in state without drawing.
inline void openComputerMatch(MatchState& state, uint32_t starSeed, int16_t computerSpeedSetting) {
    headlessReset();
    game = GameRecords{};
    game.startDirectory = programDirectory();
    for (int p = 1; p <= 2; ++p) {
        game.settings.players[p].robotName = p == 1 ? "Blue" : "Gold";
        game.settings.players[p].byComputer = true;
        game.settings.players[p].computerSpeedSetting = computerSpeedSetting;
    }
    game.settings.gameSpeedSetting = 1;
    prepareMatch(starSeed);
    resetMatch(state, game.robot1, game.robot2, game.floor, game.stars, game.camera, game.random, game.gameSpeed);
    openMatch(state, nullptr);
}
