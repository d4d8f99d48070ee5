#pragma once
// The program's spine: start-up text, graphics, and the main loop of menu and matches.

#include <string>

#include <cstdint>

#include "frontend/menu.h"
#include "match/state.h"
#include "platform/random.h"
#include "render/camera.h"
#include "render/scene.h"
#include "replay/replay.h"
#include "rollback/rollback.h"
#include "robot/robot.h"

// The program-wide records a match starts from.
struct GameRecords {
    std::string startDirectory; // the folder the shape file is read from (shapeDirectory), ending in "/"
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
    std::string shapeFile;      // the shape file the robots were last read from
};

// The program's records, alive for the whole run.
extern GameRecords game;

// Runs the whole program: start-up, the main loop, and the end. Returns the exit status
// (0 after quitting from the menu, the error number after a runtime error, 255 after Ctrl+Break).
int runProgram();
// Runs the whole program as runProgram does, recording every match to recorder and
// sync-testing every match with syncTest (each when not nullptr).
int runProgram(ReplayRecorder* recorder, SyncTest* syncTest = nullptr);
// Returns the directory of the running program, ending in "/".
std::string programDirectory();
// Returns the folder the shape file is read from, ending in "/": the program's own when
// Rob.crd lies there (a build tree), else the installed data folder relative to it when
// that holds Rob.crd, else the program's own.
std::string shapeDirectory();
// Returns the directory part of a program path: up to and including its last "/" after
// the first character, the whole path when there is none, and "./" for a path without "/".
std::string directoryOfPath(const std::string& path);
// Readies both robots, the floor, the camera and the star field for a new match, the
// stars and the match's random numbers from starSeed.
void prepareMatch(uint32_t starSeed);
// Copies the menu's settings into the game speed and the two robots.
void applySettings(const MatchSettings& settings, int16_t& gameSpeed, Robot& robot1, Robot& robot2);
// Plays one match on copies of the prepared records into game.match; they stay unchanged.
// With a recorder, the match is written to it as it goes; with a sync test, checked.
void runMatch(ReplayRecorder* recorder = nullptr, SyncTest* syncTest = nullptr);

// What playing a replay found.
struct ReplaySummary {
    uint32_t matches;       // matches played
    uint64_t frames;        // frames of play stepped from the file
    uint32_t hashesMatched; // stored state hashes found equal
    bool cut;               // the file ends inside a match
};
// Plays the matches of a replay as recorded: drawn (in the window or on the twin, at their
// normal speed; Escape ends at once) when draw is set, else only stepped and checked. Every
// stored state hash is compared; the first difference ends it with "replay differs from the
// recording between frame L (last matching hash) and frame F" on standard error, kept for
// showRuntimeError too (as is the other shape file's message). Matches are prepared one at
// a time as they are reached. Returns 0, replayDiffersStatus, replayBadFileStatus (recorded
// with another shape file), or a runtime error's or Ctrl+Break's status. With a sync test,
// every frame is also played again and compared (syncTestFailedStatus).
int runReplay(const Replay& replay, const std::string& name, bool draw, ReplaySummary& summary,
              SyncTest* syncTest = nullptr);
