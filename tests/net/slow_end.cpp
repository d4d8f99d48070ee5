// A fault for the network tests, linked into a test build of the headless player only:
// every step of a match's closing animation goes through here (the linker's --wrap) and
// takes a few milliseconds of real time more, as on a machine that is a little behind, so
// that this side finishes its match later than the other side.

#include <chrono>
#include <thread>

#include "match/step.h"

// Real time each step of the closing animation takes beyond its own.
constexpr auto extraStepTime = std::chrono::milliseconds(8);

// The linker's names for stepEndAnimation itself and for its stand-in here.
extern "C" void __real__Z16stepEndAnimationR10MatchStateP10FramePages(MatchState& state, FramePages* pages);
extern "C" void __wrap__Z16stepEndAnimationR10MatchStateP10FramePages(MatchState& state, FramePages* pages);

void __wrap__Z16stepEndAnimationR10MatchStateP10FramePages(MatchState& state, FramePages* pages)
{
    std::this_thread::sleep_for(extraStepTime);
    __real__Z16stepEndAnimationR10MatchStateP10FramePages(state, pages);
}
