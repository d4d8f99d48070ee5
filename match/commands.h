#pragma once
// Keys and the computer's choices turned into actions: four action slots (each robot's
// legs and arms), played forward step by step by the match's frames.

#include <cstdint>

#include "frontend/controls.h"
#include "match/state.h"

// Frees all four slots.
void clearSlots(ActionSlots& slots);
// Fills slot slotNumber (1..4) with an action when it is free; otherwise does nothing.
void queueAction(ActionSlots& slots, int slotNumber, int16_t kind, int16_t argument, int16_t duration, int16_t stepsPerFrame);
// Acts on a key read in a frame of play: the camera keys, and the pad and walk keys of
// each robot not played by the computer. The help key's screens are shown by the caller.
void applyKey(MatchState& state, uint8_t key);
// Lets each computer-played robot pick one of its nine actions, or nothing, at random.
void chooseComputerActions(MatchState& state);
