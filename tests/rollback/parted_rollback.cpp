// A fault for the rollback network test, linked into a test build of the headless player
// only: every call that counts a robot's hit flash goes through here (the linker's
// --wrap). The frame step makes these calls in pairs, robot 1 then robot 2 of the state
// being stepped; whenever frame 77 of play is stepped (first run, played again or on
// trial alike), robot 1 loses a health point, so this side's match parts from the other's.

#include <cstddef>

#include "match/state.h"

// The frame of play at which this side's match parts from the other's.
constexpr uint32_t partingFrame = 77;

// The linker's names for fadeHitFlash itself and for its stand-in here.
extern "C" void __real__Z12fadeHitFlashR5Robot(Robot& robot);
extern "C" void __wrap__Z12fadeHitFlashR5Robot(Robot& robot);

namespace {
bool robot1Next = true; // the next call is for robot 1 of its state
}

void __wrap__Z12fadeHitFlashR5Robot(Robot& robot)
{
    __real__Z12fadeHitFlashR5Robot(robot);
    const bool isRobot1 = robot1Next;
    robot1Next = !robot1Next;
    if (!isRobot1) return;
    MatchState& state = *reinterpret_cast<MatchState*>(reinterpret_cast<char*>(&robot) - offsetof(MatchState, robot1));
    if (state.phase == MatchPhase::playing && state.frame + 1 == partingFrame) state.robot1.health -= 1;
}
