#include "platform/padmap.h"

namespace {

constexpr uint8_t keyEnter = 13;
constexpr uint8_t keyEscape = 27;

// One player's keys by pad place, in the order of the robots' 3 x 3 block and walks.
struct PlayerKeys {
    uint8_t leftHigh, leftMiddle, leftLow;    // first arm punch, first leg kicks
    uint8_t guardHigh, guardMiddle, guardLow; // the three guards
    uint8_t rightHigh, rightMiddle, rightLow; // second arm punch, second leg kicks
    uint8_t walkAway, walkTowards;
};

constexpr PlayerKeys player1Keys = {'e', 'd', 'c', 'r', 'f', 'v', 't', 'g', 'b', 'z', 'x'};
constexpr PlayerKeys player2Keys = {'7', '4', '1', '8', '5', '2', '9', '6', '3', '.', '0'};

// Keys every pad gives in a match, whoever it belongs to.
uint8_t sharedKey(PadControl control)
{
    switch (control) {
    case padRightStickUp:
        return '+';
    case padRightStickDown:
        return '-';
    case padRightStickLeft:
    case padRightStickRight:
        return '*';
    case padBack:
        return 'h';
    case padStart:
        return keyEscape;
    default:
        return 0;
    }
}

// Robot 1 starts on the left, so pushing right walks it towards robot 2; robot 2 the
// other way round.
uint8_t playerKey(const PlayerKeys& keys, bool startsLeft, PadControl control)
{
    switch (control) {
    case padX:
        return keys.leftHigh;
    case padLeftShoulder:
        return keys.leftMiddle;
    case padA:
        return keys.leftLow;
    case padY:
        return keys.rightHigh;
    case padRightShoulder:
        return keys.rightMiddle;
    case padB:
        return keys.rightLow;
    case padUp:
        return keys.guardHigh;
    case padLeft:
    case padRight:
        return keys.guardMiddle;
    case padDown:
        return keys.guardLow;
    case padLeftStickLeft:
        return startsLeft ? keys.walkAway : keys.walkTowards;
    case padLeftStickRight:
        return startsLeft ? keys.walkTowards : keys.walkAway;
    default:
        return 0;
    }
}

} // namespace

uint8_t padKey(PadMode mode, int player, PadControl control)
{
    if (mode == padMenu) {
        return control == padB ? keyEnter : 0;
    }
    const uint8_t shared = sharedKey(control);
    if (shared != 0) {
        return shared;
    }
    if (player == 1) {
        return playerKey(player1Keys, true, control);
    }
    if (player == 2) {
        return playerKey(player2Keys, false, control);
    }
    return 0;
}
