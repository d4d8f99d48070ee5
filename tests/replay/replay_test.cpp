// Replays on the headless twin: a recorded run plays again to the same pictures, a cut
// file plays its complete frames, a changed key or shape file is caught, and bad files
// get their one-line message.

#include "replay/replay.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "platform/headless/headless.h"
#include "platform/system.h"
#include "shell/startup.h"
#include "tests/support/match_support.h"

namespace fs = std::filesystem;

namespace {

// Scheduled times are in microseconds, so 6 * second is six seconds into the twin's run and the
// 50000 in scheduleClick is a twentieth of a second.
constexpr uint64_t second = 1000000;
constexpr int playX = 280, playY = 320;        // the menu's Play button
constexpr int computer1X = 140, computer1Y = 135; // player 1's Computer box
constexpr int computer2X = 440, computer2Y = 135; // player 2's Computer box

// A click is two mouse events at one place, button down and then up 50000 microseconds later.
// Clicks scheduled one after another therefore need more than that between them, or the second
// press would come before the first release.
void scheduleClick(uint64_t at, int x, int y) {
    scheduleMouse(at, x, y, 1);
    scheduleMouse(at + 50000, x, y, 0);
}

// recordRun calls this before it schedules input, and playText before it plays, so a recording and
// its replay begin from the same state and with the same program path.
void freshTwin() {
    headlessReset();
    setProgramPath((fs::current_path() / "roboduel").string());
}

// The process id keeps test processes that run at the same time off each other's files. Within one
// process the same name gives the same path, which is why the users of a path remove it when they
// are done.
std::string scratchPath(const std::string& name) {
    return (fs::temp_directory_path() / ("replay_test_" + std::to_string(getpid()) + "_" + name)).string();
}

// Binary mode keeps the bytes as written. A file that cannot be opened reads as an empty string,
// so a caller sees the failure through its later checks on the text.
std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The shown pictures as page and hash, the part of a frame log that a replay repeats.
std::vector<std::pair<int, uint64_t>> pictures(const std::vector<ShownFrame>& frames) {
    std::vector<std::pair<int, uint64_t>> out;
    for (const ShownFrame& f : frames) out.emplace_back(f.page, f.hash);
    return out;
}

// Where `part` occurs as a contiguous run in `whole`, or -1.
long findRun(const std::vector<std::pair<int, uint64_t>>& whole, const std::vector<std::pair<int, uint64_t>>& part,
             size_t from = 0) {
    // An empty part counts as not found, so a replay that showed nothing cannot pass a findRun
    // check by matching trivially. A part longer than the whole is refused too, and a `from` too
    // near the end skips the loop and also gives -1.
    if (part.empty() || part.size() > whole.size()) return -1;
    for (size_t i = from; i + part.size() <= whole.size(); ++i)
        if (std::equal(part.begin(), part.end(), whole.begin() + static_cast<long>(i))) return static_cast<long>(i);
    return -1;
}

struct RecordedRun {
    int status;
    std::string text;                              // the replay file written
    std::vector<std::pair<int, uint64_t>> shown;   // every picture of the run
};

// Plays the whole program on a fresh twin with the scheduled input, recording it.
RecordedRun recordRun(const std::function<void()>& schedule) {
    // The reset comes first so that the input scheduled next belongs to this run.
    freshTwin();
    schedule();
    const std::string path = scratchPath("recorded.rep");
    ReplayRecorder recorder;
    // The true lets the recorder replace a file left at this path, as an earlier run that stopped
    // halfway may leave one.
    EXPECT_EQ(openReplayRecorder(recorder, path, true), "");
    // The frame recorder has to exist before the program runs, since run.shown is taken from what
    // it gathered meanwhile: menu pictures as well as those of the matches.
    FrameRecorder frames;
    RecordedRun run;
    run.status = runProgram(&recorder);
    run.shown = pictures(frames.frames());
    // The replay file is closed before it is read, so that run.text holds all of it.
    EXPECT_EQ(closeReplayRecorder(recorder), "");
    run.text = readWhole(path);
    fs::remove(path);
    return run;
}

// What one call of playText observed: the exit status, the replay's own summary, the pictures
// shown, and the error text. With draw false the pictures are expected to be empty, and the
// summary and status carry the result.
struct Played {
    int status;
    ReplaySummary summary;
    std::vector<std::pair<int, uint64_t>> shown;
    std::string errors; // what was written to standard error
};

// Plays replay text on a fresh twin, drawn or only checked.
Played playText(const std::string& text, bool draw) {
    Replay replay;
    const std::string error = parseReplay(text, replay);
    // A parse error fails the test here but does not stop the function, so callers pass text that
    // is expected to parse. Malformed text goes straight to parseReplay instead.
    EXPECT_EQ(error, "");
    freshTwin();
    FrameRecorder frames;
    Played p{};
    // Standard error is captured around runReplay alone, so that tests can compare the whole
    // message, its newline included.
    testing::internal::CaptureStderr();
    p.status = runReplay(replay, "test.rep", draw, p.summary);
    p.errors = testing::internal::GetCapturedStderr();
    p.shown = pictures(frames.frames());
    return p;
}

// The line ends are dropped, and a final newline adds no empty line: "a\nb" and "a\nb\n" both give
// two lines. Code that rebuilds a text from these lines has to put each "\n" back.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// rfind with position 0 can match at the line's start and nowhere else. Callers end most prefixes
// with a space, as in "f " or "h ", so that a longer word with the same first letter is not
// counted.
size_t countLines(const std::string& text, const std::string& prefix) {
    size_t n = 0;
    for (const std::string& line : linesOf(text))
        if (line.rfind(prefix, 0) == 0) ++n;
    return n;
}

// A keyboard match: kicks, a punch, a walk, the camera, help in the first poll, Escape.
void keyboardMatch() {
    scheduleClick(6 * second, playX, playY);
    scheduleKeysAtRetrace(3, "c");
    scheduleKeysAtRetrace(4, "1e");
    scheduleKeysAtRetrace(9, "z+");
    scheduleKeysAtRetrace(12, "h");
    scheduleKeys(10 * second, " "); // the help screens wait for these
    scheduleKeys(11 * second, "q");
    scheduleKeysAtRetrace(14, "*-");
    // The length 2 is needed because the string starts with a zero byte. Built from the bare
    // literal it would end there and be empty, and neither 0 nor 0x48 would be scheduled.
    scheduleKeysAtRetrace(20, std::string("\x00\x48", 2));
    scheduleKeysAtRetrace(40, "x9");
    scheduleKeysAtRetrace(90, "\x1b");
    // The Escape at retrace 90 ends the match. This later one leaves the menu, so that runProgram
    // returns.
    scheduleKeys(60 * second, "\x1b");
}

// Both robots played by the computer until one falls.
void computerMatch() {
    // The two boxes are clicked 200000 microseconds apart, well clear of the 50000 a click takes,
    // and Play follows once both are set.
    scheduleClick(6 * second, computer1X, computer1Y);
    scheduleClick(6 * second + 200000, computer2X, computer2Y);
    scheduleClick(7 * second, playX, playY);
    // Escape comes late, at 200 seconds, to leave the fight time to end by itself before the menu
    // is left.
    scheduleKeys(200 * second, "\x1b");
}

// Two short matches, then the menu is left.
void twoMatches() {
    scheduleClick(6 * second, playX, playY);
    scheduleKeysAtRetrace(3, "d");
    scheduleKeysAtRetrace(30, "\x1b");
    // The first match ends with the Escape at retrace 30. The menu is then used again to hand
    // player 2 to the computer, so the two match blocks of the file differ in their settings as
    // well as in their keys.
    scheduleClick(20 * second, computer2X, computer2Y);
    scheduleClick(21 * second, playX, playY);
    scheduleKeysAtRetrace(150, "\x1b");
    scheduleKeys(60 * second, "\x1b");
}

// Each schedule is recorded once and its text played twice, drawn and only checked. The drawn
// replay must show the recorded pictures; the checked one must show none and still compare every
// stored hash.
TEST(Replay, ARecordedRunReplaysToTheSamePictures) {
    for (const auto& [what, schedule] :
         std::vector<std::pair<const char*, void (*)()>>{{"keyboard", keyboardMatch}, {"computer", computerMatch}}) {
        SCOPED_TRACE(what);
        const RecordedRun run = recordRun(schedule);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(countLines(run.text, "match"), 1u);
        // One "end " line shows that the match was recorded to its close. Without it the replay
        // would count as cut and the checks below would mean little.
        ASSERT_EQ(countLines(run.text, "end "), 1u);

        const Played drawn = playText(run.text, true);
        EXPECT_EQ(drawn.status, 0) << drawn.errors;
        EXPECT_EQ(drawn.errors, "");
        EXPECT_GT(drawn.shown.size(), 100u);
        // The run also shows the menu before and after the match, so the replay's pictures are
        // looked for as an unbroken stretch of the run's and not compared with the whole list.
        EXPECT_GE(findRun(run.shown, drawn.shown), 0) << "the replay's pictures are the match's, in order";

        const Played checked = playText(run.text, false);
        EXPECT_EQ(checked.status, 0) << checked.errors;
        EXPECT_TRUE(checked.shown.empty());
        EXPECT_EQ(checked.summary.matches, 1u);
        EXPECT_EQ(checked.summary.frames, countLines(run.text, "f "));
        // The start and end lines carry a hash each, besides the "h " lines: a match with 3 "h "
        // lines must report 5 matched hashes.
        EXPECT_EQ(checked.summary.hashesMatched, countLines(run.text, "h ") + 2); // and start and end
        EXPECT_FALSE(checked.summary.cut);
    }
}

TEST(Replay, AComputerMatchFileIsSmall) {
    const RecordedRun run = recordRun(computerMatch);
    const size_t frames = countLines(run.text, "f ");
    EXPECT_GT(frames, 100u);
    // A frame in which neither poll read a key is the line "f - -", six bytes with its newline.
    // The bound thus leaves two bytes a frame plus 20 for the header, the match settings and the
    // hashes: 420 bytes at 200 frames.
    EXPECT_LT(run.text.size(), 20 + 8 * frames) << "a few bytes a frame";
}

TEST(Replay, TwoMatchesInOneFilePlayInOrder) {
    const RecordedRun run = recordRun(twoMatches);
    // This must stop the test when it fails, because the positions found below are used to cut the
    // text and need both match lines to exist.
    ASSERT_EQ(countLines(run.text, "match"), 2u);
    // Each match alone: the file's header and one match block.
    const size_t second = run.text.find("match\n", run.text.find("match\n") + 1);
    // The text before the first match line is the file's header. In this test `second` is the
    // position of the second match line and hides the time constant of that name.
    const size_t first = run.text.find("match\n");
    const std::string header = run.text.substr(0, first);
    // The text up to the second match line already has its header, while the second block needs
    // the header put in front to parse alone.
    const Played one = playText(run.text.substr(0, second), true);
    const Played two = playText(header + run.text.substr(second), true);
    const Played both = playText(run.text, true);
    EXPECT_EQ(both.status, 0) << both.errors;
    EXPECT_EQ(both.summary.matches, 2u);
    std::vector<std::pair<int, uint64_t>> joined = one.shown;
    joined.insert(joined.end(), two.shown.begin(), two.shown.end());
    EXPECT_EQ(both.shown, joined);
    const long at1 = findRun(run.shown, one.shown);
    ASSERT_GE(at1, 0);
    // The search for the second match starts just past the last picture of the first, so the two
    // stretches cannot overlap or come in the wrong order. A failed search gives -1, which is not
    // greater than at1 and fails the check.
    EXPECT_GT(findRun(run.shown, two.shown, static_cast<size_t>(at1) + one.shown.size()), at1);
}

// The recording is cut after each number of whole lines, from none to all, with half of the next
// line added. Every cut must either fail as a truncated header or play exactly the frames whose
// lines are complete.
TEST(Replay, AFileCutAtAnyLineBoundaryPlaysItsCompleteFrames) {
    // A short match, so that every cut can be played through.
    const RecordedRun run = recordRun([] {
        scheduleClick(6 * second, playX, playY);
        scheduleKeysAtRetrace(3, "c9");
        scheduleKeysAtRetrace(80, "\x1b");
        scheduleKeys(60 * second, "\x1b");
    });
    const std::vector<std::string> lines = linesOf(run.text);
    std::string prefix;
    // At the top of each round `prefix` holds the first k lines, each with its newline. The bound
    // is inclusive, so the last round plays the uncut file.
    for (size_t k = 0; k <= lines.size(); ++k) {
        SCOPED_TRACE("cut after line " + std::to_string(k));
        // A half-written next line is left out like the rest.
        const std::string partial = k < lines.size() ? lines[k].substr(0, lines[k].size() / 2) : "";
        // The half line has no newline, which is what marks it as unfinished. From "f - -" it is
        // "f ", which would be malformed if the reader took it for a whole line.
        Replay replay;
        const std::string error = parseReplay(prefix + partial, replay);
        // The header is two lines, the format and the program, so cuts after 0 or 1 lines leave it
        // incomplete. From two lines on the text is a valid replay, if perhaps one of no match.
        if (k < 2) {
            EXPECT_EQ(error, "truncated header");
        } else {
            ASSERT_EQ(error, "");
            const bool complete = k == lines.size();
            const Played p = playText(prefix + partial, false);
            EXPECT_EQ(p.status, 0) << p.errors;
            EXPECT_EQ(p.summary.frames, countLines(prefix, "f "));
            // A match counts as cut once its start line is there and the end is missing. A cut
            // among the settings before the start line leaves no match to play, and so nothing to
            // report as cut short.
            EXPECT_EQ(p.summary.cut, !complete && countLines(prefix, "start ") == 1);
            if (p.summary.cut) {
                EXPECT_NE(p.errors.find("cut short after frame"), std::string::npos) << p.errors;
            }
        }
        // The line is added after the round's checks, which keeps `prefix` at k lines for the next
        // round.
        if (k < lines.size()) prefix += lines[k] + "\n";
    }
}

// The recording's text with the key of one frame of play changed.
std::string withFrameChanged(const std::string& recorded, uint32_t changed, const std::string& newLine) {
    // Frames are numbered from 1 through the whole text, across matches. The && raises the count
    // on "f " lines and no others, and a number beyond the last frame returns the recording
    // unchanged.
    std::string text;
    uint32_t frame = 0;
    for (std::string line : linesOf(recorded)) {
        if (line.rfind("f ", 0) == 0 && ++frame == changed) line = newLine;
        text += line + "\n";
    }
    return text;
}

TEST(Replay, AChangedKeyIsCaughtBetweenTheLastMatchingHashAndTheNext) {
    const RecordedRun run = recordRun(keyboardMatch);
    // The windows follow from stored hashes at frames 35 and 70, with 0 for the start hash. A key
    // changed in frame 30 shows at 35. One changed in 36 leaves 35 equal and shows at 70. One
    // changed in 35 already shows at 35, because that hash is taken after the frame was played.
    const struct {
        uint32_t frame;       // the frame whose key is changed
        const char* line;     // its new line
        uint32_t lastMatched; // the last stored hash still equal
        uint32_t caughtAt;    // the stored hash that sees it
    } cases[] = {{30, "f 63 -", 0, 35}, {36, "f - 31", 35, 70}, {35, "f - 2b", 0, 35}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame);
        const Played p = playText(withFrameChanged(run.text, c.frame, c.line), false);
        const std::string message = "test.rep: replay differs from the recording between frame " +
                                    std::to_string(c.lastMatched) + " (last matching hash) and frame " +
                                    std::to_string(c.caughtAt);
        EXPECT_EQ(p.status, replayDiffersStatus);
        EXPECT_EQ(p.errors, message + "\n");
        // The window shows the same line on its text screen, as a runtime error's.
        EXPECT_EQ(runtimeErrorMessage(replayDiffersStatus), message);
    }
}

// The recording's text with the hash of the n-th line starting with `word` changed.
std::string withHashChanged(const std::string& recorded, const std::string& word, size_t n) {
    // The last character of the line is the last digit of its hash. A 0 becomes 1 and any other
    // digit becomes 0, so the value surely changes yet still parses as a hash, and the difference
    // is met while playing and not while reading.
    std::string text;
    size_t seen = 0;
    for (std::string line : linesOf(recorded)) {
        if (line.rfind(word + " ", 0) == 0 && ++seen == n) line.back() = line.back() == '0' ? '1' : '0';
        text += line + "\n";
    }
    return text;
}

TEST(Replay, EachPlaceOfADifferenceIsNamed) {
    const RecordedRun one = recordRun(keyboardMatch);
    const RecordedRun two = recordRun(twoMatches);
    const size_t frames = countLines(one.text, "f ");
    // Integer division rounds down to the last frame that has a stored hash: with an interval of
    // 35, a match of 88 frames gives 88 / 35 * 35 = 70.
    const uint32_t lastCheck = static_cast<uint32_t>(frames / replayHashInterval * replayHashInterval);
    // The three cases are the places that are not between two frame hashes: the start of a match,
    // the stretch from the last frame hash to the end, and the start of a later match, which alone
    // is named by its match number.
    const struct {
        std::string text;
        std::string where;
    } cases[] = {
        {withHashChanged(one.text, "start", 1), "at frame 0"},
        {withHashChanged(one.text, "end", 1), "between frame " + std::to_string(lastCheck) +
                                                  " (last matching hash) and the end of the closing animation after frame " +
                                                  std::to_string(frames)},
        {withHashChanged(two.text, "start", 2), "at frame 0 of match 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        const Played p = playText(c.text, false);
        EXPECT_EQ(p.status, replayDiffersStatus);
        EXPECT_EQ(p.errors, "test.rep: replay differs from the recording " + c.where + "\n");
    }
}

TEST(Replay, AnotherProgramsRecordingPlaysAndIsNamedWhenItDiffers) {
    const RecordedRun run = recordRun(keyboardMatch);
    const std::string ours = std::string("program ") + programVersion() + "\n";
    const size_t at = run.text.find(ours);
    // The replacement below needs a valid position, so the test stops here if the line is not
    // found.
    ASSERT_NE(at, std::string::npos) << "the recording names this build";
    std::string other = run.text;
    // The foreign version carries an escape byte, to show further down that the message prints it
    // as the four characters \x1b and not raw.
    other.replace(at, ours.size(), "program 0.9\x1b[2J\n");

    const Played same = playText(other, false);
    EXPECT_EQ(same.status, 0) << "a version alone is no difference: " << same.errors;

    // This is the same change of frame 36 as in the test of changed keys, so the window is again
    // 35 to 70. What is new is the note in brackets naming both programs, which appears when the
    // versions differ.
    const Played changed = playText(withFrameChanged(other, 36, "f - 31"), false);
    EXPECT_EQ(changed.status, replayDiffersStatus);
    EXPECT_EQ(changed.errors, "test.rep: replay differs from the recording between frame 35 (last matching hash) "
                              "and frame 70 (recorded by program 0.9\\x1b[2J, this is program " +
                                  std::string(programVersion()) + ")\n");
}

TEST(Replay, AnotherShapeFileIsRefusedBeforeAnythingIsShown) {
    const RecordedRun run = recordRun(keyboardMatch);
    std::string text = run.text;
    // The 6 is the length of "shape ", which puts `at` on the first digit of the hash. Swapping it
    // for another digit keeps the line well formed, so the file parses and is refused by the
    // comparison of shapes.
    const size_t at = text.find("shape ") + 6;
    text[at] = text[at] == '0' ? '1' : '0';
    // Played with drawing on, because an unshown picture proves something here: with draw false
    // the list would be empty in any case.
    const Played p = playText(text, true);
    EXPECT_EQ(p.status, replayBadFileStatus);
    EXPECT_NE(p.errors.find("recorded with another shape file"), std::string::npos) << p.errors;
    EXPECT_TRUE(p.shown.empty());
}

// A good file's opening, for the malformed cases to build on.
const std::string goodHeader =
    "roboduel-replay 1\nprogram 1.0\nmatch\nshape 0123456789abcdef\nseed 7\nspeed 1\n"
    "player 1 human 50 Rob1\nplayer 2 computer 50 Rob2\nstart 0123456789abcdef\n";

TEST(ReplayReader, EachFaultGetsItsMessage) {
    const struct {
        std::string text;
        std::string message;
    } cases[] = {
        {"", "truncated header"},
        {"roboduel-replay 1\n", "truncated header"},
        {"roboduel-replay 1\nprogram 1.0", "truncated header"},
        {"replay 1\n", "line 1: not a replay file (unknown format)"},
        {"roboduel-replay 2\nprogram 1.0\n", "line 1: unknown format version '2'"},
        {"roboduel-replay 1\nprogram 1.0\n" + std::string(500, 'f') + "\n", "line 3: line too long"},
        {"roboduel-replay 1\nprogram 1.0\nmatch\nshape 12\n", "line 4: 'shape HASH' expected"},
        {"roboduel-replay 1\nprogram 1.0\nmatch\nshape 0123456789abcdef\nseed 4294967296\n", "line 5: 'seed N' expected"},
        {"roboduel-replay 1\nprogram 1.0\nmatch\nshape 0123456789abcdef\nseed 7\nspeed 91\n", "line 6: 'speed N' expected, game speed 1..90"},
        {"roboduel-replay 1\nprogram 1.0\nmatch\nshape 0123456789abcdef\nseed 7\nspeed 0\n", "game speed 1..90"},
        {"roboduel-replay 1\nprogram 1.0\nmatch\nshape 0123456789abcdef\nseed 7\nspeed 1\nplayer 2 human 50 a\n", "line 7: player 1 expected"},
        {"roboduel-replay 1\nprogram 1.0\nmatch\nshape 0123456789abcdef\nseed 7\nspeed 1\nplayer 1 robot 50 a\n", "'human' or 'computer'"},
        {"roboduel-replay 1\nprogram 1.0\nmatch\nshape 0123456789abcdef\nseed 7\nspeed 1\nplayer 1 human 101 a\n", "computer speed out of range 1..100"},
        {"roboduel-replay 1\nprogram 1.0\nmatch\nshape 0123456789abcdef\nseed 7\nspeed 1\nplayer 1 human 5 a\tb\n", "not printable ASCII"},
        {"roboduel-replay 1\nprogram 1.0\nmatch\nshape 0123456789abcdef\nseed 7\nspeed 1\nplayer 1 human 5 " + std::string(256, 'a') + "\n", "longer than 255"},
        {goodHeader + "f zz -\n", "line 10: malformed key 'zz'"},
        {goodHeader + "f 100 -\n", "unexpected '0' after a key"},
        {goodHeader + "f 68 -\n", "the help key needs the keys of its two screens"},
        {goodHeader + "f 63\n", "a frame needs what both polls read"},
        {goodHeader + "f 1b -\n", "no second poll follows Escape"},
        {goodHeader + "f - - -\n", "after the second poll"},
        {goodHeader + "f - -\nh 2 0123456789abcdef\n", "line 11: frame number 2 where 1 frames were recorded"},
        {goodHeader + "f - -\nh 1 01234567\n", "malformed state hash"},
        {goodHeader + "f - -\nh 1 0123456789abcdef\nh 1 0123456789abcdef\n", "a second hash for frame 1"},
        {goodHeader + "end 3 0123456789abcdef\n", "frame number 3 where 0 frames"},
        {goodHeader + "q\n", "unknown line 'q'"},
        // Bytes of the file that a terminal would act on are shown escaped.
        {goodHeader + "\x1b]0;owned\x07\n", "line 10: unknown line '\\x1b]0;owned\\x07'"},
        {goodHeader + "f \x1b[2J -\n", "line 10: malformed key '\\x1b[2J'"},
        {"roboduel-replay 1\xff\n", "line 1: unknown format version '1\\xff'"},
        {goodHeader + "end 0 0123456789abcdef\nf - -\n", "line 11: 'match' expected"},
    };
    for (const auto& c : cases) {
        Replay replay;
        const std::string error = parseReplay(c.text, replay);
        // The expected text may be just a part of the error, which lets a case leave out the line
        // number. A text that parses gives an empty error, in which none of these messages can be
        // found, so it fails too.
        EXPECT_NE(error.find(c.message), std::string::npos) << "got '" << error << "' for:\n" << c.text;
    }
}

TEST(ReplayReader, ReadsWhatTheRecorderWrites) {
    Replay replay;
    // Keys are two hex digits. "- 68+20+00" means no key in the first poll, then h (0x68) in the
    // second with a space and a 0 for its two help screens. "1b" stands alone because no second
    // poll follows Escape. The "#" line must be skipped without counting as a frame, or "h 3"
    // would not fit.
    const std::string text = goodHeader + "# a note\nf - 68+20+00\nf 00 48\nf 1b\nh 3 00000000000000ff\nend 3 fedcba9876543210\n";
    ASSERT_EQ(parseReplay(text, replay), "");
    ASSERT_EQ(replay.matches.size(), 1u);
    const ReplayMatch& m = replay.matches[0];
    EXPECT_EQ(replay.programVersion, "1.0");
    EXPECT_EQ(m.shapeHash, 0x0123456789abcdefull);
    EXPECT_EQ(m.starSeed, 7u);
    EXPECT_EQ(m.settings.gameSpeedSetting, 1);
    // Players are indexed from 1, so players[2] comes from the "player 2" line.
    EXPECT_EQ(m.settings.players[2].robotName, "Rob2");
    EXPECT_TRUE(m.settings.players[2].byComputer);
    ASSERT_EQ(m.frames.size(), 3u);
    EXPECT_FALSE(m.frames[0].polls[0].keyRead);
    EXPECT_EQ(m.frames[0].polls[1].key, 'h');
    EXPECT_EQ(m.frames[0].polls[1].helpKeys[0], ' ');
    EXPECT_EQ(m.frames[0].polls[1].helpKeys[1], 0);
    EXPECT_TRUE(m.frames[1].polls[0].keyRead); // a read 0 is a key, not "none"
    EXPECT_EQ(m.frames[1].polls[0].key, 0);
    EXPECT_EQ(m.frames[1].polls[1].key, 0x48);
    EXPECT_FALSE(m.frames[2].polls[1].keyRead);
    ASSERT_EQ(m.checks.size(), 1u);
    EXPECT_EQ(m.checks[0].hash, 0xffu);
    EXPECT_TRUE(m.finished);
    EXPECT_EQ(m.endHash, 0xfedcba9876543210ull);
}

TEST(ReplayFile, FilesThatCannotBeReadAndFilesThatExist) {
    Replay replay;
    const std::string missing = scratchPath("missing.rep");
    EXPECT_EQ(readReplayFile(missing, replay), missing + ": No such file or directory");
    const std::string folder = scratchPath("folder");
    fs::create_directory(folder);
    EXPECT_EQ(readReplayFile(folder, replay), folder + ": not a regular file");
    fs::remove(folder);
    // Both control bytes of the path must come out escaped, the newline as \x0a, so that the
    // message stays on one line whatever the file is called.
    EXPECT_EQ(readReplayFile("/nonexistent/a\x1b]0;b\n.rep", replay),
              "/nonexistent/a\\x1b]0;b\\x0a.rep: No such file or directory");

    const std::string path = scratchPath("exists.rep");
    // The stream is a temporary, destroyed at the end of this statement, so the text is written
    // and the file closed before the recorder looks at it.
    std::ofstream(path) << "keep me\n";
    ReplayRecorder recorder;
    // The refusal must leave the existing file as it was, which the next check reads back, and
    // leave the recorder fit to be opened again with force.
    EXPECT_EQ(openReplayRecorder(recorder, path, false), path + ": already exists (--force replaces it)");
    EXPECT_EQ(readWhole(path), "keep me\n");
    EXPECT_EQ(openReplayRecorder(recorder, path, true), "");
    EXPECT_EQ(closeReplayRecorder(recorder), "");
    EXPECT_EQ(readWhole(path).rfind("roboduel-replay 1\nprogram ", 0), 0u);
    // A run that played no match is a replay of none.
    EXPECT_EQ(readReplayFile(path, replay), "");
    EXPECT_TRUE(replay.matches.empty());
    fs::remove(path);
}

} // namespace
