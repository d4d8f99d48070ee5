// Start-up, the main loop and match preparation, run on the headless twin.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/headless/headless.h"
#include "platform/screen.h"
#include "render/camera.h"
#include "render/scene.h"
#include "robot/robot.h"
#include "shell/startup.h"
#include "tests/support/match_support.h"

namespace fs = std::filesystem;

namespace {

constexpr uint64_t second = 1000000;
const std::string esc = "\x1b";

// Menu places (the middle of each widget's hit area).
constexpr int playX = 280, playY = 320;
constexpr int name1X = 180, name1Y = 226;
constexpr int computer2X = 440, computer2Y = 135;

// A click of the left button at a virtual time, released 50 ms later.
void scheduleClick(uint64_t at, int x, int y)
{
    scheduleMouse(at, x, y, 1);
    scheduleMouse(at + 50000, x, y, 0);
}

// An empty folder that lives as long as the test.
struct EmptyFolder {
    fs::path path;
    EmptyFolder()
    {
        char name[] = "/tmp/roboduel-startup-XXXXXX";
        path = mkdtemp(name);
    }
    ~EmptyFolder()
    {
        std::error_code ignored;
        fs::permissions(path, fs::perms::owner_all, ignored);
        fs::remove_all(path, ignored);
    }
};

// Runs the program with the frame log written to a string.
struct LoggedRun {
    int status;
    std::string log;
};

LoggedRun runLogged()
{
    std::FILE* file = std::tmpfile();
    logShownFrames(file);
    const int status = runProgram();
    logShownFrames(nullptr);
    std::string log;
    std::rewind(file);
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        log.append(buffer, n);
    }
    std::fclose(file);
    return {status, log};
}

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override { headlessReset(); }
    void TearDown() override { headlessReset(); }
};

} // namespace

TEST(DirectoryOfPath, ScansBackForTheLastSlashAfterTheFirstCharacter)
{
    struct Case {
        const char* path;
        const char* directory;
    };
    const Case cases[] = {
        {"/usr/games/roboduel", "/usr/games/"},
        {"/a/b/c", "/a/b/"},
        {"/opt/robo duel/x", "/opt/robo duel/"},
        {"//x", "//"},
        {"/a/b/", "/a/"},     // the last character itself is not examined
        {"/roboduel", "/"},   // a program in the root lies in "/"
        {"/", "/"},
        {"", "./"},           // a path without a slash is in the current folder
        {"x", "./"},
        {"x/", "x/"},         // only position 1 is left to examine
        {"roboduel", "./"},
        {"bin/roboduel", "bin/"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(directoryOfPath(c.path), c.directory) << "path \"" << c.path << "\"";
    }
}

TEST_F(StartupTest, ProgramDirectoryIsTheFolderOfTheProgramFile)
{
    setProgramPath("/srv/games/robo/roboduel");
    EXPECT_EQ(programDirectory(), "/srv/games/robo/");

    // A path longer than 255 characters keeps its whole folder, cut nowhere.
    const std::string longFolder = "/" + std::string(250, 'd') + "/sub/";
    for (const std::string& name : {std::string("roboduel"), std::string(300, 'r')}) {
        setProgramPath(longFolder + name);
        EXPECT_EQ(programDirectory(), longFolder) << "program name of " << name.size() << " characters";
    }

    // The real program's folder holds the shape file, whatever the current folder is.
    setProgramPath("");
    const fs::path own = fs::canonical("/proc/self/exe").parent_path();
    const fs::path before = fs::current_path();
    fs::current_path("/");
    const std::string found = programDirectory();
    fs::current_path(before);
    EXPECT_EQ(found, own.string() + "/");
    EXPECT_TRUE(fs::exists(found + "Rob.crd"));
}

TEST_F(StartupTest, ShapeDirectoryIsBesideTheProgramElseTheInstalledDataFolder)
{
    // An installed tree: PREFIX/games/ for the programs, PREFIX/share/games/roboduel/ for
    // the data; a copy beside the program (a build tree) wins over the installed one.
    EmptyFolder prefix;
    const fs::path programs = prefix.path / "games";
    const fs::path data = prefix.path / "share" / "games" / "roboduel";
    fs::create_directories(programs);
    fs::create_directories(data);
    const std::string program = (programs / "roboduel").string();
    struct Case {
        bool besideProgram;
        bool inData;
        std::string expected;
    };
    const Case cases[] = {
        {false, true, data.string() + "/"},
        {true, true, programs.string() + "/"},
        {true, false, programs.string() + "/"},
        {false, false, programs.string() + "/"}, // the error then names the program's folder
    };
    for (const Case& c : cases) {
        fs::remove(programs / "Rob.crd");
        fs::remove(data / "Rob.crd");
        if (c.besideProgram) fs::copy_file("Rob.crd", programs / "Rob.crd");
        if (c.inData) fs::copy_file("Rob.crd", data / "Rob.crd");
        setProgramPath(program);
        EXPECT_EQ(shapeDirectory(), c.expected) << "beside " << c.besideProgram << ", in data " << c.inData;
    }

    // The installed game plays a match from the data folder and names that folder.
    fs::remove(programs / "Rob.crd");
    fs::copy_file("Rob.crd", data / "Rob.crd");
    setProgramPath(program);
    scheduleClick(6 * second, playX, playY);
    scheduleKeys(20 * second, esc);
    scheduleKeys(30 * second, esc);
    EXPECT_EQ(runProgram(), 0);
    EXPECT_EQ(game.startDirectory, data.string() + "/");
    EXPECT_EQ(game.shapeFile, data.string() + "/Rob.crd");
}

TEST_F(StartupTest, LoadingLineGainsADotEveryTenTicksBeforeGraphicsOpen)
{
    EmptyFolder folder;
    setProgramPath((folder.path / "roboduel").string());
    scheduleKeys(0, esc); // waits in the buffer until the menu reads it

    const LoggedRun run = runLogged();
    ASSERT_EQ(run.status, 0);

    const std::string dir = folder.path.string() + "/";
    EXPECT_EQ(capturedOutput(), dir + "\n" + "Loading." + std::string(9, '.'));

    // Calls: the directory, the line end, "Loading.", then nine dots.
    EXPECT_EQ(outputTimeOfCall(0), 0u);
    EXPECT_EQ(outputTimeOfCall(1), 0u);
    EXPECT_EQ(outputTimeOfCall(2), 0u);
    for (int k = 1; k <= 9; ++k) {
        const uint64_t at = outputTimeOfCall(2 + static_cast<size_t>(k));
        EXPECT_EQ(at, microsAtTick(static_cast<uint64_t>(10 * k))) << "dot " << k;
        EXPECT_EQ(ticksAtMicros(at), static_cast<uint64_t>(10 * k)) << "dot " << k;
    }
    // Ninety ticks of about 54.9 ms.
    EXPECT_NEAR(static_cast<double>(outputTimeOfCall(11)), 90 * 65536e6 / 1193182, 1.0);

    // The first picture comes only after the last dot; the display is closed at the end.
    ASSERT_GE(shownFrameCount(), 1u);
    const std::string firstLine = run.log.substr(0, run.log.find('\n'));
    unsigned number = 0;
    unsigned long long micros = 0;
    ASSERT_EQ(std::sscanf(firstLine.c_str(), "frame %u %llu", &number, &micros), 2) << firstLine;
    EXPECT_EQ(number, 1u);
    EXPECT_GE(micros, outputTimeOfCall(11));
    EXPECT_FALSE(screen.graphicsMode);
}

TEST_F(StartupTest, QuittingAtTheFirstMenuNeverReadsTheShapeFile)
{
    // No Rob.crd beside this program: reading it would end with runtime error 2.
    EmptyFolder folder;
    setProgramPath((folder.path / "roboduel").string());
    scheduleKeys(6 * second, esc);
    EXPECT_EQ(runProgram(), 0);
    EXPECT_FALSE(screen.graphicsMode);
    EXPECT_EQ(game.startDirectory, folder.path.string() + "/");
}

TEST_F(StartupTest, MissingShapeFileAtPlayEndsWithRuntimeError2)
{
    EmptyFolder folder;
    setProgramPath((folder.path / "roboduel").string());
    scheduleClick(6 * second, playX, playY);
    scheduleKeys(20 * second, esc); // never read if the error stops the program

    ::testing::internal::CaptureStderr();
    const int status = runProgram();
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 2);
    EXPECT_EQ(errors.rfind("Runtime error 2 at ", 0), 0u) << errors;
    EXPECT_FALSE(screen.graphicsMode);
}

TEST_F(StartupTest, CtrlBreakEndsTheProgramWith255)
{
    scheduleCtrlBreak(6 * second);
    EXPECT_EQ(runProgram(), 255);
    EXPECT_FALSE(screen.graphicsMode);
}

TEST_F(StartupTest, CtrlBreakDuringLoadingActsAtTheMenusFirstKeyRead)
{
    scheduleCtrlBreak(1 * second);
    EXPECT_EQ(runProgram(), 255);
    // The whole loading line was written first.
    EXPECT_EQ(capturedOutput().substr(capturedOutput().find('\n') + 1), "Loading." + std::string(9, '.'));
}

TEST_F(StartupTest, MenuSettingsReachTheRobotsOfTheMatch)
{
    // Player 1 renames the robot "ace"; player 2 hands it to the computer; Play; then
    // Escape ends the match and a second Escape quits from the menu.
    scheduleClick(6 * second, name1X, name1Y);
    scheduleKeys(7 * second, "\b\b\b\bace\r");
    scheduleClick(8 * second, computer2X, computer2Y);
    scheduleClick(9 * second, playX, playY);
    scheduleKeysAtRetrace(5, esc + esc);

    ASSERT_EQ(runProgram(), 0);
    // The robots keep what the match was prepared with; the settings hold the last menu visit's.
    EXPECT_EQ(game.robot1.name, "ace");
    EXPECT_EQ(game.robot2.name, "Rob2");
    EXPECT_FALSE(game.robot1.computerPlayed);
    EXPECT_TRUE(game.robot2.computerPlayed);
    EXPECT_EQ(game.robot1.computerSpeed, 50 + 9);
    EXPECT_EQ(game.robot2.computerSpeed, 50 + 9);
    EXPECT_EQ(game.gameSpeed, 1);
    EXPECT_EQ(game.settings.players[1].robotName, "Rob1");
    EXPECT_FALSE(game.settings.players[2].byComputer);
    // The first picture, four passes (Escape arrives at the fifth retrace) and the
    // 100 frames of the end animation.
    EXPECT_EQ(retraceCount(), 1u + 4u + 100u);
}

TEST(ApplySettings, CopiesNamesFlagsAndSpeeds)
{
    struct Case {
        int16_t speed1, speed2, gameSpeedSetting;
        bool computer1, computer2;
    };
    const Case cases[] = {
        {1, 100, 1, true, false},
        {50, 50, 90, false, true},
        {100, 1, 45, true, true},
    };
    for (const Case& c : cases) {
        MatchSettings settings{};
        settings.players[1] = {"alpha", c.computer1, c.speed1};
        settings.players[2] = {"beta", c.computer2, c.speed2};
        settings.gameSpeedSetting = c.gameSpeedSetting;
        Robot robot1{};
        Robot robot2{};
        robot1.health = 123; // untouched by the settings
        int16_t gameSpeed = 0;
        applySettings(settings, gameSpeed, robot1, robot2);
        EXPECT_EQ(gameSpeed, c.gameSpeedSetting);
        EXPECT_EQ(robot1.name, "alpha");
        EXPECT_EQ(robot2.name, "beta");
        EXPECT_EQ(robot1.computerPlayed, c.computer1);
        EXPECT_EQ(robot2.computerPlayed, c.computer2);
        EXPECT_EQ(robot1.computerSpeed, c.speed1 + 9);
        EXPECT_EQ(robot2.computerSpeed, c.speed2 + 9);
        EXPECT_EQ(robot1.health, 123);
    }
}

TEST_F(StartupTest, EveryMatchStartsFromTheSamePreparedScene)
{
    game = GameRecords{};
    game.startDirectory = programDirectory();
    game.settings.players[1] = {"Rob1", false, 50};
    game.settings.players[2] = {"Rob2", true, 20};
    game.settings.gameSpeedSetting = 3;

    prepareMatch(77);
    const Robot robot1 = game.robot1;
    const Robot robot2 = game.robot2;
    const ArenaFloor floor = game.floor;
    const OrbitAxis axis = game.camera.orbitAxis;
    const Starfield stars = game.stars;
    const RandomGenerator random = game.random;
    EXPECT_EQ(robot1.health, 200);
    EXPECT_EQ(robot1.guard, 2);
    EXPECT_EQ(robot2.computerSpeed, 29);
    EXPECT_EQ(game.camera.zoomLevel, 5);

    // Everything a match could leave behind, and more.
    moveRobot(game.robot1, 40, -3, 7);
    turnRobot(game.robot2, 30, 1);
    game.robot1.health = -10;
    game.robot2.guard = 3;
    game.robot2.hitFlash = 2;
    game.robot1.retreatCount = 4;
    game.robot1.faceColours[3] = 14;
    game.floor.corners[2].z += 500;
    game.camera.zoomLevel = 11;
    game.camera.orbitAxis.axisTo.x += 12;
    game.gameSpeed = 77;
    game.stars.stars[5].z += 3;
    game.random.state += 1;

    prepareMatch(77);
    expectSameRobot(game.robot1, robot1);
    expectSameRobot(game.robot2, robot2);
    for (int c = 1; c <= 4; ++c) {
        EXPECT_EQ(game.floor.corners[c].x, floor.corners[c].x) << "corner " << c;
        EXPECT_EQ(game.floor.corners[c].y, floor.corners[c].y) << "corner " << c;
        EXPECT_EQ(game.floor.corners[c].z, floor.corners[c].z) << "corner " << c;
    }
    EXPECT_EQ(game.camera.orbitAxis.axisFrom.x, axis.axisFrom.x);
    EXPECT_EQ(game.camera.orbitAxis.axisTo.x, axis.axisTo.x);
    EXPECT_EQ(game.camera.orbitAxis.axisTo.z, axis.axisTo.z);
    EXPECT_EQ(game.camera.zoomLevel, 5);
    EXPECT_EQ(game.gameSpeed, 3);
    // The same seed gives the same stars and leaves the generator in the same place.
    for (int i = 1; i <= starCount; ++i) EXPECT_TRUE(samePoint(game.stars.stars[i], stars.stars[i])) << i;
    EXPECT_EQ(game.random.state, random.state);
}

TEST_F(StartupTest, BothRobotsAreBuiltFromTheOneShapeFile)
{
    // The folder holds the shipped Rob.crd and, in the first case, another file whose
    // name differs only in case; in the second the folder cannot be listed.
    struct Case {
        const char* what;
        bool otherSpelling;
        fs::perms folderPerms;
    };
    const Case cases[] = {
        {"another spelling beside it", true, fs::perms::owner_all},
        {"a folder that cannot be listed", false, fs::perms::owner_write | fs::perms::owner_exec},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EmptyFolder folder;
        fs::copy_file("Rob.crd", folder.path / "Rob.crd");
        game = GameRecords{};
        game.startDirectory = folder.path.string() + "/";
        prepareMatch(0);
        const Robot robot2 = game.robot2;

        if (c.otherSpelling) {
            std::FILE* other = std::fopen((folder.path / "Rob.Crd").c_str(), "w");
            ASSERT_NE(other, nullptr);
            std::fputs("not a shape file\n", other);
            std::fclose(other);
        }
        fs::permissions(folder.path, c.folderPerms);
        prepareMatch(0);
        expectSameRobot(game.robot2, robot2);
    }
}

TEST_F(StartupTest, AWholeRunIsRepeatable)
{
    auto schedule = []() {
        scheduleClick(6 * second, computer2X, computer2Y);
        scheduleClick(7 * second, playX, playY);
        scheduleKeysAtRetrace(3, "e");
        scheduleKeysAtRetrace(4, "c");
        scheduleKeysAtRetrace(30, "x");
        scheduleKeysAtRetrace(60, esc + esc);
    };
    schedule();
    const LoggedRun first = runLogged();
    headlessReset();
    schedule();
    const LoggedRun second = runLogged();
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(second.status, 0);
    EXPECT_GT(first.log.size(), 100u * 20u); // the match and its end animation were shown
    EXPECT_EQ(first.log, second.log);
}
