// The program's spine: the loading line, the graphics, and the menu/match loop.

#include "shell/startup.h"

#include <filesystem>
#include <system_error>

#include "install_paths.h"

#include "platform/console.h"
#include "platform/gamepad.h"
#include "platform/graphics.h"
#include "platform/random.h"
#include "platform/system.h"
#include "platform/timer.h"
#include "match/step.h"
#include "robot/motion.h"
#include "shell/match.h"
#include "shell/netplay.h"
#include "shell/placement.h"

GameRecords game;

std::string directoryOfPath(const std::string& path)
{
    // A program named without any folder lies in the current one.
    if (path.find('/') == std::string::npos) {
        return "./";
    }
    const std::size_t n = path.size();
    if (n <= 1) {
        return path;
    }
    // Positions are counted from 1: examine n-1 down to 1, stop at the first "/".
    std::size_t k = n - 1;
    while (k > 1 && path[k - 1] != '/') {
        --k;
    }
    if (k > 1) {
        return path.substr(0, k);
    }
    // Only the first character is left. A path like "/roboduel" lies in the root,
    // whose directory is "/" (the scan alone would give the program file itself).
    if (path[0] == '/') {
        return "/";
    }
    return path;
}

std::string programDirectory()
{
    // The folder of the whole path: paths here may be longer than 255 characters.
    return directoryOfPath(runningProgramPath());
}

std::string shapeDirectory()
{
    const std::string own = programDirectory();
    std::error_code error;
    if (std::filesystem::exists(own + "Rob.crd", error)) {
        return own;
    }
    // An installed program keeps the shape file in the data folder beside its own.
    const std::filesystem::path installed = own + installedDataFromProgram + "Rob.crd";
    if (std::filesystem::exists(installed, error)) {
        const std::filesystem::path folder = std::filesystem::canonical(installed.parent_path(), error);
        if (!error) {
            return folder.string() + "/";
        }
    }
    // Neither: the program's folder, so that the error names the file beside the program.
    return own;
}

void applySettings(const MatchSettings& settings, int16_t& gameSpeed, Robot& robot1, Robot& robot2)
{
    gameSpeed = settings.gameSpeedSetting;
    Robot* robots[3] = {nullptr, &robot1, &robot2};
    for (int p = 1; p <= 2; ++p) {
        const PlayerSettings& player = settings.players[p];
        robots[p]->name = player.robotName;
        robots[p]->computerPlayed = player.byComputer;
        robots[p]->computerSpeed = static_cast<int16_t>(player.computerSpeedSetting + 9);
    }
}

void prepareMatch(uint32_t starSeed)
{
    // Each step relies on the positions the earlier ones made.
    // Robot 2 is read from the very file robot 1 was read from, whatever its spelling.
    game.shapeFile = loadRobot(game.robot1, game.startDirectory + "Rob.crd");
    loadRobot(game.robot2, game.shapeFile);
    resetFaceColours(game.robot1);
    resetFaceColours(game.robot2);
    setStartPose(game.robot1);
    setStartPose(game.robot2);
    placeRobots(game.robot1, game.robot2);
    leanUpperBody(game.robot1);
    leanUpperBody(game.robot2);
    makeFloor(game.robot1, game.robot2, game.floor);
    setUpCamera(game.robot1, game.robot2, game.floor, game.camera);
    game.starSeed = starSeed;
    makeStarfield(game.stars, game.random, starSeed);
    applySettings(game.settings, game.gameSpeed, game.robot1, game.robot2);
}

void runMatch(ReplayRecorder* recorder, SyncTest* syncTest)
{
    resetMatch(game.match, game.robot1, game.robot2, game.floor, game.stars, game.camera, game.random,
               game.gameSpeed);
    openMatch(game.match, &game.pages);
    if (recorder) {
        uint64_t shapeHash = 0;
        hashFileBytes(game.shapeFile, shapeHash);
        recordMatchStart(*recorder, game.settings, game.starSeed, shapeHash, game.match);
    }
    playMatch(game.match, game.pages, recorder, syncTest);
}

int runProgram()
{
    return runProgram(nullptr);
}

int runProgram(ReplayRecorder* recorder, SyncTest* syncTest)
{
    bool graphicsOpen = false;
    try {
        // Every run starts from empty records, as a fresh program would.
        game = GameRecords{};

        game.startDirectory = shapeDirectory();
        // A port that cannot be opened or a host that cannot be found is said at once.
        if (netPlayOptions.role != NetRole::none) {
            const int status = openNetPlay();
            if (status != 0) return status;
        }
        writeText(game.startDirectory);
        writeText("\n");
        writeText("Loading.");
        for (int i = 0; i < 9; ++i) {
            waitTicks(10);
            writeText(".");
        }

        openGraphics(game.startDirectory);
        graphicsOpen = true;

        if (netPlayOptions.role != NetRole::none) {
            const int status = runNetPlay(recorder);
            closeGraphics();
            return status;
        }
        while (runMenu(game.settings)) {
            prepareMatch(clockSeed());
            setPadPlayers(!game.robot1.computerPlayed, !game.robot2.computerPlayed);
            runMatch(recorder, syncTest);
        }
        closeGraphics();
        return 0;
    } catch (const ProgramExit& exit) {
        if (graphicsOpen) {
            closeGraphics();
        }
        return exit.status;
    }
}
