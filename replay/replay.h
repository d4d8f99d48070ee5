#pragma once
// Replay files: what is needed to play recorded matches again, frame for frame. A text
// file of lines, written as the matches go, so that a run cut short still replays up to
// its last complete frame:
//
//   roboduel-replay 1                  format name and version
//   program 1.0-g1a2b3c4               version of the program that recorded it
//   match                              each match: its settings, then its frames
//   shape 89ab...                      XXH3 of the shape file the robots were read from
//   seed 1234                          seed of the stars and the match's random numbers
//   speed 1                            game speed 1..90
//   player 1 human 50 Rob1             player, who plays, computer speed 1..100, name
//   player 2 computer 50 Rob2
//   start 0123...                      state hash after the first picture
//   f - 63                             a frame of play: what each poll read
//   h 35 4567...                       state hash after frame 35 (every 35 frames)
//   end 301 cdef...                    frames of play, state hash after the closing animation
//
// A poll reads "-" (nothing), a key as two hex digits, or the help key with the keys
// that left its two screens ("68+20+20"). After Escape in the first poll there is no second.
// Lines starting with '#' (after the first line) are comments.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/menu.h"
#include "match/state.h"

// The format's name and version, its first line.
constexpr std::string_view replayFormatName = "roboduel-replay";
constexpr int replayFormatVersion = 1;
// Frames of play between two stored state hashes.
constexpr uint32_t replayHashInterval = 35;
// Longest line a replay may hold, and largest file read.
constexpr std::size_t replayMaxLineLength = 400;
constexpr std::size_t replayMaxFileBytes = 64u << 20;

// Exit statuses of a replay: it differs from the recording; the file cannot be used.
constexpr int replayDiffersStatus = 3;
constexpr int replayBadFileStatus = 6;

// A state hash stored after a frame of play.
struct ReplayCheck {
    uint32_t frame; // frames of play stepped when it was taken
    uint64_t hash;  // hashMatchState then
};

// One recorded match.
struct ReplayMatch {
    MatchSettings settings;          // names, players, speeds as the menu gave them
    uint32_t starSeed = 0;           // the seed prepareMatch was given
    uint64_t shapeHash = 0;          // hash of the shape file's bytes
    uint64_t startHash = 0;          // state hash after the first picture
    std::vector<FrameInput> frames;  // every complete frame of play, in order
    std::vector<ReplayCheck> checks; // stored hashes, by rising frame
    bool finished = false;           // the match ran through its closing animation
    uint64_t endHash = 0;            // state hash after it, when finished
};

// A whole replay file.
struct Replay {
    std::string programVersion;      // version of the recording program
    std::vector<ReplayMatch> matches; // in the order played
};

// Reads a replay from its text. Returns "" when it is good, else a one-line message of
// what is wrong, starting "line N: ". A last line without its newline (a write cut short)
// is left out, as are frames after the last complete line.
std::string parseReplay(std::string_view text, Replay& replay);
// Reads a replay file (a regular file within replayMaxFileBytes). Returns "" or a one-line
// message naming the file and what is wrong.
std::string readReplayFile(const std::string& path, Replay& replay);
// Hashes a file's bytes with XXH3; false when it cannot be read.
bool hashFileBytes(const std::string& path, uint64_t& hash);

// A replay file being written.
struct ReplayRecorder {
    std::FILE* file = nullptr; // open while recording
    std::string path;          // where it goes
    bool failed = false;       // a write failed
};

// Creates the file for a recording and writes its header. Anything at the path (a dangling
// link too) is refused unless force is set, and force replaces only a regular file.
// Returns "" or a one-line message naming the file.
std::string openReplayRecorder(ReplayRecorder& recorder, const std::string& path, bool force);
// Writes a match's header: its settings, seed, shape hash and the state after its first picture.
void recordMatchStart(ReplayRecorder& recorder, const MatchSettings& settings, uint32_t starSeed,
                      uint64_t shapeHash, const MatchState& opened);
// Writes one frame of play, and the state hash when the frame number calls for it; the
// line reaches the file at once.
void recordFrame(ReplayRecorder& recorder, const FrameInput& input, const MatchState& after);
// Writes a match's end, after its closing animation.
void recordMatchEnd(ReplayRecorder& recorder, const MatchState& over);
// Closes the file; returns "" or a message when some write failed.
std::string closeReplayRecorder(ReplayRecorder& recorder);
