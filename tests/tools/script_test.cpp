// The headless player's script file: read as a regular file within its size limit, every
// bad line reported safely and in bounded number.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/tool_run.h"
#include "tools/player/script.h"

namespace fs = std::filesystem;

// Anything but a regular file within the limit is refused at once with status 2 and
// nothing runs: a folder (once an empty script), a pipe (once a wait for ever), a device
// that never ends (once memory grown until allocation failed), a file one byte too long.
// A file of exactly the limit plays.
TEST(ScriptFile, OnlyARegularFileWithinTheLimitIsRead)
{
    struct Case {
        const char* what;
        const char* problem; // nullptr: the script plays
    };
    const Case cases[] = {
        {"folder", "not a regular file"},
        {"fifo", "not a regular file"},
        {"zero device", "not a regular file"},
        {"file over the limit", "larger than a script may be (4 MiB)"},
        {"file at the limit", nullptr},
    };
    for (const Case& c : cases) {
        ScratchFolder scratch;
        const fs::path script = scratch.path / "script";
        const std::string what = c.what;
        if (what == "folder") {
            fs::create_directory(script);
        } else if (what == "fifo") {
            ASSERT_EQ(mkfifo(script.c_str(), 0600), 0);
        } else if (what == "zero device") {
            // A node of the device /dev/zero is, in the test's own folder; making one needs root.
            if (geteuid() != 0 || mknod(script.c_str(), S_IFCHR | 0600, makedev(1, 5)) != 0) {
                std::printf("no device row without root\n");
                continue;
            }
        } else {
            // Escape quits from the menu; blank lines make up the size.
            const std::string quit = "@6s key esc\n";
            const std::size_t size = scriptMaxBytes + (what == "file at the limit" ? 0 : 1);
            scratch.write("script", quit + std::string(size - quit.size(), '\n'));
            ASSERT_EQ(fs::file_size(script), size);
        }
        // Bounded: a reader that waits on the pipe must fail here, not hang the tests.
        const ToolResult run = runHeadlessTool(scratch, "script --log /dev/null", "timeout 30");
        if (c.problem == nullptr) {
            EXPECT_EQ(run.status, 0) << what << ": " << run.err;
            continue;
        }
        EXPECT_EQ(run.status, 2) << what << ": " << run.err;
        EXPECT_EQ(run.err, "roboduel-headless: cannot read script script: " + std::string(c.problem) + "\n") << what;
    }
}

// Bad lines are reported with their bytes outside printable ASCII escaped and long words
// cut short; past a number of them the rest are counted, so a large file of rubbish gives
// a bounded report.
TEST(ScriptFile, BadLinesAreReportedSafelyAndInBoundedNumber)
{
    std::string text = "@1s key \x1b]0;title\x07\n";
    text += "@2s " + std::string(100, 'x') + "\n";
    for (int i = 0; i < 30; ++i) {
        text += "jump\n";
    }
    text += "@3s key esc\n";
    std::vector<Event> events;
    std::vector<std::string> errors;
    EXPECT_FALSE(parseScript(text, "s\x1b", events, errors));
    ASSERT_EQ(errors.size(), static_cast<std::size_t>(scriptMaxReportedErrors) + 1);
    EXPECT_EQ(errors[0], "s\\x1b:1: unknown key name '\\x1b]0;title\\x07'");
    EXPECT_EQ(errors[1], "s\\x1b:2: unknown action '" + std::string(40, 'x') + "...'");
    EXPECT_EQ(errors[2], "s\\x1b:3: a line must start with a time (@1500ms, @2.5s, @us:N) or 'frame N', got 'jump'");
    EXPECT_EQ(errors.back(), "s\\x1b: 12 more bad lines");
    // The good lines are still parsed, each with its line number.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].line, 33);
}
