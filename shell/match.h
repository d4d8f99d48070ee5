#pragma once
// One match played from the keyboard, from the first picture to the closing animation.

#include "match/state.h"
#include "render/scene.h"

// Reads one poll of the keyboard: the key if one is waiting; after the help key, the help
// screens are shown and the keys that leave them are read.
PollRead pollKeyboard();
// Plays a match from state (made by resetMatch) to the end of its closing animation,
// each frame's keys read from the keyboard, drawn on pages.
void playMatch(MatchState& state, FramePages& pages);
