// net_log_replay: plays the matches of a network log (roboduel-headless --net-log) again
// on one machine, without drawing, from the logged settings, seed and keys, and checks
// that the state hash after every frame equals the logged one.
//
//   net_log_replay LOG
//
// Reads Rob.crd beside the program. Prints one line per match; exit status 0 when every
// frame agrees, 3 at the first difference, 5 when the log cannot be read.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "match/step.h"
#include "platform/headless/headless.h"
#include "platform/system.h"
#include "shell/startup.h"

namespace {

// Reads the log line by line as a small state machine: "match" and "player" lines fill in the seed
// and settings, "start" builds the match from them, and "frame" lines step it with the logged
// keys. The settings lines must therefore come before their "start". Everything plays out in the
// global game records, and the first hash that disagrees ends the run. Lines whose first word is
// not "net" are skipped, so the log may be mixed with other output.
constexpr int statusDiffers = 3;
constexpr int statusBadLog = 5;

// Turns one logged word into a poll: "--" is a poll that read no key, otherwise two hex digits
// give the key, so "1b" becomes 27.
bool readPoll(const std::string& word, PollRead& poll)
{
    poll = PollRead{};
    if (word == "--") return true;
    if (word.size() != 2) return false;
    char* end = nullptr;
    unsigned long v = std::strtoul(word.c_str(), &end, 16);
    // The range test matters even for two characters: strtoul accepts a sign, and "-1" wraps to a
    // huge value.
    if (*end != '\0' || v > 255) return false;
    poll.keyRead = true;
    poll.key = static_cast<uint8_t>(v);
    return true;
}

// Returns the exit status so that main can report and leave in one statement.
int bad(int line, const char* what)
{
    std::fprintf(stderr, "net_log_replay: line %d: %s\n", line, what);
    return statusBadLog;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: net_log_replay LOG\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "net_log_replay: cannot read %s\n", argv[1]);
        return statusBadLog;
    }
    headlessReset();
    // Cleared once, not per match: nothing here resets the settings between matches, so they stay
    // until later lines replace them.
    game = GameRecords{};
    game.startDirectory = programDirectory();

    std::string text;
    int lineNumber = 0;
    bool inMatch = false;
    uint32_t match = 0, frames = 0, seed = 0;
    int matches = 0;
    try {
        while (std::getline(in, text)) {
            ++lineNumber;
            std::istringstream line(text);
            std::string net, kind;
            line >> net >> kind;
            if (net != "net") continue;
            if (kind == "match") {
                int speed = 0;
                std::string seedWord, speedWord;
                if (!(line >> match >> seedWord >> seed >> speedWord >> speed) || seedWord != "seed") continue;
                game.settings.gameSpeedSetting = static_cast<int16_t>(speed);
            } else if (kind == "player") {
                int p = 0, byComputer = 0, computerSpeed = 0;
                // The players are numbered from 1, and p indexes the settings below.
                if (!(line >> p >> byComputer >> computerSpeed) || p < 1 || p > 2) return bad(lineNumber, "bad player line");
                std::string name;
                // The name is the rest of the line, so it may contain spaces; a missing one gives
                // an empty name.
                std::getline(line >> std::ws, name);
                game.settings.players[p] = PlayerSettings{name, byComputer != 0, static_cast<int16_t>(computerSpeed)};
            } else if (kind == "start") {
                std::string hashWord;
                line >> hashWord;
                prepareMatch(seed);
                resetMatch(game.match, game.robot1, game.robot2, game.floor, game.stars, game.camera, game.random,
                           game.gameSpeed);
                openMatch(game.match, nullptr);
                // Comparing before any frame tells a difference in the setup from one in the
                // stepping.
                if (std::strtoull(hashWord.c_str(), nullptr, 16) != hashMatchState(game.match)) {
                    std::printf("net_log_replay: match %u differs at its start\n", match);
                    return statusDiffers;
                }
                // Until this is set, "frame" and "end" lines are ignored.
                inMatch = true;
                frames = 0;
            } else if (kind == "frame" && inMatch) {
                uint32_t frame = 0;
                std::string keysWord, k0, k1, hashWord, hash;
                if (!(line >> frame >> keysWord >> k0 >> k1 >> hashWord >> hash)) return bad(lineNumber, "bad frame line");
                FrameInput input{};
                if (!readPoll(k0, input.polls[0]) || !readPoll(k1, input.polls[1])) return bad(lineNumber, "bad key");
                stepFrame(game.match, input, nullptr);
                ++frames;
                // The logged hash describes the state after the step, so stepFrame has to run
                // first; the frame number must agree too.
                if (game.match.frame != frame || std::strtoull(hash.c_str(), nullptr, 16) != hashMatchState(game.match)) {
                    std::printf("net_log_replay: match %u differs at frame %u\n", match, frame);
                    return statusDiffers;
                }
            } else if (kind == "end" && inMatch) {
                std::printf("net_log_replay: match %u: %u frames agree\n", match, frames);
                ++matches;
                inMatch = false;
            }
        }
    } catch (const ProgramExit& exit) {
        std::fprintf(stderr, "net_log_replay: the shape file could not be read\n");
        return exit.status;
    }
    // A log cut off inside a match still succeeds, since any difference would have returned
    // already.
    if (inMatch) std::printf("net_log_replay: match %u: %u frames agree (log ends within it)\n", match, frames);
    if (matches == 0 && !inMatch) {
        std::fprintf(stderr, "net_log_replay: no match in %s\n", argv[1]);
        return statusBadLog;
    }
    return 0;
}
