// A fault for the network test, linked into a test build of the headless player only:
// every call that moves the stars goes through here (the linker's --wrap), and at one
// frame of play robot 1 of the running match loses a health point that the other
// machine's copy keeps, so the two sides' states part for good.

#include "render/scene.h"
#include "shell/startup.h"

// The frame of play at which this side's match parts from the other's.
constexpr uint32_t partingFrame = 77;

// The linker's names for stepStarfield itself and for its stand-in here.
extern "C" void __real__Z13stepStarfieldR9StarfieldR15RandomGenerator(Starfield& stars, RandomGenerator& random);
extern "C" void __wrap__Z13stepStarfieldR9StarfieldR15RandomGenerator(Starfield& stars, RandomGenerator& random);

void __wrap__Z13stepStarfieldR9StarfieldR15RandomGenerator(Starfield& stars, RandomGenerator& random)
{
    __real__Z13stepStarfieldR9StarfieldR15RandomGenerator(stars, random);
    if (&stars == &game.match.stars && game.match.phase == MatchPhase::playing && game.match.frame + 1 == partingFrame) {
        game.match.robot1.health -= 1;
    }
}
