/*
 * Runs argument lists through parseCommandLine with one small option table and compares the
 * outcome as text. The parse helper writes the accepted options and positionals into a single
 * string and hands the error back beside it, so a case needs just its arguments and one expected
 * string. The value readers are tested without the parser, on an option built by hand from the
 * same table. The printed messages go to a temporary file, which is read back and searched. The
 * constant table is all that the tests share, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/command_line.h"

namespace {

// The checks tell options apart by the row's name, not by these ids.
enum { optFlag, optSize, optPort, optHelp, optOut };

// given() takes row 1 by position, so moving "size" would break the messages expected from the
// value helpers.
constexpr OptionRow table[] = {
    {optFlag, "flag", 'f', ArgumentKind::none, nullptr, "a switch"},
    {optSize, "size", 's', ArgumentKind::required, "N", "a number"},
    {optPort, "host", 'p', ArgumentKind::optional, "PORT", "an optional value"},
    {optHelp, "help", 'h', ArgumentKind::none, nullptr, "help"},
    {optOut, "out", 0, ArgumentKind::required, "DIR", "a long-only option"},
};

// The result of a parse written out in one line: options as name[=value], then positionals.
std::string parse(std::vector<const char*> args, std::string& error)
{
    // Index 0 holds the program name, as in main's argv; args is a copy, so the case itself stays
    // unchanged.
    args.insert(args.begin(), "prog");
    CommandLine line;
    error = parseCommandLine(table, static_cast<int>(args.size()), args.data(), line);
    std::string out;
    for (const GivenOption& o : line.options) {
        // hasValue keeps an empty value apart from none: "--size=" gives "size=", while a bare
        // "--host" gives "host".
        out += std::string(out.empty() ? "" : " ") + o.row->name + (o.hasValue ? "=" + o.value : "");
    }
    for (const std::string& p : line.positionals) {
        // The blank is added even when no option came first, hence the expected " [-]". Options
        // are written before positionals, so "a --flag b" reads "flag [a] [b]" and their mixed
        // order is lost.
        out += " [" + p + "]";
    }
    return out;
}

TEST(CommandLine, ParsesEachFormInOrder)
{
    struct Case {
        std::vector<const char*> args;
        const char* parsed;
    };
    const Case cases[] = {
        {{}, ""},
        {{"--flag"}, "flag"},
        {{"-f"}, "flag"},
        {{"--size=3"}, "size=3"},
        {{"--size", "3"}, "size=3"},
        {{"--size="}, "size="},
        {{"-s3"}, "size=3"},
        {{"-s", "3"}, "size=3"},
        // A required value is the next argument whatever it looks like.
        {{"--size", "-"}, "size=-"},
        {{"--out", "--flag"}, "out=--flag"},
        {{"--size", "1", "--size", "2"}, "size=1 size=2"},
        // An optional value: after '=', glued to a short name, or a next argument without a dash.
        {{"--host"}, "host"},
        {{"--host=7000"}, "host=7000"},
        {{"--host", "7000"}, "host=7000"},
        {{"--host", "--flag"}, "host flag"},
        {{"--host", "-f"}, "host flag"},
        {{"-p7000"}, "host=7000"},
        {{"-p", "7000"}, "host=7000"},
        // Bundled short options; a value-taking one ends the bundle.
        {{"-fh"}, "flag help"},
        {{"-fs9"}, "flag size=9"},
        {{"-fs", "9"}, "flag size=9"},
        // Positionals anywhere; "-" is one; "--" ends the options.
        {{"a", "--flag", "b"}, "flag [a] [b]"},
        {{"-"}, " [-]"},
        {{"--", "--flag", "-f", "--bogus"}, " [--flag] [-f] [--bogus]"},
        {{"--flag", "--", "--"}, "flag [--]"},
        {{"--size", "--", "x"}, "size=-- [x]"},
    };
    for (const Case& c : cases) {
        std::string error;
        const std::string parsed = parse(c.args, error);
        // The parsed text labels a failure, since the cases carry no names.
        SCOPED_TRACE(parsed);
        EXPECT_EQ(error, "");
        EXPECT_EQ(parsed, c.parsed);
    }
}

TEST(CommandLine, RejectsUnknownOptionsAndMisusedValues)
{
    struct Case {
        std::vector<const char*> args;
        const char* error;
    };
    // Messages repeat the spelling used: "-s" is reported as '-s', not '--size'. In the bundle
    // "-fx" the f is accepted and the x alone is named.
    const Case cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--bogus=1"}, "unknown option '--bogus'"},
        {{"-x"}, "unknown option '-x'"},
        {{"-fx"}, "unknown option '-x'"},
        {{"--fla"}, "unknown option '--fla'"}, // no abbreviations
        {{"--FLAG"}, "unknown option '--FLAG'"},
        {{"---flag"}, "unknown option '---flag'"},
        {{"--flag=yes"}, "option '--flag' takes no value"},
        {{"--size"}, "option '--size' needs a value (N)"},
        {{"a", "-s"}, "option '-s' needs a value (N)"},
        {{"--flag", "--out"}, "option '--out' needs a value (DIR)"},
    };
    for (const Case& c : cases) {
        std::string error;
        parse(c.args, error);
        // front() needs at least one argument, so an empty list must not be added to these cases.
        EXPECT_EQ(error, c.error) << c.args.front();
    }
}

GivenOption given(const char* value)
{
    return GivenOption{&table[1], true, value};
}

TEST(CommandLine, ValueHelpersAcceptGoodValuesAndNameTheOptionOtherwise)
{
    // Starting outside the range 0 to 10 shows that the accepted 0 was really stored.
    long long n = -1;
    EXPECT_EQ(readInteger(given("0"), 0, 10, n), "");
    EXPECT_EQ(n, 0);
    EXPECT_EQ(readInteger(given("10"), 0, 10, n), "");
    EXPECT_EQ(n, 10);
    for (const char* bad : {"", "11", "-1", "+1", " 1", "1 ", "1x", "0x1", "99999999999999999999"}) {
        // Set again for each bad text, to show that a refusal leaves the caller's number alone.
        // The last text has 20 digits, too many for a long long, so overflow must be refused too.
        n = 5;
        EXPECT_EQ(readInteger(given(bad), 0, 10, n), std::string("--size needs a whole number from 0 to 10, got '") + bad + "'");
        EXPECT_EQ(n, 5) << bad;
    }

    int w = 0;
    int h = 0;
    EXPECT_EQ(readSize(given("1280x960"), 100, 16384, w, h), "");
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 960);
    // 99 and 16385 lie just outside the limits, one tried as width and the other as height.
    for (const char* bad : {"", "1280", "1280x", "x960", "1280X960", "1280x960x2", "99x960", "1280x16385", "-640x480",
                            "640 x 480"}) {
        EXPECT_EQ(readSize(given(bad), 100, 16384, w, h),
                  std::string("--size needs WIDTHxHEIGHT, each from 100 to 16384, got '") + bad + "'");
    }

    const char* const words[] = {"integer", "smooth", "other"};
    // The index counts from 0 in words, so "smooth" gives 1; case matters, as "Smooth" is refused.
    int index = -1;
    EXPECT_EQ(readChoice(given("smooth"), words, index), "");
    EXPECT_EQ(index, 1);
    EXPECT_EQ(readChoice(given("Smooth"), words, index),
              "--size needs 'integer', 'smooth' or 'other', got 'Smooth'");
}

TEST(CommandLine, UsageErrorIsOneLineAndTheHint)
{
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(reportUsageError(f, "prog", "unknown option '--x'"), 2);
    printOptionTable(f, table);
    printVersion(f, "prog");
    // A stream must be repositioned between writing and reading; this also flushes what was
    // written.
    std::rewind(f);
    std::string text(4096, '\0');
    // Cuts the buffer to the bytes read; output past 4096 bytes would be lost to the searches
    // below.
    text.resize(std::fread(text.data(), 1, text.size(), f));
    std::fclose(f);
    // Whatever stands before the first option row must be exactly these two lines. If that row
    // were absent, find would return npos and the whole text would be compared, which fails as
    // well.
    EXPECT_EQ(text.substr(0, text.find("  -f")),
              "prog: unknown option '--x'\nTry 'prog --help' for more information.\n");
    EXPECT_NE(text.find("  -f, --flag                  a switch\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  -p, --host [PORT]           an optional value\n"), std::string::npos) << text;
    EXPECT_NE(text.find("      --out DIR               a long-only option\n"), std::string::npos) << text;
    EXPECT_NE(text.find(std::string("prog ") + programVersion() + "\n"), std::string::npos);
    EXPECT_STRNE(programVersion(), "");
}

} // namespace
