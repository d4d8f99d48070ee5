/*
 * Checks controller mapping text in two stages: first the checker alone on strings held in memory,
 * then the reader that takes a path and hands back the text. Both report by string, empty for
 * success and otherwise one line saying what is wrong. The reader puts the path in front of the
 * checker's message, so its cases need real files, which a helper writes under /tmp and the test
 * removes at the end.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/padmappings.h"

namespace {

// Has no newline of its own, so each case picks its line ending; the comma after the last field is
// accepted.
const std::string good = "030000005e0400008e02000014010000,Pad One,a:b0,b:b1,leftx:a0,platform:Linux,";

TEST(ControllerMappings, CheckedLineByLine)
{
    struct Case {
        std::string text;
        const char* error; // "" for good
    };
    // Comments, blank lines and CRLF endings pass, and "xinput" may stand in place of the 32 hex
    // digits. Skipped lines alone are not enough: at least one mapping must be present.
    const Case cases[] = {
        {good + "\n", ""},
        {"# comment\n\n" + good + "\r\n  \t\nxinput,X Pad,a:b0\n", ""},
        {good, ""}, // no newline at the end
        {"-a,name,+leftx:a0~\n" + good, "line 1 is not a controller mapping (GUID,name,field:value,...)"},
        {good + "\n030000005e0400008e0200001401000,short guid,a:b0\n", "line 2 is not a controller mapping (GUID,name,field:value,...)"},
        {good + "\n030000005e0400008e0200001401000g,bad digit,a:b0\n", "line 2 is not a controller mapping (GUID,name,field:value,...)"},
        {"030000005e0400008e02000014010000,,a:b0\n", "line 1 is not a controller mapping (GUID,name,field:value,...)"},
        {"030000005e0400008e02000014010000,no fields,\n", "line 1 is not a controller mapping (GUID,name,field:value,...)"},
        {"030000005e0400008e02000014010000,no colon,a-b0\n", "line 1 is not a controller mapping (GUID,name,field:value,...)"},
        {"030000005e0400008e02000014010000,no key,:b0\n", "line 1 is not a controller mapping (GUID,name,field:value,...)"},
        {std::string("030000005e0400008e02000014010000,nul") + '\0' + ",a:b0\n", "line 1 is not a controller mapping (GUID,name,field:value,...)"},
        {"just words\n", "line 1 is not a controller mapping (GUID,name,field:value,...)"},
        {"", "no controller mappings in it"},
        {"# only a comment\n\n", "no controller mappings in it"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(checkControllerMappings(c.text), c.error) << c.text;
    }
}

std::string writeTemp(const std::string& text)
{
    // mkstemp overwrites the X's with the name it chose, so this must be a writable array.
    char path[] = "/tmp/padmappingsXXXXXX";
    const int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fd);
    return path;
}

TEST(ControllerMappings, ReadWholeOrOneLineWhyNot)
{
    std::string text;
    const std::string ok = writeTemp(good + "\n");
    EXPECT_EQ(readControllerMappings(ok, text), "");
    EXPECT_EQ(text, good + "\n");

    // text still holds the good mapping from the read above, so finding it empty afterwards shows
    // that a failed read clears it.
    const std::string bad = writeTemp(good + "\nnonsense\n");
    EXPECT_EQ(readControllerMappings(bad, text), bad + ": line 2 is not a controller mapping (GUID,name,field:value,...)");
    EXPECT_EQ(text, "") << "nothing of a bad file is kept";

    // One byte over the limit. The content is a single comment line, so the message can only come
    // from the size.
    const std::string big = writeTemp(std::string(maxMappingFileBytes + 1, '#'));
    EXPECT_EQ(readControllerMappings(big, text), big + ": larger than 4194304 bytes");

    EXPECT_EQ(readControllerMappings("/nonexistent/db.txt", text), "/nonexistent/db.txt: No such file or directory");
    EXPECT_EQ(readControllerMappings("/tmp", text), "/tmp: not a regular file");
    // The newline in the path is shown as \x0a, which keeps the message on one line.
    EXPECT_EQ(readControllerMappings("/tmp/two\nlines", text), "/tmp/two\\x0alines: No such file or directory");
    for (const std::string& path : {ok, bad, big}) {
        std::remove(path.c_str());
    }
}

} // namespace
