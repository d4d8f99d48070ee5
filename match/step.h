#pragma once
// The frame step: a match advanced one frame from that frame's keys, with or without
// drawing. A frame of play runs in this order, and every driver (the keyboard, a replay,
// a remote machine) goes through the same calls:
//   beginFrame, applyPoll (first poll), showFrame, applyPoll (second poll, when
//   secondPollDue), finishFrame.
// Where a function takes FramePages*, nullptr steps the state without drawing anything;
// the state comes out the same either way.

#include <cstdint>

#include "match/state.h"
#include "render/scene.h"

// Clock ticks a replayed help screen is held on screen.
constexpr uint32_t replayedHelpTicks = 36;

// Makes state the start of a match played on copies of the prepared records: slots free,
// frame 0, phase playing, no winner.
void resetMatch(MatchState& state, const Robot& robot1, const Robot& robot2, const ArenaFloor& floor,
                const Starfield& stars, const Camera& camera, const RandomGenerator& random, int16_t gameSpeed);
// The match's first picture (on a fresh page 0 when drawing); the stars move as in every frame.
void openMatch(MatchState& state, FramePages* pages);
// Takes this frame's steps of every active slot, applying hits at once.
void advanceSlots(MatchState& state);
// Starts a frame of play: the active slots take their steps.
void beginFrame(MatchState& state);
// Acts on what one poll read and keeps its key as lastKey (0 when none). After the help
// key the next picture starts on a fresh page 0 (the help screens were shown by the poll).
void applyPoll(MatchState& state, const PollRead& poll, FramePages* pages);
// The frame's picture; the stars move and the hit flashes count down.
void showFrame(MatchState& state, FramePages* pages);
// True when the frame's second poll is made: the first did not read Escape.
bool secondPollDue(const MatchState& state);
// Ends a frame of play: the computer's picks, the win tests and their messages; a match
// ended by Escape or a knockout moves on to its closing animation.
void finishFrame(MatchState& state, FramePages* pages);
// One frame of the 100-frame closing animation: the scene spins and falls away.
void stepEndAnimation(MatchState& state, FramePages* pages);
// Shows the help screens of a poll that read 'h', each held replayedHelpTicks.
void showRecordedHelp(const PollRead& poll);
// Advances the match by one frame: a frame of play from input (its help screens shown,
// held, when drawing), or a frame of the closing animation (input unused). Nothing
// happens once the match is over.
void stepFrame(MatchState& state, const FrameInput& input, FramePages* pages);
