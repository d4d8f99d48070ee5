#pragma once
// One match, frame by frame, from the first picture to the closing animation.

#include <cstdint>
#include <string>
#include <string_view>

#include "render/camera.h"
#include "render/scene.h"
#include "robot/robot.h"
#include "shell/commands.h"

// A match's working copies, made afresh for every match.
struct MatchState {
    Robot robot1;        // copy of robot 1
    Robot robot2;        // copy of robot 2
    ArenaFloor floor;    // copy of the floor
    Starfield stars;     // copy of the star field, advanced every frame
    ActionSlots slots;   // the pending actions
    uint8_t lastKey;     // the latest key poll's key, 0 when none was waiting
    std::string winnerText; // the winner's name followed by " Won"
};

// The working record of the running match; after runMatch it holds how the latest match
// ended (a static record, so the frame loop allocates nothing).
extern MatchState matchState;

// Plays one match on copies of the four records; the caller's records stay unchanged.
void runMatch(const Robot& robot1, const Robot& robot2, const ArenaFloor& floor, const Starfield& stars);
// Takes this frame's steps of every active slot, applying hits at once.
void advanceSlots(MatchState& state);
// Shows one frame carrying text as the big message, on a copy of the stars.
void showWinner(MatchState& state, std::string_view text);
// The 100-frame closing animation: the scene spins and falls away.
void playEndAnimation(MatchState& state);
