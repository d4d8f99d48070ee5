// Keys and the computer's random picks turned into queued actions of the two robots.

#include "shell/commands.h"

#include "frontend/help.h"
#include "platform/keyboard.h"
#include "platform/random.h"
#include "render/scene.h"

int16_t gameSpeed = 1;

namespace {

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
    {false, 0, 4, 3, 1},  // left high: punch, first arm
    {true, 2, 8, 4, 2},   // left middle: middle kick, first leg
    {true, 1, 8, 3, 2},   // left low: low kick, first leg
    {false, 1, 0, 1, 1},  // centre high: guard high
    {false, 2, 0, 1, 1},  // centre middle: guard middle
    {false, 3, 0, 1, 1},  // centre low: guard low
    {false, 0, 6, 3, 1},  // right high: punch, second arm
    {true, 2, 10, 4, 2},  // right middle: middle kick, second leg
    {true, 1, 10, 3, 2},  // right low: low kick, second leg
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
void queuePadAction(ActionSlots& slots, int robotNumber, int place) {
    const PadAction& a = padActions[place];
    int slotNumber = (robotNumber == 1 ? 1 : 3) + (a.legs ? 0 : 1);
    queueAction(slots, slotNumber, a.kind, a.argument, static_cast<int16_t>(gameSpeed + a.durationAdd),
                a.stepsPerFrame);
}

// Queues a walk of robot 1 or 2, direction +1 towards the opponent or -1 away.
void queueWalk(ActionSlots& slots, int robotNumber, int16_t direction) {
    queueAction(slots, robotNumber == 1 ? 1 : 3, 3, direction, static_cast<int16_t>(gameSpeed + 2), 1);
}

// The computer's pick for one robot: digit v of the digit pad, or nothing.
void chooseFor(const Robot& robot, int robotNumber, ActionSlots& slots) {
    int v = randomInt(robot.computerSpeed);
    if (v < 1 || v > 9) return;
    int place = padPlace(padKeys2, static_cast<uint8_t>('0' + v), false);
    queuePadAction(slots, robotNumber, place);
}

} // namespace

void clearSlots(ActionSlots& slots) {
    for (int i = 1; i <= 4; ++i) slots.slot[i].step = 0;
}

void queueAction(ActionSlots& slots, int slotNumber, int16_t kind, int16_t argument, int16_t duration,
                 int16_t stepsPerFrame) {
    if (slotNumber < 1 || slotNumber > 4) return;
    ActionSlot& s = slots.slot[slotNumber];
    if (s.step != 0) return;
    s.kind = kind;
    s.step = 1;
    s.argument = argument;
    s.duration = duration;
    s.stepsPerFrame = stepsPerFrame;
}

uint8_t handleKey(Robot& robot1, Robot& robot2, ActionSlots& slots, ArenaFloor& floor) {
    if (!keyWaiting()) return 0;
    uint8_t key = nextKey();

    switch (key) {
    case 'h':
        showHelp();
        // The help leaves page 0 showing its screens; the next frame starts on it cleared.
        startFreshPicture();
        break;
    case '+': zoomScene(robot1, robot2, floor, 100, true); break;
    case '-': zoomScene(robot1, robot2, floor, -100, true); break;
    case '*': orbitScene(robot1, robot2, floor); break;
    default: break;
    }

    bool neitherByComputer = !robot1.computerPlayed && !robot2.computerPlayed;
    if (!robot1.computerPlayed) {
        int place = padPlace(padKeys1, key, true);
        if (place >= 0) queuePadAction(slots, 1, place);
    }
    if (neitherByComputer) {
        if (key == 'z') queueWalk(slots, 1, -1);
        if (key == 'x') queueWalk(slots, 1, +1);
    }
    if (!robot2.computerPlayed) {
        int place = padPlace(padKeys2, key, false);
        if (place >= 0) queuePadAction(slots, 2, place);
    }
    if (neitherByComputer) {
        if (key == '.') queueWalk(slots, 2, -1);
        if (key == '0') queueWalk(slots, 2, +1);
    }
    return key;
}

void chooseComputerActions(Robot& robot1, Robot& robot2, ActionSlots& slots) {
    if (robot1.computerPlayed) chooseFor(robot1, 1, slots);
    if (robot2.computerPlayed) chooseFor(robot2, 2, slots);
}
