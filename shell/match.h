#pragma once
// One match played from the keyboard, from the first picture to the closing animation.

#include "match/state.h"
#include "render/scene.h"
#include "replay/replay.h"
#include "rollback/rollback.h"

// Reads one poll of the keyboard: the key if one is waiting; after the help key, the help
// screens are shown and the keys that leave them are read.
PollRead pollKeyboard();
// Plays an opened match (resetMatch, openMatch) to the end of its closing animation,
// each frame's keys read from the keyboard, drawn on pages; with a recorder, every frame
// and the end are written to it as they happen; with a sync test, every frame is played
// again and compared (a difference ends the program).
void playMatch(MatchState& state, FramePages& pages, ReplayRecorder* recorder, SyncTest* syncTest = nullptr);
