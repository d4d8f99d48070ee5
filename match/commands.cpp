// Keys and the computer's random picks turned into queued actions of the two robots.

#include "match/commands.h"

#include "platform/random.h"
#include "render/camera.h"

namespace {

// How far one zoom key moves the scene.
constexpr int16_t zoomKeyStep = 100;

// One place of the 3 x 3 pad: which limb slot, and the action's fields. The duration is
// gameSpeed plus durationAdd.
struct PadAction {
    bool legs;             // legs slot (1 / 3) rather than arms slot (2 / 4)
    int16_t kind;
    int16_t argument;
    int16_t durationAdd;
    int16_t stepsPerFrame;
};

// The pad places in the order of padKeys1 / padKeys2: column by column, top to bottom.
constexpr PadAction padActions[9] = {
    {false, actionPunch, 4, 3, 1},       // left high: punch, first arm
    {true, actionMiddleKick, 8, 4, 2},   // left middle: middle kick, first leg
    {true, actionLowKick, 8, 3, 2},      // left low: low kick, first leg
    {false, actionGuardHigh, 0, 1, 1},   // centre high: guard high
    {false, actionGuardMiddle, 0, 1, 1}, // centre middle: guard middle
    {false, actionGuardLow, 0, 1, 1},    // centre low: guard low
    {false, actionPunch, 6, 3, 1},       // right high: punch, second arm
    {true, actionMiddleKick, 10, 4, 2},  // right middle: middle kick, second leg
    {true, actionLowKick, 10, 3, 2},     // right low: low kick, second leg
};

// Returns the pad place 0..8 of key in pad, or -1. Robot 1's pad is typed in lower case.
int padPlace(const char* pad, uint8_t key, bool lowerCase) {
    for (int place = 0; place < 9; ++place) {
        char c = pad[place];
        if (lowerCase && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (static_cast<uint8_t>(c) == key) return place;
    }
    return -1;
}

// Queues the action of a pad place for robot 1 or 2.
void queuePadAction(ActionSlots& slots, int16_t gameSpeed, int robotNumber, int place) {
    const PadAction& a = padActions[place];
    int slotNumber = robotNumber == 1 ? (a.legs ? robot1LegsSlot : robot1ArmsSlot)
                                      : (a.legs ? robot2LegsSlot : robot2ArmsSlot);
    queueAction(slots, slotNumber, a.kind, a.argument, static_cast<int16_t>(gameSpeed + a.durationAdd),
                a.stepsPerFrame);
}

// Queues a walk of robot 1 or 2, direction +1 towards the opponent or -1 away.
void queueWalk(ActionSlots& slots, int16_t gameSpeed, int robotNumber, int16_t direction) {
    queueAction(slots, robotNumber == 1 ? robot1LegsSlot : robot2LegsSlot, actionWalk, direction,
                static_cast<int16_t>(gameSpeed + 2), 1);
}

// The computer's pick for one robot: digit v of the digit pad, or nothing.
void chooseFor(MatchState& state, const Robot& robot, int robotNumber) {
    int v = randomInt(state.random, robot.computerSpeed);
    if (v < 1 || v > 9) return;
    int place = padPlace(padKeys2, static_cast<uint8_t>('0' + v), false);
    queuePadAction(state.slots, state.gameSpeed, robotNumber, place);
}

} // namespace

void clearSlots(ActionSlots& slots) {
    for (int i = robot1LegsSlot; i <= robot2ArmsSlot; ++i) slots.slot[i].step = 0;
}

void queueAction(ActionSlots& slots, int slotNumber, int16_t kind, int16_t argument, int16_t duration,
                 int16_t stepsPerFrame) {
    if (slotNumber < robot1LegsSlot || slotNumber > robot2ArmsSlot) return;
    ActionSlot& s = slots.slot[slotNumber];
    if (s.step != 0) return;
    s.kind = kind;
    s.step = 1;
    s.argument = argument;
    s.duration = duration;
    s.stepsPerFrame = stepsPerFrame;
}

void applyKey(MatchState& state, uint8_t key) {
    switch (key) {
    case keyZoomIn: zoomScene(state.robot1, state.robot2, state.floor, state.camera, zoomKeyStep, true); break;
    case keyZoomOut: zoomScene(state.robot1, state.robot2, state.floor, state.camera, -zoomKeyStep, true); break;
    case keyOrbit: orbitScene(state.robot1, state.robot2, state.floor, state.camera); break;
    default: break;
    }

    const Robot& robot1 = state.robot1;
    const Robot& robot2 = state.robot2;
    bool neitherByComputer = !robot1.computerPlayed && !robot2.computerPlayed;
    if (!robot1.computerPlayed) {
        int place = padPlace(padKeys1, key, true);
        if (place >= 0) queuePadAction(state.slots, state.gameSpeed, 1, place);
    }
    if (neitherByComputer) {
        if (key == keyWalkAway1) queueWalk(state.slots, state.gameSpeed, 1, -1);
        if (key == keyWalkTowards1) queueWalk(state.slots, state.gameSpeed, 1, +1);
    }
    if (!robot2.computerPlayed) {
        int place = padPlace(padKeys2, key, false);
        if (place >= 0) queuePadAction(state.slots, state.gameSpeed, 2, place);
    }
    if (neitherByComputer) {
        if (key == keyWalkAway2) queueWalk(state.slots, state.gameSpeed, 2, -1);
        if (key == keyWalkTowards2) queueWalk(state.slots, state.gameSpeed, 2, +1);
    }
}

void chooseComputerActions(MatchState& state) {
    if (state.robot1.computerPlayed) chooseFor(state, state.robot1, 1);
    if (state.robot2.computerPlayed) chooseFor(state, state.robot2, 2);
}
