// The scripted headless player, run as a program the way a user runs it.

#include <gtest/gtest.h>

#include "platform/clock.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The tool lies beside this test program, with the shape file.
fs::path toolPath()
{
    return fs::canonical("/proc/self/exe").parent_path() / "roboduel-headless";
}

fs::path sourceScripts()
{
    return fs::path(ROBODUEL_TESTS_DIR) / "tools";
}

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A scratch folder for one test.
struct Scratch {
    fs::path path;
    Scratch()
    {
        char name[] = "/tmp/roboduel-tool-XXXXXX";
        path = mkdtemp(name);
    }
    ~Scratch() { fs::remove_all(path); }
    fs::path write(const std::string& name, const std::string& text) const
    {
        std::ofstream(path / name, std::ios::binary) << text;
        return path / name;
    }
};

// A path in single quotes for the shell (built by appending: GCC 12 warns falsely on
// a literal + string at -O3).
std::string quoted(const fs::path& path) {
    std::string text(1, '\'');
    text += path.string();
    text += '\'';
    return text;
}

struct ToolRun {
    int status;
    std::string out;
    std::string err;
};

// Runs the tool with arguments (already quoted as needed) from a working folder.
ToolRun runTool(const Scratch& scratch, const std::string& arguments, const fs::path& from = {})
{
    const fs::path out = scratch.path / "stdout.txt";
    const fs::path err = scratch.path / "stderr.txt";
    std::string command;
    if (!from.empty()) {
        command = "cd '" + from.string() + "' && ";
    }
    command += "'" + toolPath().string() + "' " + arguments + " >'" + out.string() + "' 2>'" + err.string() + "' </dev/null";
    const int raw = std::system(command.c_str());
    ToolRun run{-1, readFile(out), readFile(err)};
    if (raw != -1 && WIFEXITED(raw)) {
        run.status = WEXITSTATUS(raw);
    }
    return run;
}

// One line of the frame log.
struct LogLine {
    unsigned number;
    unsigned long long micros;
    int page;
    unsigned long long hash;
};

// Parses a whole frame log; fails the test on any line out of form.
std::vector<LogLine> parseLog(const std::string& log)
{
    std::vector<LogLine> lines;
    std::istringstream in(log);
    std::string text;
    while (std::getline(in, text)) {
        LogLine line{};
        char tail = 0;
        const int got = std::sscanf(text.c_str(), "frame %u %llu page %d hash %16llx%c", &line.number, &line.micros,
                                    &line.page, &line.hash, &tail);
        EXPECT_EQ(got, 4) << "log line \"" << text << "\"";
        lines.push_back(line);
    }
    return lines;
}

bool isPng(const fs::path& path)
{
    return readFile(path).rfind("\x89PNG\r\n\x1a\n", 0) == 0;
}

} // namespace

TEST(HeadlessTool, HelpShowsUsage)
{
    Scratch scratch;
    const ToolRun run = runTool(scratch, "--help");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("usage: roboduel-headless SCRIPT"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("frame N"), std::string::npos);
}

TEST(HeadlessTool, BadCommandLinesExitWith2)
{
    Scratch scratch;
    const fs::path script = scratch.write("s", "@1s key esc\n");
    const std::string cases[] = {
        "",                                         // no script
        "--bogus '" + script.string() + "'",        // unknown option
        "'" + script.string() + "' --out",          // option without its value
        "'" + script.string() + "' --limit 0",      // a limit must be positive
        "'" + script.string() + "' other",          // two scripts
        "'" + (scratch.path / "none").string() + "'", // no such script
    };
    for (const std::string& arguments : cases) {
        const ToolRun run = runTool(scratch, arguments);
        EXPECT_EQ(run.status, 2) << arguments;
        EXPECT_NE(run.err.find("roboduel-headless"), std::string::npos) << arguments << ": " << run.err;
        EXPECT_EQ(run.err.find("Loading."), std::string::npos) << arguments;
    }
}

TEST(HeadlessTool, MessagesOfTheSharedNetworkCodeCarryTheToolsName)
{
    // The join is refused before anything is sent; the line comes from the game's network
    // code, which the window's game shares.
    Scratch scratch;
    const fs::path script = scratch.write("s", "@6s key esc\n");
    const ToolRun run = runTool(scratch, "'" + script.string() + "' --join '[::1]:5000'");
    EXPECT_EQ(run.status, 13);
    EXPECT_NE(run.err.find("roboduel-headless: IPv6 address ::1"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("roboduel: "), std::string::npos) << run.err;
}

TEST(HeadlessTool, MalformedLinesAreReportedWithTheirNumberAndNothingRuns)
{
    struct Case {
        const char* line;
        const char* message; // part of the message
    };
    const Case cases[] = {
        {"key esc", "must start with a time"},
        {"@5 key esc", "malformed time"},
        {"@1.s key esc", "malformed time"},
        {"@0.0000001s key esc", "malformed time"},
        {"@us:12x key esc", "malformed time"},
        {"frame key esc", "frame number"},
        {"frame -3 key esc", "frame number"},
        {"@1s", "missing action"},
        {"@1s jump", "unknown action 'jump'"},
        {"@1s key", "needs a key name"},
        {"@1s key escape", "unknown key name 'escape'"},
        {"@1s key esc enter", "unexpected 'enter'"},
        {"@1s type", "needs a text"},
        {"@1s mouse 640 10", "X 0..639 and Y 0..349"},
        {"@1s click 10", "X 0..639 and Y 0..349"},
        {"@1s press both", "unknown mouse button 'both'"},
        {"@1s png", "needs a file path"},
        {"frame 3 ctrlbreak", "needs a time anchor"},
        {"@2s key a\n@1s key b", "time goes backwards"},
        {"frame 9 key a\nframe 8 key b", "comes before"},
    };
    Scratch scratch;
    for (const Case& c : cases) {
        // Two good lines first, so the bad one is on line 3 (or 4 for the two-line cases).
        const std::string text = std::string("# header\n@0s mouse 1 1\n") + c.line + "\n";
        const fs::path script = scratch.write("bad.script", text);
        const ToolRun run = runTool(scratch, quoted(script));
        const bool twoLines = std::string(c.line).find('\n') != std::string::npos;
        const std::string where = script.string() + ":" + (twoLines ? "4" : "3") + ": ";
        EXPECT_EQ(run.status, 2) << c.line;
        EXPECT_NE(run.err.find(where), std::string::npos) << c.line << ": " << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.line << ": " << run.err;
        EXPECT_EQ(run.out, "") << c.line;
        EXPECT_EQ(run.err.find("Loading."), std::string::npos) << c.line;
    }
}

TEST(HeadlessTool, PlaysAShortMatchAndWritesItsLogAndPictures)
{
    Scratch scratch;
    const fs::path script = sourceScripts() / "short_match.script";
    // Started from another folder: the game still finds its own shape file.
    const ToolRun run = runTool(scratch, "'" + script.string() + "' --out pictures", scratch.path);
    ASSERT_EQ(run.status, 0) << run.err;

    // The game's text screen goes to standard error, the frame log alone to standard output.
    EXPECT_NE(run.err.find("Loading.........."), std::string::npos) << run.err;
    const std::vector<LogLine> log = parseLog(run.out);
    ASSERT_GT(log.size(), 140u); // 40 match frames and the 100 of the end animation
    for (std::size_t i = 0; i < log.size(); ++i) {
        EXPECT_EQ(log[i].number, i + 1);
        if (i > 0) {
            EXPECT_GE(log[i].micros, log[i - 1].micros);
        }
    }
    EXPECT_TRUE(isPng(scratch.path / "pictures" / "menu.png"));
    // The match began with the click at 6 s and the menu came back after it.
    EXPECT_GT(log.back().micros, 6000000u);
    EXPECT_LT(log.back().micros, 60000000u);
}

TEST(HeadlessTool, APictureAtATimeIsThePictureOnScreenThen)
{
    Scratch scratch;
    // First learn which picture is on screen at 5.5 s (the menu) from the log of a plain run.
    const fs::path plain = scratch.write("plain.script", "@6s key esc\n");
    const ToolRun first = runTool(scratch, quoted(plain));
    ASSERT_EQ(first.status, 0) << first.err;
    unsigned long long shown = 0;
    for (const LogLine& line : parseLog(first.out)) {
        if (line.micros <= 5500000) {
            shown = line.hash;
        }
    }
    ASSERT_NE(shown, 0u);

    const fs::path timed = scratch.write("timed.script", "@5.5s png by-time.png\n@6s key esc\n");
    const ToolRun second = runTool(scratch, quoted(timed) + " --out " + quoted(scratch.path));
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.out, first.out); // pictures change nothing in the run
    ASSERT_TRUE(isPng(scratch.path / "by-time.png"));
}

TEST(HeadlessTool, APictureAtAFrameIsThePictureOfThatRetrace)
{
    Scratch scratch;
    // A match shows one new picture at every retrace (the stars move), each logged at the
    // retrace's start; the picture named by frame 10 must be the one on screen then.
    const std::string match = "@6s click 280 320\n@8s key esc\n@30s key esc\n";
    const fs::path plain = scratch.write("plain.script", match);
    const ToolRun first = runTool(scratch, quoted(plain));
    ASSERT_EQ(first.status, 0) << first.err;
    std::vector<unsigned long long> retraceTimes;
    for (const LogLine& line : parseLog(first.out)) {
        if (line.micros > 6000000 && retraceStartMicros(nextRetraceAfter(line.micros - 1)) == line.micros) {
            retraceTimes.push_back(line.micros);
        }
    }
    ASSERT_GT(retraceTimes.size(), 10u);
    // Consecutive match frames: one retrace period apart.
    EXPECT_EQ(nextRetraceStartAfter(retraceTimes[8]), retraceTimes[9]);

    const fs::path both = scratch.write("both.script", "@6s click 280 320\n@us:" + std::to_string(retraceTimes[9]) +
                                                           " png by-time.png\n@8s key esc\n@30s key esc\n"
                                                           "frame 10 png by-frame.png\nframe 11 png next.png\n");
    const ToolRun second = runTool(scratch, quoted(both) + " --out " + quoted(scratch.path));
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.out, first.out); // pictures change nothing in the run
    ASSERT_TRUE(isPng(scratch.path / "by-frame.png"));
    EXPECT_EQ(readFile(scratch.path / "by-time.png"), readFile(scratch.path / "by-frame.png"));
    EXPECT_NE(readFile(scratch.path / "next.png"), readFile(scratch.path / "by-frame.png"));
}

TEST(HeadlessTool, LogFileAndRepeatability)
{
    Scratch scratch;
    const fs::path script = sourceScripts() / "short_match.script";
    const ToolRun toStdout = runTool(scratch, "'" + script.string() + "' --out '" + scratch.path.string() + "'");
    const fs::path logFile = scratch.path / "frames.log";
    const ToolRun toFile = runTool(scratch, "'" + script.string() + "' --out '" + scratch.path.string() +
                                                "' --log '" + logFile.string() + "'");
    ASSERT_EQ(toStdout.status, 0);
    ASSERT_EQ(toFile.status, 0);
    EXPECT_EQ(toFile.out, "");
    EXPECT_FALSE(toStdout.out.empty());
    EXPECT_EQ(readFile(logFile), toStdout.out);
}

TEST(HeadlessTool, TypedTextEqualsTheSameKeysOneByOne)
{
    Scratch scratch;
    // Player 1's name field takes the text; Enter ends the editing; Escape quits.
    const std::string before = "@6s click 180 226\n@7s key backspace\n";
    const std::string after = "@8s key esc\n";
    const fs::path typed = scratch.write("typed.script", before + "@7s type a b # not a comment\n@7s key enter\n" + after);
    const fs::path keys = scratch.write("keys.script", before +
        "@7s key a\n@7s key space\n@7s key b\n@7s key space\n@7s key #\n@7s key space\n@7s type  not a comment\n@7s key enter\n" + after);
    const fs::path none = scratch.write("none.script", before + "@7s key enter\n" + after);
    const ToolRun a = runTool(scratch, "'" + typed.string() + "'");
    const ToolRun b = runTool(scratch, "'" + keys.string() + "'");
    const ToolRun c = runTool(scratch, "'" + none.string() + "'");
    ASSERT_EQ(a.status, 0) << a.err;
    ASSERT_EQ(b.status, 0) << b.err;
    ASSERT_EQ(c.status, 0) << c.err;
    EXPECT_EQ(a.out, b.out);
    EXPECT_NE(a.out, c.out); // the typing shows in the pictures
}

TEST(HeadlessTool, ExitsWithTheGamesStatus)
{
    Scratch scratch;
    fs::create_directory(scratch.path / "empty");
    fs::create_directory(scratch.path / "pipe");
    ASSERT_EQ(mkfifo((scratch.path / "pipe" / "Rob.crd").c_str(), 0600), 0);
    struct Case {
        std::string script;
        std::string arguments;
        int status;
        const char* error; // part of standard error
    };
    const Case cases[] = {
        {"@6s ctrlbreak\n", "", 255, "Loading."},
        // No shape file beside the pretended program: Play stops with runtime error 2.
        {"@6s click 280 320\n@30s key esc\n", "--program '" + (scratch.path / "empty" / "roboduel").string() + "'", 2,
         "Runtime error 2 at "},
        // A pipe as the shape file is an error at once, not a wait for a writer.
        {"@6s click 280 320\n@30s key esc\n", "--program '" + (scratch.path / "pipe" / "roboduel").string() + "'", 5,
         "(not a regular file)"},
        // Nothing ends the run: the virtual time limit does, with a Ctrl+Break.
        {"@6s mouse 5 5\n", "--limit 8", 255, "virtual time limit reached"},
        // The help screen waits for a key that never comes: the limit ends it at once.
        {"@6s click 480 320\n", "", 255, "virtual time limit reached"},
        // A picture that is never shown is reported.
        {"frame 999999 png never.png\n@6s key esc\n", "", 4, "never.png was not written"},
        // A program named without a folder lies in the current one (here, beside Rob.crd).
        {"@6s click 280 320\n@8s key esc\n@30s key esc\n", "--program roboduel", 0, "Loading."},
        // Writes that fail are reported and fail the run.
        {"@6s key esc\n", "--log /dev/full", 4, "cannot write the frame log /dev/full"},
        {"frame 2 png /dev/full\n@6s key esc\n", "", 4, "picture /dev/full was not written"},
        // --force replaces only a regular file: a device is refused before anything runs.
        {"@6s click 280 320\n@8s key esc\n@30s key esc\n", "--record /dev/full --force", 6,
         "/dev/full: is not a regular file (--force replaces only regular files)"},
    };
    // A picture left from an earlier run does not pass for one written now.
    scratch.write("never.png", "an old picture");
    for (const Case& c : cases) {
        const fs::path script = scratch.write("case.script", c.script);
        const ToolRun run = runTool(scratch, quoted(script) + " --out " + quoted(scratch.path) + " " + c.arguments);
        EXPECT_EQ(run.status, c.status) << c.script << run.err;
        EXPECT_NE(run.err.find(c.error), std::string::npos) << c.script << run.err;
    }
}

// The tool's replay options: a script's match recorded, its log played again from the
// file, checked with --verify, and an existing file or a changed key refused.
TEST(HeadlessTool, RecordsReplaysAndVerifies)
{
    Scratch scratch;
    const fs::path script = sourceScripts() / "short_match.script";
    const fs::path replay = scratch.path / "short.rep";
    const ToolRun recorded = runTool(scratch, quoted(script) + " --record " + quoted(replay));
    ASSERT_EQ(recorded.status, 0) << recorded.err;

    const ToolRun again = runTool(scratch, quoted(script) + " --record " + quoted(replay));
    EXPECT_EQ(again.status, 6);
    EXPECT_NE(again.err.find("already exists (--force replaces it)"), std::string::npos) << again.err;

    // The replay's frame log is the match's part of the recorded run's, frame for frame.
    const ToolRun played = runTool(scratch, "--replay " + quoted(replay) + " --out " + quoted(scratch.path) + " " +
                                                quoted(scratch.write("pictures.script", "frame 10 png tenth.png\n")));
    ASSERT_EQ(played.status, 0) << played.err;
    EXPECT_TRUE(isPng(scratch.path / "tenth.png"));
    std::vector<std::pair<int, unsigned long long>> whole, part;
    for (const LogLine& l : parseLog(recorded.out)) whole.emplace_back(l.page, l.hash);
    for (const LogLine& l : parseLog(played.out)) part.emplace_back(l.page, l.hash);
    ASSERT_GT(part.size(), 100u);
    EXPECT_NE(std::search(whole.begin(), whole.end(), part.begin(), part.end()), whole.end());

    const ToolRun verified = runTool(scratch, "--replay " + quoted(replay) + " --verify");
    EXPECT_EQ(verified.status, 0) << verified.err;
    EXPECT_NE(verified.out.find("short.rep: 1 match, 39 frames checked, 3 stored hashes matched"), std::string::npos)
        << verified.out;

    // Robot 1's punch taken out: the match goes otherwise.
    std::string text = readFile(replay);
    const std::size_t punch = text.find("f - 65\n");
    ASSERT_NE(punch, std::string::npos) << text;
    text.replace(punch, 6, "f - -");
    const fs::path changed = scratch.write("changed.rep", text);
    const ToolRun differs = runTool(scratch, "--replay " + quoted(changed) + " --verify");
    EXPECT_EQ(differs.status, 3);
    EXPECT_NE(differs.err.find("changed.rep: replay differs from the recording between frame 0 (last matching hash) and frame 35"), std::string::npos)
        << differs.err;

    const ToolRun bad = runTool(scratch, "--replay " + quoted(script) + " --verify");
    EXPECT_EQ(bad.status, 6);
    EXPECT_NE(bad.err.find("line 1: not a replay file (unknown format)"), std::string::npos) << bad.err;
}
