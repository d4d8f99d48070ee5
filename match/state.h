#pragma once
// A match as one plain record: everything that decides what happens next, copied by
// assignment (no heap), compared and hashed; and the keys one frame of play reads.

#include <cstdint>

#include "platform/random.h"
#include "render/camera.h"
#include "render/scene.h"
#include "robot/fixed_text.h"
#include "robot/robot.h"

// The four action slots: each robot's legs and arms.
constexpr int robot1LegsSlot = 1;
constexpr int robot1ArmsSlot = 2;
constexpr int robot2LegsSlot = 3;
constexpr int robot2ArmsSlot = 4;

// Kinds of a legs action.
constexpr int16_t actionLowKick = 1;
constexpr int16_t actionMiddleKick = 2;
constexpr int16_t actionWalk = 3;
// Kinds of an arms action: a punch, or guard 1 (high), 2 (middle), 3 (low) taken at once.
constexpr int16_t actionPunch = 0;
constexpr int16_t actionGuardHigh = 1;
constexpr int16_t actionGuardMiddle = 2;
constexpr int16_t actionGuardLow = 3;

// Frames of the closing animation.
constexpr int16_t endAnimationFrames = 100;
// Longest winner message kept.
constexpr std::size_t winnerTextCapacity = 255;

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

// Where a match is.
enum class MatchPhase : uint8_t {
    playing, // frames of play: slots, keys, picture, computer picks, win tests
    ending,  // the closing animation, endFrame frames of it shown
    over,    // the closing animation has ended
};

// A match's complete state. Two matches whose records are equal play on alike.
struct MatchState {
    Robot robot1;          // robot 1 (letter keys)
    Robot robot2;          // robot 2 (digit keys)
    ArenaFloor floor;      // the floor
    Starfield stars;       // the star field, advanced every frame
    ActionSlots slots;     // the pending actions
    Camera camera;         // zoom level and orbit axis
    RandomGenerator random; // star replacements and the computer's picks
    int16_t robotGap;      // walk cycles between the two robots; 0 means within reach
    int16_t gameSpeed;     // base duration of every action, the menu's game speed 1..90
    uint32_t frame;        // frames of play stepped so far
    int16_t endFrame;      // frames of the closing animation shown
    MatchPhase phase;      // playing, ending or over
    uint8_t lastKey;       // the latest key poll's key, 0 when none was waiting
    FixedText<winnerTextCapacity> winnerText; // the winner's name followed by " Won", or empty
};

// What one poll of the keyboard read during a frame of play.
struct PollRead {
    bool keyRead;        // a key was waiting (a read 0, an extended key's prefix, is a key)
    uint8_t key;         // the key read
    uint8_t helpKeys[2]; // when key is 'h': the keys that left the two help screens
};

// The keys one frame of play read: the poll before the picture and the one after it
// (the second is not made when the first read Escape).
struct FrameInput {
    PollRead polls[2];
};

// A 64-bit hash of every field of the state (not of any picture), equal for equal states.
uint64_t hashMatchState(const MatchState& state);
// True when two states agree in every field the hash covers (so they hash alike); the
// bytes between fields are not compared.
bool sameMatchState(const MatchState& a, const MatchState& b);
