#pragma once
// Keys and the computer's choices turned into actions: four action slots (each robot's
// legs and arms), played forward step by step by the match loop.

#include <cstdint>

#include "render/camera.h"
#include "robot/robot.h"

// One pending action of a robot's legs or arms.
struct ActionSlot {
    int16_t kind;          // legs: 1 low kick, 2 middle kick, 3 walk; arms: 0 punch, 1..3 guard
    int16_t step;          // 0 free, else the next step of the running motion
    int16_t argument;      // limb (upper arm 4/6, thigh 8/10), walk direction +1/-1, or 0
    int16_t duration;      // time scale of the motion: gameSpeed + 1..4
    int16_t stepsPerFrame; // 2 for kicks, 1 otherwise
};

// The four slots of a match, 1..4 (element 0 unused): robot 1 legs, robot 1 arms,
// robot 2 legs, robot 2 arms.
struct ActionSlots {
    ActionSlot slot[5];
};

// Base duration of every action, the menu's game speed 1..90.
extern int16_t gameSpeed;

// The two pads, column by column, top to bottom: robot 1's letters and robot 2's digits.
constexpr char padKeys1[] = "EDCRFVTGB";
constexpr char padKeys2[] = "741852963";

// Frees all four slots.
void clearSlots(ActionSlots& slots);
// Fills slot slotNumber (1..4) with an action when it is free; otherwise does nothing.
void queueAction(ActionSlots& slots, int slotNumber, int16_t kind, int16_t argument, int16_t duration, int16_t stepsPerFrame);
// Reads at most one waiting key and acts on it; returns it, or 0 when none was waiting.
uint8_t handleKey(Robot& robot1, Robot& robot2, ActionSlots& slots, ArenaFloor& floor);
// Lets each computer-played robot pick one of its nine actions, or nothing, at random.
void chooseComputerActions(Robot& robot1, Robot& robot2, ActionSlots& slots);
