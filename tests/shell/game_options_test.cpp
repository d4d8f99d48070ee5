/*
 * Checks how a command line becomes a GameOptions value, a status and text on two streams. Each
 * test passes its arguments to run, which calls readGameOptions with temporary files as the output
 * and error streams and hands everything back in one Outcome. Accepted options give status -1,
 * printed help or version gives 0, and a refused command line gives 2 with its message on the
 * error stream. The tests share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "shell/game_options.h"

namespace {

struct Outcome {
    int status;
    GameOptions options;
    std::string out, err;
};

// Takes over f and closes it, so a caller must not touch the stream again. At most 65536 bytes
// come back; longer text would be cut there.
std::string drain(std::FILE* f)
{
    // The position stands behind the last byte written, and C streams also need a reposition
    // between writing and reading.
    std::rewind(f);
    std::string text(65536, '\0');
    // Shrinks the buffer to the bytes really read, so an unused stream gives "" rather than a
    // block of zero bytes.
    text.resize(std::fread(text.data(), 1, text.size(), f));
    std::fclose(f);
    return text;
}

// Takes the arguments by value because the program name is put in front of them: run({}) passes a
// count of 1, as a shell would for a bare command.
Outcome run(std::vector<const char*> args)
{
    args.insert(args.begin(), "roboduel");
    Outcome o{};
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    o.status = readGameOptions(static_cast<int>(args.size()), args.data(), o.options, out, err);
    o.out = drain(out);
    o.err = drain(err);
    return o;
}

TEST(GameOptions, NoOptionsIsThePlainGame)
{
    const Outcome o = run({});
    EXPECT_EQ(o.status, -1);
    EXPECT_FALSE(o.options.display.fullscreen);
    // Zero stands for no size given. It cannot be mistaken for a chosen one, since accepted sizes
    // start at 100.
    EXPECT_EQ(o.options.display.windowWidth, 0);
    EXPECT_EQ(o.options.display.windowHeight, 0);
    EXPECT_EQ(o.options.display.scaling, Scaling::smooth);
    EXPECT_EQ(o.out + o.err, "");
}

TEST(GameOptions, WindowOptionsSetTheDisplay)
{
    // Covers both ways to give a value: as the next argument and joined with an equals sign.
    const Outcome o = run({"--fullscreen", "--window", "800x600", "--scale=integer"});
    ASSERT_EQ(o.status, -1) << o.err;
    EXPECT_TRUE(o.options.display.fullscreen);
    EXPECT_EQ(o.options.display.windowWidth, 800);
    EXPECT_EQ(o.options.display.windowHeight, 600);
    EXPECT_EQ(o.options.display.scaling, Scaling::integer);

    // A repeated option takes its last value, so smooth replaces integer. The window size sits on
    // both limits, 100 and 16384, which are themselves allowed.
    const Outcome last = run({"--scale", "integer", "--scale", "smooth", "--window=100x16384"});
    ASSERT_EQ(last.status, -1) << last.err;
    EXPECT_EQ(last.options.display.scaling, Scaling::smooth);
    EXPECT_EQ(last.options.display.windowWidth, 100);
    EXPECT_EQ(last.options.display.windowHeight, 16384);
}

TEST(GameOptions, BadCommandLinesGiveOneLineTheHintAndStatus2)
{
    struct Case {
        std::vector<const char*> args;
        // Only the middle of the expected text; the loop adds the program name before it and the
        // hint line after it.
        const char* message;
    };
    // Near misses matter here: 99 is one below the smallest width. "--scale=" has a value, an
    // empty one, so it is refused for its content, while a bare "--window" is refused for having
    // none. After "--" nothing is an option any more, so "--help" counts as a stray argument.
    const Case cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"-x"}, "unknown option '-x'"},
        {{"--fullscreen=1"}, "option '--fullscreen' takes no value"},
        {{"--window"}, "option '--window' needs a value (WIDTHxHEIGHT)"},
        {{"--window", "800"}, "--window needs WIDTHxHEIGHT, each from 100 to 16384, got '800'"},
        {{"--window", "99x600"}, "--window needs WIDTHxHEIGHT, each from 100 to 16384, got '99x600'"},
        {{"--window=800x0"}, "--window needs WIDTHxHEIGHT, each from 100 to 16384, got '800x0'"},
        {{"--scale", "nearest"}, "--scale needs 'integer' or 'smooth', got 'nearest'"},
        {{"--scale="}, "--scale needs 'integer' or 'smooth', got ''"},
        {{"extra"}, "unexpected argument 'extra'"},
        {{"--", "--help"}, "unexpected argument '--help'"},
        {{"--record", "a.rep", "--replay", "b.rep"}, "--record and --replay cannot be given together"},
        {{"--force"}, "--force needs --record"},
        {{"--replay"}, "option '--replay' needs a value (FILE)"},
    };
    for (const Case& c : cases) {
        const Outcome o = run(c.args);
        EXPECT_EQ(o.status, usageStatus) << c.message;
        EXPECT_EQ(o.err, std::string("roboduel: ") + c.message + "\nTry 'roboduel --help' for more information.\n");
        EXPECT_EQ(o.out, "");
    }
}

TEST(GameOptions, RecordAndReplayNameTheirFiles)
{
    const Outcome record = run({"--record", "fight.rep", "--force"});
    ASSERT_EQ(record.status, -1) << record.err;
    EXPECT_EQ(record.options.recordPath, "fight.rep");
    EXPECT_TRUE(record.options.force);
    // An empty path is how an option that was not given shows, so recording and replaying can be
    // told apart by their paths.
    EXPECT_EQ(record.options.replayPath, "");
    const Outcome replay = run({"--replay=fight.rep"});
    ASSERT_EQ(replay.status, -1) << replay.err;
    EXPECT_EQ(replay.options.replayPath, "fight.rep");
    EXPECT_EQ(replay.options.recordPath, "");
    EXPECT_FALSE(replay.options.force);
}

TEST(GameOptions, HelpAndVersionPrintAndEndWith0)
{
    for (const char* help : {"--help", "-h"}) {
        // A valid option comes first, to show that help still ends the run with 0 after other
        // options have been read.
        const Outcome o = run({"--window=800x600", help});
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(o.err, "");
        // Searching backwards from position 0 can match only at the very start, so 0 means the
        // text begins with the usage line.
        EXPECT_EQ(o.out.rfind("usage: roboduel [OPTION]...\n", 0), 0u) << o.out;
        for (const char* part : {"--fullscreen", "--window WIDTHxHEIGHT", "--scale integer|smooth", "--version",
                                 "e r t / 7 8 9", "--controller-db FILE", "gamepad", "roboduel(6)",
                                 "--record FILE", "--replay FILE", "--force"}) {
            EXPECT_NE(o.out.find(part), std::string::npos) << part;
        }
    }
    const Outcome v = run({"--version"});
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.out, std::string("roboduel ") + programVersion() + "\n");
}

// --controller-db keeps the checked text of the file for the pads; a file that cannot
// be used ends the program with one line (no usage hint) and status 2.
TEST(GameOptions, ControllerDbReadsAMappingFile)
{
    const std::string mapping = "030000005e0400008e02000014010000,Pad One,a:b0,b:b1,\n";
    // A writable array, because mkstemp replaces the six X characters with the name it picked.
    char path[] = "/tmp/controllerdbXXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, mapping.data(), mapping.size()), static_cast<ssize_t>(mapping.size()));
    close(fd);

    const Outcome o = run({"--controller-db", path});
    ASSERT_EQ(o.status, -1) << o.err;
    EXPECT_EQ(o.options.controllerMappings, mapping);
    EXPECT_EQ(o.out + o.err, "");
    // A later call without the option starts empty, so no mappings are carried over from the call
    // before.
    EXPECT_EQ(run({}).options.controllerMappings, "");

    std::FILE* f = std::fopen(path, "a");
    ASSERT_NE(f, nullptr);
    std::fputs("garbage\n", f);
    std::fclose(f);
    // The joined spelling is tried here, yet the message below still has a space between option
    // and path.
    const std::string joined = std::string("--controller-db=") + path;
    const Outcome bad = run({joined.c_str()});
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.err, std::string("roboduel: --controller-db ") + path +
                           ": line 2 is not a controller mapping (GUID,name,field:value,...)\n");
    EXPECT_EQ(bad.out, "");
    // Deleting the file also sets up the next case, which needs the same path to lead nowhere.
    std::remove(path);

    const Outcome missing = run({"--controller-db", path});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.err, std::string("roboduel: --controller-db ") + path + ": No such file or directory\n");
}

} // namespace

namespace {

TEST(GameOptions, NetworkOptionsSetHostOrGuest)
{
    // The value of --host is optional: the next argument is another option, so the port stays at
    // its default. A delay of 0 is valid.
    const Outcome host = run({"--host", "--delay", "0"});
    ASSERT_EQ(host.status, -1) << host.err;
    EXPECT_EQ(host.options.net.role, NetRole::host);
    EXPECT_EQ(host.options.net.port, netDefaultPort);
    EXPECT_EQ(host.options.net.delay, 0);
    const Outcome port = run({"--host=5000", "--bind", "127.0.0.1"});
    ASSERT_EQ(port.status, -1) << port.err;
    EXPECT_EQ(port.options.net.port, 5000);
    EXPECT_EQ(port.options.net.bindAddress, "127.0.0.1");
    // The brackets keep the colons of an IPv6 address apart from the one before the port, and are
    // dropped from the stored name.
    const Outcome guest = run({"--join", "[::1]:7000"});
    ASSERT_EQ(guest.status, -1) << guest.err;
    EXPECT_EQ(guest.options.net.role, NetRole::guest);
    EXPECT_EQ(guest.options.net.join.name, "::1");
    EXPECT_EQ(guest.options.net.join.port, 7000);
    EXPECT_EQ(guest.options.net.delay, netDefaultDelay);
}

TEST(GameOptions, RollbackTakesItsFramesAndDelayOneUnlessDelayIsGiven)
{
    struct Case {
        std::vector<const char*> args;
        uint8_t frames;
        uint8_t delay;
    };
    // Without a number --rollback means 8 frames, and it lowers the delay to 1. A given delay wins
    // even when it is 0 or comes before --rollback, as in the last case, which ends with 1 frame
    // and delay 0.
    const Case cases[] = {
        {{"--host", "--rollback"}, 8, 1},
        {{"--join", "a", "--rollback", "12"}, 12, 1},
        {{"--host", "--rollback=30", "--delay", "4"}, 30, 4},
        {{"--delay", "0", "--host", "--rollback", "1"}, 1, 0},
    };
    for (const Case& c : cases) {
        const Outcome o = run(c.args);
        ASSERT_EQ(o.status, -1) << o.err;
        EXPECT_EQ(o.options.net.mode, NetMode::rollback);
        EXPECT_EQ(o.options.net.rollbackFrames, c.frames);
        EXPECT_EQ(o.options.net.delay, c.delay);
    }
    EXPECT_EQ(run({"--host"}).options.net.mode, NetMode::lockstep);
}

TEST(GameOptions, BadNetworkOptionsGiveOneLineAndStatus2)
{
    struct Case {
        std::vector<const char*> args;
        const char* message;
    };
    // The first two cases swap the options and expect the same message, so order plays no part.
    // Port 0 lies in the range for --host but is refused for --join. The values 16, 0 and 31 are
    // each one step outside their range.
    const Case cases[] = {
        {{"--host", "--join", "a"}, "--host and --join exclude each other"},
        {{"--join", "a", "--host"}, "--host and --join exclude each other"},
        {{"--host=70000"}, "--host needs a whole number from 0 to 65535, got '70000'"},
        {{"--join", "a:0"}, "--join: port must be 1 to 65535"},
        {{"--host", "--delay", "16"}, "--delay needs a whole number from 0 to 15, got '16'"},
        {{"--delay", "3"}, "--delay needs --host or --join"},
        {{"--join", "a", "--bind", "127.0.0.1"}, "--bind needs --host"},
        {{"--rollback"}, "--rollback needs --host or --join"},
        {{"--host", "--rollback=0"}, "--rollback needs a whole number from 1 to 30, got '0'"},
        {{"--join", "a", "--rollback", "31"}, "--rollback needs a whole number from 1 to 30, got '31'"},
    };
    for (const Case& c : cases) {
        const Outcome o = run(c.args);
        EXPECT_EQ(o.status, usageStatus) << c.message;
        EXPECT_EQ(o.err, std::string("roboduel: ") + c.message + "\nTry 'roboduel --help' for more information.\n");
    }
}

} // namespace
