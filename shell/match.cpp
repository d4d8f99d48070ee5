// One match: the first picture, the frame loop of slots, keys, drawing, computer picks and
// win tests, and the closing animation.

#include "shell/match.h"

#include "platform/graphics.h"
#include "robot/motion.h"

MatchState matchState;

namespace {

// Texts are kept within 255 characters.
constexpr size_t maxTextLength = 255;

// Advances one legs slot (1 or 3) of robot by its steps for this frame.
void advanceLegs(ActionSlot& s, Robot& robot, Robot& opponent) {
    int16_t n = s.stepsPerFrame;
    for (int16_t i = 0; i < n; ++i) {
        if (s.kind == 1 || s.kind == 2) {
            if (kickStep(robot, opponent.guard, s.argument, s.kind, s.duration, s.step)) landHit(opponent);
        } else if (s.kind == 3) {
            walkStep(robot, s.argument, s.duration, s.step);
        } else {
            s.step = 0;  // never queued: free the slot rather than hold it forever
        }
        if (s.step == 0) break;  // a motion over (a refused walk, say) takes no further step
    }
}

// Advances one arms slot (2 or 4) of robot by its steps for this frame.
void advanceArms(ActionSlot& s, Robot& robot, Robot& opponent) {
    int16_t n = s.stepsPerFrame;
    for (int16_t i = 0; i < n; ++i) {
        if (s.kind == 0) {
            if (punchStep(robot, opponent.guard, s.argument, s.duration, s.step)) landHit(opponent);
        } else if (s.kind >= 1 && s.kind <= 3) {
            setGuard(robot, s.kind);
            s.step = 0;
        } else {
            s.step = 0;
        }
        if (s.step == 0) break;
    }
}

bool anySlotActive(const ActionSlots& slots) {
    for (int i = 1; i <= 4; ++i)
        if (slots.slot[i].step != 0) return true;
    return false;
}

// The winner's name followed by " Won", within the text limit.
void announce(MatchState& state, const std::string& winnerName) {
    state.winnerText.assign(winnerName);
    state.winnerText.append(" Won");
    if (state.winnerText.size() > maxTextLength) state.winnerText.resize(maxTextLength);
    showWinner(state, state.winnerText);
}

} // namespace

void advanceSlots(MatchState& state) {
    ActionSlots& slots = state.slots;
    if (slots.slot[1].step != 0) advanceLegs(slots.slot[1], state.robot1, state.robot2);
    if (slots.slot[2].step != 0) advanceArms(slots.slot[2], state.robot1, state.robot2);
    if (slots.slot[3].step != 0) advanceLegs(slots.slot[3], state.robot2, state.robot1);
    if (slots.slot[4].step != 0) advanceArms(slots.slot[4], state.robot2, state.robot1);
}

void showWinner(MatchState& state, std::string_view text) {
    // A copy of the stars, so the match's own star field does not move for this frame.
    Starfield stars = state.stars;
    composeFrame(state.robot1, state.robot2, state.floor, stars, text);
}

void playEndAnimation(MatchState& state) {
    setDrawColor(15);
    for (int16_t i = 1; i <= 100; ++i) {
        // 16-bit division truncating towards zero: -16, -33, -50, -66, ...
        int16_t amount = static_cast<int16_t>(static_cast<int16_t>(-100 * i) / 6);
        zoomScene(state.robot1, state.robot2, state.floor, amount, false);
        orbitScene(state.robot1, state.robot2, state.floor);
        composeFrame(state.robot1, state.robot2, state.floor, state.stars, "");
    }
}

void runMatch(const Robot& robot1, const Robot& robot2, const ArenaFloor& floor, const Starfield& stars) {
    MatchState& state = matchState;
    state.robot1 = robot1;
    state.robot2 = robot2;
    state.floor = floor;
    state.stars = stars;
    state.lastKey = 0;
    state.winnerText.clear();
    clearSlots(state.slots);

    // The menu or a previous match may have left anything on page 0 and either drawPage.
    startFreshPicture();
    composeFrame(state.robot1, state.robot2, state.floor, state.stars, "");

    for (;;) {
        if (anySlotActive(state.slots)) advanceSlots(state);
        state.lastKey = handleKey(state.robot1, state.robot2, state.slots, state.floor);
        composeFrame(state.robot1, state.robot2, state.floor, state.stars, "");
        if (state.lastKey != 27) state.lastKey = handleKey(state.robot1, state.robot2, state.slots, state.floor);
        if (state.robot1.computerPlayed || state.robot2.computerPlayed)
            chooseComputerActions(state.robot1, state.robot2, state.slots);
        if (state.robot1.health < 1) announce(state, state.robot2.name);
        if (state.robot2.health < 1) announce(state, state.robot1.name);
        if (state.lastKey == 27 || state.robot1.health < 1 || state.robot2.health < 1) break;
    }

    playEndAnimation(state);
}
