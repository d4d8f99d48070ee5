// One frame of a match: slots, the two polls' keys, the picture, computer picks and win
// tests; then the closing animation.

#include "match/step.h"

#include "frontend/controls.h"
#include "frontend/help.h"
#include "match/commands.h"
#include "platform/graphics.h"
#include "platform/timer.h"
#include "robot/motion.h"

namespace {

// Advances one legs slot (1 or 3) of robot by its steps for this frame.
void advanceLegs(ActionSlot& s, Robot& robot, Robot& opponent, int16_t& robotGap) {
    int16_t n = s.stepsPerFrame;
    for (int16_t i = 0; i < n; ++i) {
        if (s.kind == actionLowKick || s.kind == actionMiddleKick) {
            if (kickStep(robot, opponent.guard, s.argument, s.kind, s.duration, s.step)) landHit(opponent, robotGap);
        } else if (s.kind == actionWalk) {
            walkStep(robot, robotGap, s.argument, s.duration, s.step);
        } else {
            s.step = 0;  // never queued: free the slot rather than hold it forever
        }
        if (s.step == 0) break;  // a motion over (a refused walk, say) takes no further step
    }
}

// Advances one arms slot (2 or 4) of robot by its steps for this frame.
void advanceArms(ActionSlot& s, Robot& robot, Robot& opponent, int16_t robotGap) {
    int16_t n = s.stepsPerFrame;
    for (int16_t i = 0; i < n; ++i) {
        if (s.kind == actionPunch) {
            if (punchStep(robot, opponent.guard, s.argument, s.duration, s.step)) landHit(opponent, robotGap);
        } else if (s.kind >= actionGuardHigh && s.kind <= actionGuardLow) {
            setGuard(robot, s.kind);
            s.step = 0;
        } else {
            s.step = 0;
        }
        if (s.step == 0) break;
    }
}

bool anySlotActive(const ActionSlots& slots) {
    for (int i = robot1LegsSlot; i <= robot2ArmsSlot; ++i)
        if (slots.slot[i].step != 0) return true;
    return false;
}

// What showing a picture does to the state: the given stars move (replacements draw
// random numbers) and each robot's hit flash counts one drawing.
void pictureShown(MatchState& state, Starfield& stars) {
    stepStarfield(stars, state.random);
    fadeHitFlash(state.robot1);
    fadeHitFlash(state.robot2);
}

// The winner's name followed by " Won", within the text limit, shown held on one frame
// whose stars are a copy: the match's own star field does not move for it.
void announce(MatchState& state, std::string_view winnerName, FramePages* pages) {
    constexpr std::string_view won = " Won";
    char text[robotNameCapacity + won.size()];
    std::size_t n = 0;
    for (char c : winnerName) text[n++] = c;
    for (char c : won) text[n++] = c;
    state.winnerText = std::string_view(text, n);
    if (pages) composeFrame(state.robot1, state.robot2, state.floor, state.stars, state.winnerText, *pages);
    Starfield stars = state.stars;
    pictureShown(state, stars);
}

} // namespace

void resetMatch(MatchState& state, const Robot& robot1, const Robot& robot2, const ArenaFloor& floor,
                const Starfield& stars, const Camera& camera, const RandomGenerator& random, int16_t gameSpeed) {
    state = MatchState{};
    state.robot1 = robot1;
    state.robot2 = robot2;
    state.floor = floor;
    state.stars = stars;
    clearSlots(state.slots);
    state.camera = camera;
    state.random = random;
    state.robotGap = 0;
    state.gameSpeed = gameSpeed;
    state.phase = MatchPhase::playing;
}

void openMatch(MatchState& state, FramePages* pages) {
    if (pages) {
        // The menu or a previous match may have left anything on page 0 and either drawPage.
        startFreshPicture(*pages);
        composeFrame(state.robot1, state.robot2, state.floor, state.stars, "", *pages);
    }
    pictureShown(state, state.stars);
}

void advanceSlots(MatchState& state) {
    ActionSlots& slots = state.slots;
    ActionSlot* s = slots.slot;
    if (s[robot1LegsSlot].step != 0) advanceLegs(s[robot1LegsSlot], state.robot1, state.robot2, state.robotGap);
    if (s[robot1ArmsSlot].step != 0) advanceArms(s[robot1ArmsSlot], state.robot1, state.robot2, state.robotGap);
    if (s[robot2LegsSlot].step != 0) advanceLegs(s[robot2LegsSlot], state.robot2, state.robot1, state.robotGap);
    if (s[robot2ArmsSlot].step != 0) advanceArms(s[robot2ArmsSlot], state.robot2, state.robot1, state.robotGap);
}

void beginFrame(MatchState& state) {
    if (anySlotActive(state.slots)) advanceSlots(state);
}

void applyPoll(MatchState& state, const PollRead& poll, FramePages* pages) {
    if (!poll.keyRead) {
        state.lastKey = 0;
        return;
    }
    // The help leaves page 0 showing its screens; the next frame starts on it cleared.
    if (poll.key == keyHelp && pages) startFreshPicture(*pages);
    applyKey(state, poll.key);
    state.lastKey = poll.key;
}

void showFrame(MatchState& state, FramePages* pages) {
    if (pages) composeFrame(state.robot1, state.robot2, state.floor, state.stars, "", *pages);
    pictureShown(state, state.stars);
}

bool secondPollDue(const MatchState& state) {
    return state.lastKey != keyEscape;
}

void finishFrame(MatchState& state, FramePages* pages) {
    if (state.robot1.computerPlayed || state.robot2.computerPlayed) chooseComputerActions(state);
    if (state.robot1.health < 1) announce(state, state.robot2.name, pages);
    if (state.robot2.health < 1) announce(state, state.robot1.name, pages);
    ++state.frame;
    if (state.lastKey == keyEscape || state.robot1.health < 1 || state.robot2.health < 1)
        state.phase = MatchPhase::ending;
}

void stepEndAnimation(MatchState& state, FramePages* pages) {
    if (state.phase != MatchPhase::ending) return;
    if (pages && state.endFrame == 0) setDrawColor(colourWhite);
    const int16_t i = static_cast<int16_t>(state.endFrame + 1);
    // 16-bit division truncating towards zero: -16, -33, -50, -66, ...
    const int16_t amount = static_cast<int16_t>(static_cast<int16_t>(-100 * i) / 6);
    zoomScene(state.robot1, state.robot2, state.floor, state.camera, amount, false);
    orbitScene(state.robot1, state.robot2, state.floor, state.camera);
    showFrame(state, pages);
    state.endFrame = i;
    if (state.endFrame >= endAnimationFrames) state.phase = MatchPhase::over;
}

void showRecordedHelp(const PollRead& poll) {
    if (!poll.keyRead || poll.key != keyHelp) return;
    const int savedColour = openHelp();
    waitTicks(replayedHelpTicks);
    showSecondHelpScreen();
    waitTicks(replayedHelpTicks);
    closeHelp(savedColour);
}

void stepFrame(MatchState& state, const FrameInput& input, FramePages* pages) {
    if (state.phase == MatchPhase::ending) {
        stepEndAnimation(state, pages);
        return;
    }
    if (state.phase != MatchPhase::playing) return;
    beginFrame(state);
    if (pages) showRecordedHelp(input.polls[0]);
    applyPoll(state, input.polls[0], pages);
    showFrame(state, pages);
    if (secondPollDue(state)) {
        if (pages) showRecordedHelp(input.polls[1]);
        applyPoll(state, input.polls[1], pages);
    }
    finishFrame(state, pages);
}
