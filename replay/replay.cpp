// Replay files: the reader (one bounds-checked pass over the text) and the writer.

#include "replay/replay.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cinttypes>
#include <cstring>

#include <xxhash.h>

#include "cli/command_line.h"
#include "frontend/controls.h"
#include "platform/output_file.h"
#include "platform/printable.h"

namespace {

// Longest program version text kept.
constexpr std::size_t maxVersionLength = 64;

// Splits off the first blank-separated word of s.
std::string_view takeWord(std::string_view& s)
{
    // When s has no blank left, end is npos: the word is all of s, and s becomes empty. Just one
    // blank is dropped after a word, so two blanks in a row make the next word empty, which the
    // callers then refuse as malformed.
    const std::size_t end = s.find(' ');
    std::string_view word = s.substr(0, end);
    s.remove_prefix(end == std::string_view::npos ? s.size() : end + 1);
    return word;
}

// Reads digits only, with no sign or blank, into a value of at most limit, limit included; leading
// zeros pass. The limit must be 9 or more, since limit - digit is unsigned and would wrap below
// that. After a false return, value may hold the digits read so far.
bool parseDecimal(std::string_view text, uint64_t limit, uint64_t& value)
{
    if (text.empty() || text.size() > 20) {
        return false;
    }
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        // Tested before multiplying, so the new value can neither pass the limit nor overflow.
        // With limit 100 and value 10, digit 0 gives 100 / 10 = 10 and passes, making 100; digit 1
        // gives 99 / 10 = 9, and 10 > 9 is refused.
        if (value > (limit - digit) / 10) {
            return false;
        }
        value = value * 10 + digit;
    }
    return true;
}

// Takes both cases, although the recorder writes lower case only; -1 marks any other character.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Exactly `digits` hex digits.
bool parseHex(std::string_view text, std::size_t digits, uint64_t& value)
{
    // The width is fixed, so a hash with missing leading zeros is refused, not padded. With at
    // most 16 digits the shifts below lose no bits.
    if (text.size() != digits) {
        return false;
    }
    value = 0;
    for (char c : text) {
        const int d = hexDigit(c);
        if (d < 0) {
            return false;
        }
        // Each digit moves the earlier ones up four bits: "1b" gives 1, then 16 + 11 = 27.
        value = (value << 4) | static_cast<uint64_t>(d);
    }
    return true;
}

// Leaves byte as it was when the text is not two hex digits.
bool parseByte(std::string_view text, uint8_t& byte)
{
    uint64_t v = 0;
    if (!parseHex(text, 2, v)) {
        return false;
    }
    byte = static_cast<uint8_t>(v);
    return true;
}

// One poll: "-", "HH", or "68+HH+HH" for the help key and its screens' keys.
std::string parsePoll(std::string_view text, PollRead& poll)
{
    poll = PollRead{};
    if (text == "-") {
        return {};
    }
    // On a text shorter than two characters substr returns what there is, and parseHex refuses it
    // by its length, so the prefix removed below is always there.
    if (!parseByte(text.substr(0, 2), poll.key)) {
        return "malformed key '" + std::string(text) + "' (two hex digits or '-')";
    }
    poll.keyRead = true;
    text.remove_prefix(2);
    if (poll.key != keyHelp) {
        return text.empty() ? std::string{} : "unexpected '" + std::string(text) + "' after a key";
    }
    // The length is tested first, which makes the fixed positions valid: "68+1b+20" leaves
    // "+1b+20" here, with a plus at 0 and 3 and the two keys at 1 and 4.
    if (text.size() != 6 || text[0] != '+' || text[3] != '+' || !parseByte(text.substr(1, 2), poll.helpKeys[0]) ||
        !parseByte(text.substr(4, 2), poll.helpKeys[1])) {
        return "the help key needs the keys of its two screens (68+HH+HH)";
    }
    return {};
}

// "f POLL [POLL]": the second poll is there unless the first read Escape.
std::string parseFrame(std::string_view rest, FrameInput& input)
{
    input = FrameInput{};
    std::string_view first = takeWord(rest);
    std::string error = parsePoll(first, input.polls[0]);
    if (!error.empty()) {
        return error;
    }
    // recordFrame makes the same test to decide whether it writes a second poll; the two must stay
    // alike, or recordings would no longer read back.
    const bool escape = input.polls[0].keyRead && input.polls[0].key == keyEscape;
    if (escape) {
        return rest.empty() ? std::string{} : "no second poll follows Escape in the first";
    }
    if (rest.empty()) {
        return "a frame needs what both polls read";
    }
    std::string_view second = takeWord(rest);
    error = parsePoll(second, input.polls[1]);
    if (error.empty() && !rest.empty()) {
        error = "unexpected '" + std::string(rest) + "' after the second poll";
    }
    return error;
}

// "F HASH" of an h or end line, F being the frames of play read so far.
std::string parseFrameHash(std::string_view rest, uint32_t framesSoFar, uint64_t& hash)
{
    uint64_t frame = 0;
    if (!parseDecimal(takeWord(rest), UINT32_MAX, frame)) {
        return "malformed frame number";
    }
    // The number adds no information but proves that the file is whole: a frame line lost or
    // doubled in the middle shows up here, at the next h or end line.
    if (frame != framesSoFar) {
        return "frame number " + std::to_string(frame) + " where " + std::to_string(framesSoFar) +
               " frames were recorded";
    }
    // takeWord runs before rest is tested, so rest is by then whatever follows the hash, and must
    // be empty.
    if (!parseHex(takeWord(rest), 16, hash) || !rest.empty()) {
        return "malformed state hash (16 hex digits)";
    }
    return {};
}

// "N human|computer SPEED NAME" of a player line; NAME is the rest, possibly empty.
std::string parsePlayer(std::string_view rest, int expected, PlayerSettings& player)
{
    uint64_t number = 0;
    // A limit of 9 is the smallest parseDecimal can work with; the comparison with expected then
    // keeps the players in the order 1, 2.
    if (!parseDecimal(takeWord(rest), 9, number) || number != static_cast<uint64_t>(expected)) {
        return "player " + std::to_string(expected) + " expected";
    }
    const std::string_view who = takeWord(rest);
    if (who != "human" && who != "computer") {
        return "a player is 'human' or 'computer'";
    }
    uint64_t speed = 0;
    // parseDecimal checks the upper bound only, so 0 has to be refused separately.
    if (!parseDecimal(takeWord(rest), maxComputerSpeedSetting, speed) || speed < 1) {
        return "computer speed out of range 1..100";
    }
    // What is left of the line is the name, blanks included, which is why it comes last. It is
    // held to the capacity of the robot's fixed-size name.
    if (rest.size() > robotNameCapacity) {
        return "robot name longer than 255 characters";
    }
    for (char c : rest) {
        // Bytes above 127 fail whether char is signed or not: they are either negative, so below
        // the blank, or greater than '~'.
        if (c < ' ' || c > '~') {
            return "robot name with a character that is not printable ASCII";
        }
    }
    // The settings are written only once every field has passed, so an error leaves player
    // unchanged.
    player.byComputer = who == "computer";
    player.computerSpeedSetting = static_cast<int16_t>(speed);
    player.robotName = std::string(rest);
    return {};
}

// The lines of a match's header, in order.
enum class Expect { format, program, match, shape, seed, speed, player1, player2, start, frames };

} // namespace

// A state machine with one step per line: expect says which line may come next. The header lines
// come in a fixed order, then frames repeat until an end line leads back to the next match.
// Returns an empty string on success; the first error stops the reading, and replay then holds
// only what was read before it.
std::string parseReplay(std::string_view text, Replay& replay)
{
    replay = Replay{};
    Expect expect = Expect::format;
    // Points to the match being read. It is set anew at each match line, the one place where
    // matches grows, so it never refers to an element that has moved. Every state from shape to
    // frames comes after such a line, so it is not null there.
    ReplayMatch* match = nullptr;
    std::size_t lineNumber = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t newline = text.find('\n', pos);
        if (newline == std::string_view::npos) {
            break; // a last line cut short is not part of the recording
        }
        std::string_view line = text.substr(pos, newline - pos);
        // Moved on before the line is looked at, so that skipping a comment with continue cannot
        // read the same line again.
        pos = newline + 1;
        ++lineNumber;
        // What is quoted from the file may hold any byte: the message shows them escaped.
        auto fail = [&](const std::string& what) {
            return "line " + std::to_string(lineNumber) + ": " + printableBytes(what);
        };
        // Measured before the carriage return is dropped, so that character counts towards the
        // limit.
        if (line.size() > replayMaxLineLength) {
            return fail("line too long");
        }
        // Lets a file with CRLF line ends read like one with plain newlines.
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        // Comments (a person's notes on why a replay is kept) are skipped, after the first line.
        if (expect != Expect::format && !line.empty() && line[0] == '#') {
            // The line has already been counted, so the numbers in messages match the file. An
            // empty line is not skipped and fails as an unexpected line.
            continue;
        }
        std::string_view rest = line;
        const std::string_view word = takeWord(rest);
        std::string error;
        uint64_t number = 0;
        switch (expect) {
        case Expect::format:
            if (word != replayFormatName) {
                return fail("not a replay file (unknown format)");
            }
            // The whole rest is parsed, not just a word, so anything after the version is refused
            // too.
            if (!parseDecimal(rest, 1000000, number) || number != replayFormatVersion) {
                return fail("unknown format version '" + std::string(rest) + "'");
            }
            expect = Expect::program;
            break;
        case Expect::program:
            if (word != "program" || rest.empty() || rest.size() > maxVersionLength) {
                return fail("'program VERSION' expected");
            }
            replay.programVersion = std::string(rest);
            expect = Expect::match;
            break;
        case Expect::match:
            if (word != "match" || !rest.empty()) {
                return fail("'match' expected");
            }
            // Added before its header is known to be complete; the end of this function takes it
            // away again if the text stops too early.
            match = &replay.matches.emplace_back();
            expect = Expect::shape;
            break;
        case Expect::shape:
            if (word != "shape" || !parseHex(rest, 16, match->shapeHash)) {
                return fail("'shape HASH' expected");
            }
            expect = Expect::seed;
            break;
        case Expect::seed:
            if (word != "seed" || !parseDecimal(rest, UINT32_MAX, number)) {
                return fail("'seed N' expected (0..4294967295)");
            }
            match->starSeed = static_cast<uint32_t>(number);
            expect = Expect::speed;
            break;
        case Expect::speed:
            if (word != "speed" || !parseDecimal(rest, maxGameSpeedSetting, number) || number < 1) {
                return fail("'speed N' expected, game speed 1..90");
            }
            match->settings.gameSpeedSetting = static_cast<int16_t>(number);
            expect = Expect::player1;
            break;
        case Expect::player1:
        case Expect::player2: {
            const int p = expect == Expect::player1 ? 1 : 2;
            if (word != "player") {
                return fail("'player " + std::to_string(p) + " ...' expected");
            }
            error = parsePlayer(rest, p, match->settings.players[p]);
            if (!error.empty()) {
                return fail(error);
            }
            expect = p == 1 ? Expect::player2 : Expect::start;
            break;
        }
        case Expect::start:
            if (word != "start" || !parseHex(rest, 16, match->startHash)) {
                return fail("'start HASH' expected");
            }
            expect = Expect::frames;
            break;
        case Expect::frames: {
            // The frames before this line: 0 at the first f line, 3 at an h line that follows
            // three f lines.
            const uint32_t framesSoFar = static_cast<uint32_t>(match->frames.size());
            if (word == "f") {
                // Keeps the 32-bit count from wrapping to 0 after the next frame.
                if (framesSoFar == UINT32_MAX) {
                    return fail("too many frames");
                }
                FrameInput input;
                error = parseFrame(rest, input);
                if (error.empty()) {
                    match->frames.push_back(input);
                }
            } else if (word == "h") {
                ReplayCheck check{framesSoFar, 0};
                error = parseFrameHash(rest, framesSoFar, check.hash);
                // Frame numbers must equal the running count, which never falls, so refusing an
                // equal one keeps checks in strictly rising frame order.
                if (error.empty() && !match->checks.empty() && match->checks.back().frame == framesSoFar) {
                    error = "a second hash for frame " + std::to_string(framesSoFar);
                }
                if (error.empty()) {
                    match->checks.push_back(check);
                }
            } else if (word == "end") {
                error = parseFrameHash(rest, framesSoFar, match->endHash);
                // Stays unset for a recording that stops without an end line, which tells a
                // cut-off match from a completed one.
                match->finished = error.empty();
                expect = Expect::match;
            } else {
                error = "unknown line '" + std::string(word) + "'";
            }
            if (!error.empty()) {
                return fail(error);
            }
            break;
        }
        }
    }
    // Empty text ends up here as well. A file with both opening lines but no match is accepted and
    // gives an empty list.
    if (expect == Expect::format || expect == Expect::program) {
        return "truncated header";
    }
    // A match whose header was cut short has nothing to play.
    if (match && expect != Expect::frames && expect != Expect::match) {
        // A match cut short among its frames is kept with the frames it has; one that stopped
        // between shape and start goes.
        replay.matches.pop_back();
    }
    return {};
}

std::string readReplayFile(const std::string& path, Replay& replay)
{
    const std::string shown = printableBytes(path);
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a pipe; the check for a
    // regular file then refuses it.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return shown + ": " + std::strerror(errno);
    }
    struct stat info {};
    std::string error;
    std::string text;
    // Asks about the open descriptor, not the path, so the file checked is the file read. The size
    // is bounded before any memory is taken for it.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        error = shown + ": not a regular file";
    } else if (static_cast<uint64_t>(info.st_size) > replayMaxFileBytes) {
        error = shown + ": larger than a replay may be (64 MiB)";
    } else {
        text.resize(static_cast<std::size_t>(info.st_size));
        std::size_t got = 0;
        while (got < text.size()) {
            const ssize_t n = read(fd, text.data() + got, text.size() - got);
            // A signal interrupted the call before any byte came; the same read is simply
            // repeated.
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                break;
            }
            got += static_cast<std::size_t>(n);
        }
        // A file that shrank after fstat gives fewer bytes than planned; without this the text
        // would end in zero bytes.
        text.resize(got);
    }
    close(fd);
    if (!error.empty()) {
        return error;
    }
    error = parseReplay(text, replay);
    if (!error.empty()) {
        return shown + ": " + error;
    }
    return {};
}

// Feeds the file to XXH3 in pieces of 8192 bytes, so memory use does not grow with the file. hash
// is written only when true is returned.
bool hashFileBytes(const std::string& path, uint64_t& hash)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        return false;
    }
    XXH3_state_t* state = XXH3_createState();
    bool ok = state && XXH3_64bits_reset(state) == XXH_OK;
    char buffer[8192];
    std::size_t n = 0;
    while (ok && (n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
        ok = XXH3_64bits_update(state, buffer, n) == XXH_OK;
    }
    // fread returns 0 both at the end of the file and on an error; only ferror tells them apart.
    ok = ok && !std::ferror(f);
    if (ok) {
        hash = XXH3_64bits_digest(state);
    }
    XXH3_freeState(state);
    std::fclose(f);
    return ok;
}

namespace {

// Declared separately because GCC does not accept the attribute in this position on a definition.
// It has the compiler check the arguments against the format.
void writeLine(ReplayRecorder& recorder, const char* format, ...) __attribute__((format(printf, 2, 3)));

void writeLine(ReplayRecorder& recorder, const char* format, ...)
{
    // Without an open file nothing is written, so the record functions may be called whether or
    // not a recording is being made.
    if (!recorder.file) {
        return;
    }
    va_list args;
    va_start(args, format);
    if (std::vfprintf(recorder.file, format, args) < 0) {
        recorder.failed = true;
    }
    va_end(args);
    // Flushed at each call, so a run that dies leaves the lines written so far in the file. A
    // failure is only noted in failed, which stays set until closeReplayRecorder reports it.
    if (std::fflush(recorder.file) != 0) {
        recorder.failed = true;
    }
}

// A poll as the file spells it, into text (at least 9 bytes).
void pollText(const PollRead& poll, char* text)
{
    if (!poll.keyRead) {
        std::strcpy(text, "-");
    } else if (poll.key == keyHelp) {
        // The longest form, two digits three times and two plus signs, is 8 characters; the ninth
        // byte is the terminator.
        std::snprintf(text, 9, "%02x+%02x+%02x", poll.key, poll.helpKeys[0], poll.helpKeys[1]);
    } else {
        std::snprintf(text, 9, "%02x", poll.key);
    }
}

} // namespace

std::string openReplayRecorder(ReplayRecorder& recorder, const std::string& path, bool force)
{
    recorder = ReplayRecorder{};
    // The recording is written as play goes, straight into its file, so that a run cut
    // short still replays. What may stand at the path is checked as for every output;
    // opening then neither follows a link nor waits on a pipe, and only a regular file is
    // emptied, whatever took the path meanwhile.
    const std::string problem = outputPathProblem(path, forcedOutputRule(force));
    if (!problem.empty()) {
        return printableBytes(path) + ": " + problem;
    }
    // O_TRUNC is left out on purpose, since the file may be emptied only after fstat has shown
    // what was opened. Without force, O_EXCL makes an existing file an error even if it appeared
    // after the check above.
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | (force ? 0 : O_EXCL);
    const int fd = open(path.c_str(), flags, 0666);
    if (fd < 0) {
        if (errno == EEXIST) {
            return printableBytes(path) + ": already exists (--force replaces it)";
        }
        // ELOOP is how O_NOFOLLOW reports a symbolic link, ENXIO how a non-blocking open for
        // writing reports a pipe without a reader.
        if (errno == ELOOP || errno == ENXIO) {
            return printableBytes(path) + ": is not a regular file (--force replaces only regular files)";
        }
        return printableBytes(path) + ": " + std::strerror(errno);
    }
    struct stat info {};
    // A pipe that has a reader, or a device, opens without an error and is caught here.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return printableBytes(path) + ": is not a regular file (--force replaces only regular files)";
    }
    if (ftruncate(fd, 0) != 0) {
        // Saved because close may change errno.
        const int error = errno;
        close(fd);
        return printableBytes(path) + ": " + std::strerror(error);
    }
    // From here the stream owns the descriptor, and fclose closes both; if fdopen fails, it still
    // has to be closed here.
    recorder.file = fdopen(fd, "w");
    if (!recorder.file) {
        close(fd);
        return printableBytes(path) + ": " + std::strerror(errno);
    }
    recorder.path = path;
    // The precision is needed because a string_view need not end in a zero byte. These are the two
    // lines parseReplay wants before the first match.
    writeLine(recorder, "%.*s %d\nprogram %s\n", static_cast<int>(replayFormatName.size()), replayFormatName.data(),
              replayFormatVersion, programVersion());
    return {};
}

void recordMatchStart(ReplayRecorder& recorder, const MatchSettings& settings, uint32_t starSeed,
                      uint64_t shapeHash, const MatchState& opened)
{
    const PlayerSettings& p1 = settings.players[1];
    const PlayerSettings& p2 = settings.players[2];
    // Writes the lines in the order parseReplay expects them. The names come from the opened
    // match, not from the settings, and stand last because they may hold blanks or be empty. The
    // speed is written for a human player too, as parsePlayer requires it.
    writeLine(recorder,
              "match\nshape %016" PRIx64 "\nseed %" PRIu32 "\nspeed %d\nplayer 1 %s %d %s\nplayer 2 %s %d %s\nstart %016" PRIx64
              "\n",
              shapeHash, starSeed, settings.gameSpeedSetting, p1.byComputer ? "computer" : "human",
              p1.computerSpeedSetting, opened.robot1.name.view().data(), p2.byComputer ? "computer" : "human",
              p2.computerSpeedSetting, opened.robot2.name.view().data(), hashMatchState(opened));
}

void recordFrame(ReplayRecorder& recorder, const FrameInput& input, const MatchState& after)
{
    char first[9], second[9];
    pollText(input.polls[0], first);
    const bool escape = input.polls[0].keyRead && input.polls[0].key == keyEscape;
    if (escape) {
        writeLine(recorder, "f %s\n", first);
    } else {
        pollText(input.polls[1], second);
        writeLine(recorder, "f %s %s\n", first, second);
    }
    // parseFrameHash compares this number with the f lines read, so after must be the state once
    // this input was played, with its frame counting the recordFrame calls of this match.
    if (after.frame % replayHashInterval == 0) {
        writeLine(recorder, "h %" PRIu32 " %016" PRIx64 "\n", after.frame, hashMatchState(after));
    }
}

void recordMatchEnd(ReplayRecorder& recorder, const MatchState& over)
{
    writeLine(recorder, "end %" PRIu32 " %016" PRIx64 "\n", over.frame, hashMatchState(over));
}

std::string closeReplayRecorder(ReplayRecorder& recorder)
{
    if (!recorder.file) {
        return {};
    }
    // Closing can still fail to write, so its result counts towards failed like any other write.
    if (std::fclose(recorder.file) != 0) {
        recorder.failed = true;
    }
    // Makes a second call return at the top with no error, instead of closing the stream twice.
    recorder.file = nullptr;
    return recorder.failed ? printableBytes(recorder.path) + ": the recording could not be written whole" : std::string{};
}
