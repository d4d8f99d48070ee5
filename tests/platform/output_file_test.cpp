// Output files: what each rule lets stand at the path, writing into what cannot be
// replaced, and the check made again when the finished file takes its name.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/output_file.h"
#include "tests/support/tool_run.h"

namespace fs = std::filesystem;

namespace {

// Writes text through an output and commits it; "" or the message.
std::string writeThrough(const fs::path& path, OutputReplace rule, const std::string& text)
{
    OutputFile out;
    std::string error;
    if (!openOutput(out, path.string(), rule, error)) {
        return error;
    }
    std::fputs(text.c_str(), out.file);
    if (!commitOutput(out, error)) {
        return error;
    }
    return {};
}

} // namespace

TEST(OutputFile, EachRuleAndWhatStandsAtThePath)
{
    ScratchFolder scratch;
    std::ofstream(scratch.path / "file") << "old";
    fs::create_directory(scratch.path / "folder");
    ASSERT_EQ(mkfifo((scratch.path / "fifo").c_str(), 0600), 0);
    ASSERT_EQ(symlink("file", (scratch.path / "link").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", (scratch.path / "dangling").c_str()), 0);
    const std::string exists = "already exists (--force replaces it)";
    const std::string notRegular = "is not a regular file (--force replaces only regular files)";
    struct Case {
        const char* name;
        std::string nothing, regularFile, orWriteInto; // the problem under each rule
    };
    const Case cases[] = {
        {"free", "", "", ""},
        {"file", exists, "", ""},
        {"folder", exists, notRegular, "is a folder"},
        {"fifo", exists, notRegular, ""},
        {"link", exists, notRegular, ""},
        {"dangling", exists, notRegular, ""},
        // A path under a regular file cannot be looked at: making the file will say why.
        {"file/below", "", "", ""},
    };
    for (const Case& c : cases) {
        const std::string path = (scratch.path / c.name).string();
        EXPECT_EQ(outputPathProblem(path, OutputReplace::nothing), c.nothing) << c.name;
        EXPECT_EQ(outputPathProblem(path, OutputReplace::regularFile), c.regularFile) << c.name;
        EXPECT_EQ(outputPathProblem(path, OutputReplace::orWriteInto), c.orWriteInto) << c.name;
    }
    EXPECT_EQ(forcedOutputRule(false), OutputReplace::nothing);
    EXPECT_EQ(forcedOutputRule(true), OutputReplace::regularFile);
}

// A regular file is replaced whole by a new one; a link and a pipe are written into and
// stay what they are.
TEST(OutputFile, ReplacesAFileAndWritesIntoALinkOrAPipe)
{
    ScratchFolder scratch;
    std::ofstream(scratch.path / "file") << "old";
    struct stat before {};
    ASSERT_EQ(stat((scratch.path / "file").c_str(), &before), 0);
    EXPECT_EQ(writeThrough(scratch.path / "file", OutputReplace::orWriteInto, "new"), "");
    EXPECT_EQ(fileBytes(scratch.path / "file"), "new");
    struct stat now {};
    ASSERT_EQ(stat((scratch.path / "file").c_str(), &now), 0);
    EXPECT_NE(now.st_ino, before.st_ino) << "the file was rewritten in place, not replaced";

    ASSERT_EQ(symlink("file", (scratch.path / "link").c_str()), 0);
    EXPECT_EQ(writeThrough(scratch.path / "link", OutputReplace::orWriteInto, "through"), "");
    EXPECT_TRUE(fs::is_symlink(scratch.path / "link"));
    EXPECT_EQ(fileBytes(scratch.path / "file"), "through");

    const fs::path fifo = scratch.path / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(writeThrough(fifo, OutputReplace::orWriteInto, "piped"), "");
    char got[16] = {};
    EXPECT_EQ(read(reader, got, sizeof got), 5);
    EXPECT_EQ(std::string(got), "piped");
    close(reader);
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ(scratch.names(), (std::vector<std::string>{"fifo", "file", "link"}));
}

// What took the path while the file was written is checked again before the rename: a
// new file under the no-replace rule, and anything but a regular file under --force, is
// left alone, and the temporary file goes.
TEST(OutputFile, ThePathIsCheckedAgainBeforeTheRename)
{
    struct Case {
        OutputReplace rule;
        bool takenByLink; // else by a regular file
        const char* message;
    };
    const Case cases[] = {
        {OutputReplace::nothing, false, "already exists (--force replaces it)"},
        {OutputReplace::regularFile, true, "is not a regular file (--force replaces only regular files)"},
        {OutputReplace::orWriteInto, true, "is not a regular file any more"},
    };
    for (const Case& c : cases) {
        ScratchFolder scratch;
        const fs::path path = scratch.path / "out";
        OutputFile out;
        std::string error;
        ASSERT_TRUE(openOutput(out, path.string(), c.rule, error)) << error;
        std::fputs("new", out.file);
        if (c.takenByLink) {
            std::ofstream(scratch.path / "target") << "target";
            ASSERT_EQ(symlink("target", path.c_str()), 0);
        } else {
            std::ofstream(path) << "theirs";
        }
        EXPECT_FALSE(commitOutput(out, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_EQ(fileBytes(path), c.takenByLink ? "target" : "theirs");
        EXPECT_EQ(scratch.names(), c.takenByLink ? (std::vector<std::string>{"out", "target"})
                                                 : std::vector<std::string>{"out"});
    }
}

// A stream that failed before the end (here a write to a full device) fails the commit.
TEST(OutputFile, AFailedWriteFailsTheCommit)
{
    std::string error = writeThrough("/dev/full", OutputReplace::orWriteInto, "lost");
    EXPECT_NE(error.find("cannot write /dev/full: No space left on device"), std::string::npos) << error;
}
