// What roboduel-headless does with what already stands at an output's path: --gif and
// --record refuse anything there unless --force, and --force replaces only a regular file;
// the frame log and pictures that cannot be written in full leave no partial file.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/tool_run.h"

namespace fs = std::filesystem;

namespace {

// What a test puts at the output's path.
enum class Kind { none, regular, folder, fifo, link, dangling, device };

const char* kindName(Kind kind)
{
    switch (kind) {
    case Kind::none: return "nothing";
    case Kind::regular: return "a regular file";
    case Kind::folder: return "a folder";
    case Kind::fifo: return "a fifo";
    case Kind::link: return "a link to a regular file";
    case Kind::dangling: return "a dangling link";
    case Kind::device: return "a device node";
    }
    return "?";
}

// Makes the thing at path; false when it cannot be made here (a device node needs root).
bool make(Kind kind, const fs::path& path, const fs::path& target)
{
    switch (kind) {
    case Kind::none: return true;
    case Kind::regular: return bool(std::ofstream(path) << "old");
    case Kind::folder: return fs::create_directory(path);
    case Kind::fifo: return mkfifo(path.c_str(), 0600) == 0;
    case Kind::link:
        std::ofstream(target) << "target";
        return symlink(target.c_str(), path.c_str()) == 0;
    case Kind::dangling: return symlink("nowhere", path.c_str()) == 0;
    // A node of the same device as /dev/null, in the test's own folder.
    case Kind::device: return geteuid() == 0 && mknod(path.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
    }
    return false;
}

// The kind of file at path as lstat sees it, or 0 when there is none.
mode_t typeAt(const fs::path& path)
{
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 ? (info.st_mode & S_IFMT) : 0;
}

// A match short enough for quick runs: a few match frames, then Escape in the menu.
const char* const shortMatch = "@6s click 280 320\nframe 10 key esc\n@30s key esc\n";

} // namespace

// Every kind of thing at the path, with and without --force, for both outputs that take
// --force: only a free path, or a regular file with --force, is written; anything else is
// refused before the game runs (status 2 for the GIF, the recording's 6) and left as it was.
TEST(OutputPaths, ForceReplacesOnlyARegularFile)
{
    struct Output {
        const char* option;
        int refusedStatus;
    };
    const Output outputs[] = {{"--to 5 --gif", 2}, {"--record", 6}};
    const Kind kinds[] = {Kind::none, Kind::regular, Kind::folder, Kind::fifo, Kind::link, Kind::dangling, Kind::device};
    for (const Output& output : outputs) {
        for (const Kind kind : kinds) {
            for (const bool force : {false, true}) {
                ScratchFolder scratch;
                scratch.write("match.script", shortMatch);
                const fs::path out = scratch.path / "out";
                if (!make(kind, out, scratch.path / "target")) {
                    ASSERT_EQ(kind, Kind::device) << "cannot make " << kindName(kind);
                    std::printf("no device node row without root\n");
                    continue;
                }
                const mode_t before = typeAt(out);
                const std::string label = std::string(output.option) + " over " + kindName(kind) + (force ? " --force" : "");
                // Bounded: a pipe opened for writing would wait for a reader for ever.
                const ToolResult run = runHeadlessTool(
                    scratch, std::string("match.script --log /dev/null ") + output.option + " out" + (force ? " --force" : ""),
                    "timeout 60");
                const bool written = kind == Kind::none || (kind == Kind::regular && force);
                if (written) {
                    EXPECT_EQ(run.status, 0) << label << ": " << run.err;
                    EXPECT_EQ(typeAt(out), static_cast<mode_t>(S_IFREG)) << label;
                    EXPECT_GT(fs::file_size(out), 3u) << label;
                } else {
                    EXPECT_EQ(run.status, output.refusedStatus) << label << ": " << run.err;
                    const char* why = force ? "is not a regular file (--force replaces only regular files)"
                                            : "already exists (--force replaces it)";
                    const std::string said = run.err.substr(0, run.err.find('\n'));
                    EXPECT_NE(said.find(why), std::string::npos) << label << ": " << run.err;
                    EXPECT_NE(said.find("out"), std::string::npos) << label << ": " << run.err;
                    EXPECT_EQ(run.err.find("Loading."), std::string::npos) << label << ": the game ran";
                    EXPECT_EQ(typeAt(out), before) << label;
                }
                if (kind == Kind::link) {
                    EXPECT_EQ(fileBytes(scratch.path / "target"), "target") << label;
                }
                // No temporary file is left beside the output.
                std::vector<std::string> expected = {"match.script"};
                if (kind != Kind::none || written) {
                    expected.push_back("out");
                }
                if (kind == Kind::link) {
                    expected.push_back("target");
                }
                EXPECT_EQ(scratch.names(), expected) << label;
            }
        }
    }
}

// A frame log or a picture cut short by a full disk (here a file size limit, which fails
// writes the same way) is reported with status 4 and leaves no partial file: an older file
// of that name stays as it was, and no temporary file is left beside it.
TEST(OutputPaths, AWriteCutShortLeavesNoPartialFile)
{
    struct Case {
        const char* script;
        const char* arguments;
        const char* name;    // the output
        const char* message; // part of standard error
    };
    const Case cases[] = {
        {shortMatch, "--log log.txt", "log.txt", "cannot write the frame log log.txt"},
        {"@5.5s png menu.png\n@6s key esc\n", "--log /dev/null", "menu.png", "picture menu.png was not written"},
        {"frame 3 png match.png\n@6s click 280 320\nframe 10 key esc\n@30s key esc\n", "--log /dev/null", "match.png",
         "picture match.png was not written"},
    };
    for (const Case& c : cases) {
        for (const bool older : {false, true}) {
            ScratchFolder scratch;
            scratch.write("run.script", c.script);
            if (older) {
                scratch.write(c.name, "old");
            }
            // 512 bytes (the shell counts blocks of 512): less than the log of a match and
            // than any picture of the game.
            const ToolResult run =
                runHeadlessTool(scratch, std::string("run.script ") + c.arguments, "trap '' XFSZ; ulimit -f 1;");
            const std::string label = std::string(c.name) + (older ? " over an older file" : "");
            EXPECT_EQ(run.status, 4) << label << ": " << run.err;
            EXPECT_NE(run.err.find(c.message), std::string::npos) << label << ": " << run.err;
            std::vector<std::string> expected = {"run.script"};
            if (older) {
                expected.insert(expected.begin() + (std::string(c.name) < "run.script" ? 0 : 1), c.name);
                EXPECT_EQ(fileBytes(scratch.path / c.name), "old") << label;
            }
            EXPECT_EQ(scratch.names(), expected) << label;
        }
    }
}

// A recording is written as play goes, straight into its file: one cut short by a full
// disk keeps what reached it and fails a run that ended well with status 6.
TEST(OutputPaths, ARecordingCutShortFailsTheRun)
{
    ScratchFolder scratch;
    scratch.write("long.script", "@6s click 280 320\nframe 300 key esc\n@60s key esc\n");
    const ToolResult run =
        runHeadlessTool(scratch, "long.script --log /dev/null --record long.rep", "trap '' XFSZ; ulimit -f 1;");
    EXPECT_EQ(run.status, 6) << run.err;
    EXPECT_NE(run.err.find("long.rep: the recording could not be written whole"), std::string::npos) << run.err;
    EXPECT_EQ(fileBytes(scratch.path / "long.rep").rfind("roboduel-replay 1\n", 0), 0u);
}
