#pragma once
// The program's spine: start-up text, graphics, and the main loop of menu and matches.

#include <string>

#include <cstdint>

#include "frontend/menu.h"
#include "match/state.h"
#include "platform/random.h"
#include "render/camera.h"
#include "render/scene.h"
#include "robot/robot.h"

// The program-wide records a match starts from.
struct GameRecords {
    std::string startDirectory; // the program's own directory, ending in "/"
    Robot robot1;               // player 1's robot (letter keys)
    Robot robot2;               // player 2's robot (digit keys)
    ArenaFloor floor;           // the floor under the fight
    Starfield stars;            // the star field
    Camera camera;              // the opening view's zoom level and orbit axis
    RandomGenerator random;     // the match's generator, seeded with starSeed
    uint32_t starSeed;          // the seed of the star field and the match's random numbers
    int16_t gameSpeed;          // the menu's game speed, the base duration of every action
    MatchSettings settings;     // what the menu last returned
    FramePages pages;           // the drawing pages
    MatchState match;           // the running match; after it, how the latest match ended
};

// The program's records, alive for the whole run.
extern GameRecords game;

// Runs the whole program: start-up, the main loop, and the end. Returns the exit status
// (0 after quitting from the menu, the error number after a runtime error, 255 after Ctrl+Break).
int runProgram();
// Returns the directory of the running program, ending in "/".
std::string programDirectory();
// Returns the directory part of a program path: up to and including its last "/" after
// the first character, the whole path when there is none, and "./" for a path without "/".
std::string directoryOfPath(const std::string& path);
// Readies both robots, the floor, the camera and the star field for a new match, the
// stars and the match's random numbers from starSeed.
void prepareMatch(uint32_t starSeed);
// Copies the menu's settings into the game speed and the two robots.
void applySettings(const MatchSettings& settings, int16_t& gameSpeed, Robot& robot1, Robot& robot2);
// Plays one match on copies of the prepared records into game.match; they stay unchanged.
void runMatch();
