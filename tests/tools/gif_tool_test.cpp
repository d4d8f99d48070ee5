// roboduel-headless --gif: the match frames as an animated GIF, read back with giflib.

#include <gtest/gtest.h>

#include <png.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/screen.h"
#include "tests/support/gif_frames.h"
#include "tests/support/tool_run.h"

namespace fs = std::filesystem;

namespace {

// A match of two computer players: Escape at frame 300 ends it (the scene spins away for
// 100 frames more), Escape in the menu quits. PNGs of three match frames.
const char* const computerMatch =
    "@5.35s click 140 135\n"
    "@5.7s  click 440 135\n"
    "@6s    click 280 320\n"
    "frame 1   png f1.png\n"
    "frame 41  png f41.png\n"
    "frame 101 png f101.png\n"
    "frame 239 png f239.png\n"
    "frame 300 key esc\n"
    "@60s   key esc\n";

// The run above shows 400 match frames (300 and the 100 of the end animation); the menu
// replaces the last one at once on the virtual clock, so the match lasts 399 frame times
// and its last frame is too short to be kept: 199 GIF frames of two, the last of three.
constexpr int matchFrameTimes = 399;
constexpr int matchGifFrames = 199;

// Microseconds of n frames at the display's rate.
double framesMicros(int n)
{
    return n * static_cast<double>(retraceMicrosNum) / retraceMicrosDen;
}

// A PNG written by the tool as 0xRRGGBB words.
std::vector<uint32_t> readPng(const fs::path& path)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    std::vector<uint32_t> rgb;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        ADD_FAILURE() << "cannot read " << path;
        return rgb;
    }
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(image));
    png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr);
    for (size_t i = 0; i + 2 < bytes.size(); i += 3) {
        rgb.push_back(static_cast<uint32_t>(bytes[i]) << 16 | static_cast<uint32_t>(bytes[i + 1]) << 8 | bytes[i + 2]);
    }
    return rgb;
}

// The PNG of a 640 x 350 page scaled to width x height by nearest rows and columns, as
// the GIF's colours would show it.
std::vector<uint32_t> scaledPng(const fs::path& path, int width, int height)
{
    const std::vector<uint32_t> page = readPng(path);
    std::vector<uint32_t> out;
    if (page.size() != 640u * 350u) {
        ADD_FAILURE() << path << " is not 640 x 350";
        return out;
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            out.push_back(page[static_cast<size_t>(y * 350 / height) * 640 + static_cast<size_t>(x * 640 / width)]);
        }
    }
    return out;
}

std::vector<uint32_t> colours(const DecodedGif& gif, size_t frame)
{
    std::vector<uint32_t> out;
    for (uint8_t index : gif.frames.at(frame).picture) {
        out.push_back(gif.palette.at(index));
    }
    return out;
}

DecodedGif decode(const fs::path& path)
{
    DecodedGif gif;
    std::string error;
    EXPECT_TRUE(decodeGif(path.string(), gif, error)) << error;
    return gif;
}

int totalDelay(const DecodedGif& gif)
{
    int sum = 0;
    for (const DecodedFrame& f : gif.frames) {
        sum += f.delay;
    }
    return sum;
}

} // namespace

// The whole run: every second match frame, the match's real length, the game's pictures.
TEST(GifTool, WritesTheMatchFramesAsTheGameShowsThem)
{
    ScratchFolder scratch;
    scratch.write("match.script", computerMatch);
    const ToolResult run = runHeadlessTool(scratch, "match.script --log /dev/null --gif match.gif");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("GIF of 199 frames"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("bytes a frame"), std::string::npos) << run.err;
    const DecodedGif gif = decode(scratch.path / "match.gif");
    EXPECT_EQ(gif.width, 640);
    EXPECT_EQ(gif.height, 480);
    EXPECT_EQ(gif.palette, std::vector<uint32_t>(std::begin(vgaPalette), std::end(vgaPalette)));
    EXPECT_TRUE(gif.loops);
    ASSERT_EQ(gif.frames.size(), static_cast<size_t>(matchGifFrames));
    EXPECT_LE(std::abs(totalDelay(gif) * 10000.0 - framesMicros(matchFrameTimes)), 10000.0);
    // GIF frame j shows match frame 2j + 1.
    EXPECT_EQ(colours(gif, 0), scaledPng(scratch.path / "f1.png", 640, 480));
    EXPECT_EQ(colours(gif, 50), scaledPng(scratch.path / "f101.png", 640, 480));
    // The menu before and after is not in it, and the match is under 1 MB.
    EXPECT_LT(fs::file_size(scratch.path / "match.gif"), 1000000u);
}

// A cut at another size starts and ends at the frames asked for.
TEST(GifTool, FromAndToCutTheMatchFrames)
{
    ScratchFolder scratch;
    scratch.write("match.script", computerMatch);
    const ToolResult run =
        runHeadlessTool(scratch, "match.script --log /dev/null --gif cut.gif --from 41 --to 240 --gif-size 320x240");
    ASSERT_EQ(run.status, 0) << run.err;
    const DecodedGif gif = decode(scratch.path / "cut.gif");
    EXPECT_EQ(gif.width, 320);
    EXPECT_EQ(gif.height, 240);
    ASSERT_EQ(gif.frames.size(), 100u);
    EXPECT_LE(std::abs(totalDelay(gif) * 10000.0 - framesMicros(200)), 10000.0);
    EXPECT_EQ(colours(gif, 0), scaledPng(scratch.path / "f41.png", 320, 240));
    EXPECT_EQ(colours(gif, 30), scaledPng(scratch.path / "f101.png", 320, 240));
    EXPECT_EQ(colours(gif, 99), scaledPng(scratch.path / "f239.png", 320, 240));
}

TEST(GifTool, BadGifOptionsExitWith2AndNothingRuns)
{
    ScratchFolder scratch;
    scratch.write("quit.script", "@6s key esc\n");
    struct Case {
        const char* arguments;
        const char* message;
    };
    const Case cases[] = {
        {"--gif a.gif --gif-size 0x480", "--gif-size"},
        {"--gif a.gif --gif-size 640", "--gif-size"},
        {"--gif a.gif --from 0", "--from"},
        {"--gif a.gif --from 10 --to 5", "comes after"},
        {"--to 5", "needs --gif"},
        {"--gif-size 320x240", "needs --gif"},
        {"--gif", "--gif"},
    };
    for (const Case& c : cases) {
        const ToolResult run = runHeadlessTool(scratch, std::string("quit.script --log /dev/null ") + c.arguments);
        EXPECT_EQ(run.status, 2) << c.arguments;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.arguments << ": " << run.err;
        EXPECT_EQ(run.err.find("Loading"), std::string::npos) << c.arguments;
    }
    EXPECT_EQ(scratch.names(), std::vector<std::string>{"quit.script"});
}

// An existing GIF is kept unless --force; a write that fails leaves no file under the
// name (nor a temporary one) and exits with 5.
TEST(GifTool, ExistingAndFailedOutputs)
{
    ScratchFolder scratch;
    scratch.write("match.script", computerMatch);
    scratch.write("old.gif", "old");
    scratch.write("plain", "x");
    const std::string run = "match.script --log /dev/null --to 60 ";

    ToolResult r = runHeadlessTool(scratch, run + "--gif old.gif");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("old.gif already exists (--force replaces it)"), std::string::npos) << r.err;
    EXPECT_EQ(fileBytes(scratch.path / "old.gif"), "old");

    r = runHeadlessTool(scratch, run + "--gif plain/a.gif");
    EXPECT_EQ(r.status, 5);
    EXPECT_NE(r.err.find("cannot write plain/a.gif: Not a directory"), std::string::npos) << r.err;

    r = runHeadlessTool(scratch, "match.script --log /dev/null --gif none.gif --from 100000");
    EXPECT_EQ(r.status, 5);
    EXPECT_NE(r.err.find("no picture"), std::string::npos) << r.err;

    // A file size limit makes writes fail part way, as a full disk does.
    r = runHeadlessTool(scratch, run + "--gif old.gif --force", "trap '' XFSZ; ulimit -f 40;");
    EXPECT_EQ(r.status, 5);
    EXPECT_NE(r.err.find("File too large"), std::string::npos) << r.err;
    EXPECT_EQ(fileBytes(scratch.path / "old.gif"), "old");
    EXPECT_EQ(scratch.names(), (std::vector<std::string>{"f1.png", "f101.png", "f239.png", "f41.png", "match.script",
                                                         "old.gif", "plain"}));

    r = runHeadlessTool(scratch, run + "--gif old.gif --force");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(decode(scratch.path / "old.gif").frames.size(), 30u);
}

// A recorded match written from its replay is the GIF of the match as it was played, and
// cuts of it are the same frames.
// Two computer players fought until one falls: the winner's name is held for 50 clock
// ticks, whose length in frames depends on where the ticks fall against the frames.
const char* const knockoutMatch =
    "@5.35s click 140 135\n"
    "@5.7s  click 440 135\n"
    "@6.1s  click 280 320\n"
    "@60s   key esc\n";

TEST(GifTool, AReplayOfAKnockoutGivesTheSameGifByteForByte)
{
    // The replay starts its match at another time of the clock than the run did: the held
    // name must last as long in both.
    ScratchFolder scratch;
    scratch.write("knockout.script", knockoutMatch);
    ToolResult r = runHeadlessTool(scratch, "knockout.script --log /dev/null --record knockout.rep --gif played.gif");
    ASSERT_EQ(r.status, 0) << r.err;
    r = runHeadlessTool(scratch, "--replay knockout.rep --log /dev/null --gif replayed.gif");
    ASSERT_EQ(r.status, 0) << r.err;
    const DecodedGif played = decode(scratch.path / "played.gif");
    const DecodedGif replayed = decode(scratch.path / "replayed.gif");
    ASSERT_EQ(played.frames.size(), replayed.frames.size());
    int longest = 0;
    for (size_t i = 0; i < played.frames.size(); ++i) {
        EXPECT_EQ(replayed.frames[i].delay, played.frames[i].delay) << "frame " << i;
        longest = std::max(longest, played.frames[i].delay);
    }
    EXPECT_GT(longest, 250) << "the winner's name is held (1/100 s)";
    EXPECT_EQ(fileBytes(scratch.path / "replayed.gif"), fileBytes(scratch.path / "played.gif"));
}

TEST(GifTool, AReplayGivesTheGifOfThePlayedMatch)
{
    ScratchFolder scratch;
    scratch.write("match.script", computerMatch);
    ToolResult r = runHeadlessTool(scratch, "match.script --log /dev/null --record match.rep --gif played.gif");
    ASSERT_EQ(r.status, 0) << r.err;
    r = runHeadlessTool(scratch, "--replay match.rep --log /dev/null --gif replayed.gif");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("GIF of 199 frames"), std::string::npos) << r.err;
    EXPECT_EQ(fileBytes(scratch.path / "replayed.gif"), fileBytes(scratch.path / "played.gif"));

    r = runHeadlessTool(scratch, "--replay match.rep --log /dev/null --gif cut.gif --from 41 --to 240");
    ASSERT_EQ(r.status, 0) << r.err;
    const DecodedGif played = decode(scratch.path / "played.gif");
    const DecodedGif cut = decode(scratch.path / "cut.gif");
    ASSERT_EQ(cut.frames.size(), 100u);
    ASSERT_GE(played.frames.size(), 120u);
    EXPECT_EQ(cut.frames[0].picture, played.frames[20].picture);
    EXPECT_EQ(cut.frames[99].picture, played.frames[119].picture);

    r = runHeadlessTool(scratch, "--replay match.rep --verify --gif verify.gif");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--verify draws no pictures"), std::string::npos) << r.err;
    r = runHeadlessTool(scratch, "--replay match.rep --log /dev/null --gif cut.gif");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("cut.gif already exists"), std::string::npos) << r.err;
}
