// One match from the keyboard: each frame's two polls read live, between the frame step's
// calls, and the closing animation.

#include "shell/match.h"

#include "frontend/controls.h"
#include "frontend/help.h"
#include "match/step.h"
#include "platform/keyboard.h"

PollRead pollKeyboard() {
    // Starts zeroed, so with no key waiting the poll goes back as nothing read, without waiting
    // for one.
    PollRead poll{};
    if (!keyWaiting()) return poll;
    poll.keyRead = true;
    poll.key = nextKey();
    if (poll.key == keyHelp) {
        const int savedColour = openHelp();
        // The keys that leave the help are kept in the poll, so they become part of the frame's
        // input.
        poll.helpKeys[0] = nextKey();
        showSecondHelpScreen();
        poll.helpKeys[1] = nextKey();
        closeHelp(savedColour);
    }
    return poll;
}

void playMatch(MatchState& state, FramePages& pages, ReplayRecorder* recorder, SyncTest* syncTest) {
    if (syncTest) startSyncTest(*syncTest, syncTest->depth, state);
    while (state.phase == MatchPhase::playing) {
        // Cleared each frame: when the second poll is not due, it is recorded as no key read.
        FrameInput input{};
        beginFrame(state);
        input.polls[0] = pollKeyboard();
        applyPoll(state, input.polls[0], &pages);
        showFrame(state, &pages);
        // Asked only after the first poll has been applied and the frame shown, since the answer
        // depends on the state they leave.
        if (secondPollDue(state)) {
            input.polls[1] = pollKeyboard();
            applyPoll(state, input.polls[1], &pages);
        }
        finishFrame(state, &pages);
        // Both calls come after finishFrame, so they get the input together with the state it led
        // to.
        if (recorder) recordFrame(*recorder, input, state);
        if (syncTest) syncTestFrame(*syncTest, input, state);
    }
    while (state.phase == MatchPhase::ending) {
        stepEndAnimation(state, &pages);
        // The closing animation reads no keys, so its steps are tested with an empty input.
        if (syncTest) syncTestFrame(*syncTest, FrameInput{}, state);
    }
    if (recorder) recordMatchEnd(*recorder, state);
}
