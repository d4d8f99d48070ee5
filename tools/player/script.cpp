/*
 * Turns a script's text into a list of timed events, or into messages that say what is wrong with
 * its lines. readScript loads the file into memory and hands the text to parseScript, which cuts
 * it into lines, gives them to parseLine and keeps the good events in script order. parseLine eats
 * words off the front of one view: first the anchor, then the action, then its arguments. The
 * small parsers report failure by false or an empty optional and leave the wording to parseLine,
 * where an empty string means success. The only state carried from line to line is the last time
 * and last frame in parseScript.
 */
#include "tools/player/script.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include "platform/printable.h"

namespace {

// Longest part of a line quoted in a message.
constexpr std::size_t shownBytes = 40;

// A part of a script line as a message quotes it: escaped, and cut short when long.
std::string shown(std::string_view text)
{
    // The cut comes before the escaping, so an escape sequence is never split; the result can
    // therefore be longer than shownBytes.
    std::string out = printableBytes(text.substr(0, shownBytes));
    if (text.size() > shownBytes) {
        out += "...";
    }
    return out;
}

// Splits off the first blank-separated word of s (s keeps the rest, leading blanks removed).
std::string_view takeWord(std::string_view& s)
{
    // An empty result means that nothing but blanks was left. Callers rely on this to detect a
    // missing argument, and s is then empty too.
    std::size_t start = s.find_first_not_of(" \t");
    if (start == std::string_view::npos) {
        s = {};
        return {};
    }
    s.remove_prefix(start);
    std::size_t end = s.find_first_of(" \t");
    std::string_view word = s.substr(0, end);
    s.remove_prefix(end == std::string_view::npos ? s.size() : end);
    // Blanks after the word go as well, so rest.empty() is a valid test for "no more words" even
    // when the line ends in blanks.
    std::size_t next = s.find_first_not_of(" \t");
    s.remove_prefix(next == std::string_view::npos ? s.size() : next);
    return word;
}

// Parses a whole unsigned decimal number; false on anything else or overflow.
bool parseUnsigned(std::string_view text, uint64_t limit, uint64_t& value)
{
    if (text.empty()) {
        return false;
    }
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        uint64_t digit = static_cast<uint64_t>(c - '0');
        // Tests before multiplying, so value cannot wrap. With limit 639, "640" stops at its last
        // digit: 64 > (639 - 0) / 10 = 63; "639" passes, as 63 > (639 - 9) / 10 = 63 is false. The
        // limit must be at least 9, or limit - digit could wrap below zero.
        if (value > (limit - digit) / 10) {
            return false;
        }
        value = value * 10 + digit;
    }
    return true;
}

// Parses "@1500ms", "@2.5s" or "@us:N".
bool parseTime(std::string_view word, uint64_t& micros)
{
    if (word.size() < 2 || word[0] != '@') {
        return false;
    }
    word.remove_prefix(1);
    if (word.substr(0, 3) == "us:") {
        return parseUnsigned(word.substr(3), UINT64_MAX, micros);
    }
    // Must be tried before the plain "s" below: "1500ms" also ends in 's', and would leave
    // "1500m", which is no number.
    if (word.size() > 2 && word.substr(word.size() - 2) == "ms") {
        return parseDecimalMicros(word.substr(0, word.size() - 2), 1000, micros);
    }
    if (word.size() > 1 && word.back() == 's') {
        return parseDecimalMicros(word.substr(0, word.size() - 1), 1000000, micros);
    }
    return false;
}

// The key characters of a key name: one character, or 0 and the PC scan code.
std::optional<std::string> keyChars(std::string_view name)
{
    struct Named {
        const char* name;
        int first;  // the character, or 0 for an extended key
        int second; // the scan code of an extended key, else -1
    };
    static const Named named[] = {
        {"esc", 27, -1}, {"enter", 13, -1}, {"backspace", 8, -1}, {"tab", 9, -1},
        {"space", 32, -1}, {"up", 0, 72}, {"down", 0, 80}, {"left", 0, 75},
        {"right", 0, 77}, {"home", 0, 71}, {"end", 0, 79}, {"pgup", 0, 73},
        {"pgdn", 0, 81}, {"ins", 0, 82}, {"del", 0, 83}, {"f1", 0, 59},
        {"f2", 0, 60}, {"f3", 0, 61}, {"f4", 0, 62}, {"f5", 0, 63},
        {"f6", 0, 64}, {"f7", 0, 65}, {"f8", 0, 66}, {"f9", 0, 67}, {"f10", 0, 68},
    };
    for (const Named& n : named) {
        if (name == n.name) {
            // An extended key becomes two characters, so "up" gives the bytes 0 and 72. The
            // string's length counts the zero byte; passing it on as a C string would lose the
            // key.
            std::string chars(1, static_cast<char>(n.first));
            if (n.second >= 0) {
                chars += static_cast<char>(n.second);
            }
            return chars;
        }
    }
    // The named keys are looked up first, in lower case only. Any other single byte stands for
    // itself, and an empty name falls through to nullopt.
    if (name.size() == 1) {
        return std::string(name);
    }
    return std::nullopt;
}

// Parses a button name; an absent name is the left button.
bool parseButton(std::string_view word, int& bit)
{
    if (word.empty() || word == "left") {
        bit = 1;
    } else if (word == "right") {
        bit = 2;
    } else if (word == "middle") {
        bit = 4;
    } else {
        return false;
    }
    return true;
}

// Parses a whole number from 0 to limit inclusive. A sign, a fraction or an empty word fails, and
// value is then left alone; the limit also makes the cast to int lossless.
bool parseCoordinate(std::string_view word, int limit, int& value)
{
    uint64_t v = 0;
    if (!parseUnsigned(word, static_cast<uint64_t>(limit), v)) {
        return false;
    }
    value = static_cast<int>(v);
    return true;
}

// Parses one script line into an event; returns an error text, empty when it is fine,
// and sets `blank` for lines with nothing to do.
std::string parseLine(std::string_view text, int lineNumber, Event& event, bool& blank)
{
    blank = false;
    // Lines are split at '\n' only, so a file with CRLF line ends leaves a '\r' here. Without this
    // it would become part of a typed text or a picture's path.
    if (!text.empty() && text.back() == '\r') {
        text.remove_suffix(1);
    }
    std::string_view rest = text;
    std::size_t first = rest.find_first_not_of(" \t");
    if (first == std::string_view::npos || rest[first] == '#') {
        blank = true;
        return {};
    }
    event = Event{};
    event.line = lineNumber;

    std::string_view word = takeWord(rest);
    if (word == "frame") {
        uint64_t n = 0;
        std::string_view number = takeWord(rest);
        if (!parseUnsigned(number, UINT32_MAX, n)) {
            return "expected a frame number after 'frame', got '" + shown(number) + "'";
        }
        event.anchor = {true, 0, static_cast<uint32_t>(n)};
    } else if (!word.empty() && word[0] == '@') {
        uint64_t micros = 0;
        if (!parseTime(word, micros)) {
            return "malformed time '" + shown(word) + "' (use @1500ms, @2.5s or @us:N)";
        }
        event.anchor = {false, micros, 0};
    } else {
        return "a line must start with a time (@1500ms, @2.5s, @us:N) or 'frame N', got '" +
               shown(word) + "'";
    }

    std::string_view verb = takeWord(rest);
    // Comments may follow an action, except after "type", whose text is taken whole. The
    // word after "key" is always the key's name, so "key #" types "#".
    std::string_view keyName = verb == "key" ? takeWord(rest) : std::string_view{};
    // Cuts rest at the first '#', wherever it stands, then trims the blanks before it. So a png
    // path may hold blanks inside but no '#', and "press # note" leaves nothing, which means the
    // left button.
    auto stripComment = [&rest]() {
        std::size_t hash = rest.find('#');
        if (hash != std::string_view::npos) {
            rest = rest.substr(0, hash);
        }
        std::size_t last = rest.find_last_not_of(" \t");
        rest = last == std::string_view::npos ? std::string_view{} : rest.substr(0, last + 1);
    };
    if (verb != "type") {
        stripComment();
    }
    // Captures rest by reference, so it judges what is left at the time of the call: take all the
    // arguments first, then return its result.
    auto noMore = [&rest](std::string_view what) -> std::string {
        if (!rest.empty()) {
            return "unexpected '" + shown(rest) + "' after " + std::string(what);
        }
        return {};
    };

    if (verb == "key") {
        std::string_view name = keyName;
        std::optional<std::string> chars = keyChars(name);
        if (!chars) {
            return name.empty() ? "'key' needs a key name" : "unknown key name '" + shown(name) + "'";
        }
        event.action = Action::keys;
        event.chars = *chars;
        return noMore("the key name");
    }
    if (verb == "type") {
        if (rest.empty()) {
            return "'type' needs a text";
        }
        event.action = Action::keys;
        // The text keeps its trailing blanks and any '#'; only the blanks between "type" and its
        // first character are gone.
        event.chars = std::string(rest);
        return {};
    }
    if (verb == "mouse" || verb == "click") {
        std::string_view xs = takeWord(rest);
        std::string_view ys = takeWord(rest);
        // A missing number arrives as an empty word, which parseCoordinate refuses, so "click 10"
        // gets the same message as a position out of range.
        if (!parseCoordinate(xs, 639, event.x) || !parseCoordinate(ys, 349, event.y)) {
            std::string message(1, '\'');
            message += verb;
            message += "' needs X 0..639 and Y 0..349";
            return message;
        }
        event.action = verb == "mouse" ? Action::mouse : Action::click;
        return noMore("the position");
    }
    if (verb == "press" || verb == "release") {
        std::string_view name = takeWord(rest);
        if (!parseButton(name, event.button)) {
            return "unknown mouse button '" + shown(name) + "' (left, right or middle)";
        }
        event.action = verb == "press" ? Action::press : Action::release;
        return noMore("the button");
    }
    if (verb == "png") {
        if (rest.empty()) {
            return "'png' needs a file path";
        }
        event.action = Action::png;
        event.path = std::string(rest);
        return {};
    }
    if (verb == "ctrlbreak") {
        // A frame anchor leaves micros at 0, and the player schedules Ctrl+Break by micros alone,
        // so a frame accepted here would break the run at time 0.
        if (event.anchor.atFrame) {
            return "'ctrlbreak' needs a time anchor (@...), not a frame";
        }
        event.action = Action::ctrlBreak;
        return noMore("'ctrlbreak'");
    }
    if (verb.empty()) {
        return "missing action after the time";
    }
    return "unknown action '" + shown(verb) + "'";
}


} // namespace

// Works in integers, so no rounding occurs. "2.5" with scale 1000000 gives 2 * 1000000, then place
// drops to 100000 and 5 * 100000 is added: 2500000. Digits are needed on both sides of a dot, so
// ".5" and "2." fail.
bool parseDecimalMicros(std::string_view text, uint64_t scale, uint64_t& micros)
{
    std::size_t dot = text.find('.');
    std::string_view whole = text.substr(0, dot);
    std::string_view fraction = dot == std::string_view::npos ? std::string_view{} : text.substr(dot + 1);
    if (dot != std::string_view::npos && fraction.empty()) {
        return false;
    }
    uint64_t w = 0;
    if (!parseUnsigned(whole, UINT64_MAX / scale, w)) {
        return false;
    }
    micros = w * scale;
    uint64_t place = scale;
    for (char c : fraction) {
        // place reaches 1 when the digits are down to a microsecond, and one more digit is
        // refused, even a zero: with scale 1000, "1.234" is good and "1.2340" is not. This relies
        // on scale being a power of ten.
        if (c < '0' || c > '9' || place % 10 != 0) {
            return false;
        }
        place /= 10;
        micros += static_cast<uint64_t>(c - '0') * place;
    }
    return true;
}


// Goes on after a bad line, so one pass reports them all. Events from good lines stay in the list
// even when the result is false, so the caller must check it before using them.
bool parseScript(std::string_view text, const std::string& name, std::vector<Event>& events,
                 std::vector<std::string>& errors)
{
    const std::string shownName = printableBytes(name);
    int lineNumber = 0;
    int bad = 0;
    std::optional<uint64_t> lastTime;
    std::optional<uint32_t> lastFrame;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string_view line = text.substr(start, end - start);
        // Steps over the '\n'. A final newline therefore adds no empty last line, and a last line
        // without one is still read.
        start = end + 1;
        ++lineNumber;
        Event event;
        bool blank = false;
        std::string error = parseLine(line, lineNumber, event, blank);
        if (error.empty() && !blank) {
            // Mouse state builds up line by line, so each kind of anchor must keep its order.
            if (event.anchor.atFrame) {
                if (lastFrame && event.anchor.frame < *lastFrame) {
                    error = "frame " + std::to_string(event.anchor.frame) + " comes before the frame of an earlier line";
                }
                // Updated even when the line is out of order, so later lines are compared with it:
                // frames 5, 2, 3 give one message, for the 2. Equal values are allowed, and times
                // and frames are not compared with each other.
                lastFrame = event.anchor.frame;
            } else {
                if (lastTime && event.anchor.micros < *lastTime) {
                    error = "time goes backwards";
                }
                lastTime = event.anchor.micros;
            }
        }
        if (!error.empty()) {
            // bad counts past the maximum while messages stop: 23 bad lines give 20 messages and
            // then "3 more bad lines".
            if (++bad <= scriptMaxReportedErrors) {
                errors.push_back(shownName + ":" + std::to_string(lineNumber) + ": " + error);
            }
        } else if (!blank) {
            events.push_back(std::move(event));
        }
    }
    if (bad > scriptMaxReportedErrors) {
        errors.push_back(shownName + ": " + std::to_string(bad - scriptMaxReportedErrors) + " more bad lines");
    }
    return bad == 0;
}

bool readScript(const std::string& path, std::vector<Event>& events, std::FILE* to, const char* program)
{
    // Opened without waiting, so that a pipe is refused at once rather than read for ever.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    std::string problem;
    std::string text;
    if (fd < 0) {
        problem = std::strerror(errno);
    } else {
        struct stat info {};
        // Asks about the open descriptor, not the path, so the file checked is the very one read
        // below, even if the name is given to another file meanwhile.
        if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            problem = "not a regular file";
        } else if (static_cast<uint64_t>(info.st_size) > scriptMaxBytes) {
            problem = "larger than a script may be (4 MiB)";
        } else {
            // Read to its end, but never past the limit, however the file grows meanwhile.
            text.resize(scriptMaxBytes + 1);
            std::size_t got = 0;
            while (got < text.size()) {
                const ssize_t n = read(fd, text.data() + got, text.size() - got);
                // A signal may interrupt the read before any byte arrives; that is no error, so it
                // is tried again.
                if (n < 0 && errno == EINTR) {
                    continue;
                }
                if (n < 0) {
                    problem = std::strerror(errno);
                }
                if (n <= 0) {
                    break;
                }
                got += static_cast<std::size_t>(n);
            }
            // The buffer has one byte more than the limit, so a file of exactly 4 MiB passes and a
            // larger one shows itself by filling it.
            if (got > scriptMaxBytes) {
                problem = "larger than a script may be (4 MiB)";
            }
            // Drops the unread tail, whose zero bytes would otherwise be parsed as script text.
            text.resize(got);
        }
        close(fd);
    }
    if (!problem.empty()) {
        std::fprintf(to, "%s: cannot read script %s: %s\n", program, printableBytes(path).c_str(), problem.c_str());
        return false;
    }
    std::vector<std::string> errors;
    // The path serves as the script's name, so line messages start with "PATH:LINE:". An empty
    // file is a good script with no events.
    const bool good = parseScript(text, path, events, errors);
    for (const std::string& error : errors) {
        std::fprintf(to, "%s\n", error.c_str());
    }
    return good;
}
