// A fault planted for the sync test to find, linked into a test build of the headless
// player only: every call that moves the stars goes through here (the linker's --wrap),
// and at one frame of play the running match's stars are nudged, as if the frame had read
// a value kept outside the match state. Frames played again from a restored state move
// copies of the stars, not the running match's, so they do not see the nudge.

#include "render/scene.h"
#include "shell/startup.h"

// The frame of play whose picture moves the running match's stars a little further.
constexpr uint32_t plantedFrame = 77;

// The linker's names for stepStarfield itself and for its stand-in here.
extern "C" void __real__Z13stepStarfieldR9StarfieldR15RandomGenerator(Starfield& stars, RandomGenerator& random);
extern "C" void __wrap__Z13stepStarfieldR9StarfieldR15RandomGenerator(Starfield& stars, RandomGenerator& random);

void __wrap__Z13stepStarfieldR9StarfieldR15RandomGenerator(Starfield& stars, RandomGenerator& random)
{
    __real__Z13stepStarfieldR9StarfieldR15RandomGenerator(stars, random);
    if (&stars == &game.match.stars && game.match.phase == MatchPhase::playing && game.match.frame + 1 == plantedFrame) {
        stars.stars[1].z += 1;
    }
}
