// The GIF writer on made-up pages, read back with giflib's decoder.

#include <gtest/gtest.h>

#include "gif/gif.h"
#include "tests/support/gif_frames.h"
#include "tests/support/tool_run.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const uint32_t testPalette[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// Start of the n-th 70.086 Hz frame in µs, as the display's retraces come.
uint64_t frameMicros(uint64_t n)
{
    return n * 14368000 / 1007;
}

using Page = std::vector<uint8_t>;

// A page using all 16 colours in blocks, with a small mark that moves with n.
Page testPage(int n)
{
    Page page(640 * 350);
    for (int y = 0; y < 350; ++y) {
        for (int x = 0; x < 640; ++x) {
            page[static_cast<size_t>(y) * 640 + x] = static_cast<uint8_t>((x / 40 + y / 25) % 16);
        }
    }
    const int mx = (n * 7) % 600, my = (n * 3) % 320;
    for (int y = my; y < my + 20; ++y) {
        for (int x = mx; x < mx + 30; ++x) {
            page[static_cast<size_t>(y) * 640 + x] = static_cast<uint8_t>(n % 16);
        }
    }
    return page;
}

DecodedGif decode(const fs::path& path)
{
    DecodedGif gif;
    std::string error;
    EXPECT_TRUE(decodeGif(path.string(), gif, error)) << error;
    return gif;
}

// Writes pages 0..count-1 at the display's frame rate, ending when the next frame would start.
bool writeFrames(const fs::path& out, int count, GifSize size = {640, 480})
{
    GifWriter w;
    if (!gifOpen(w, out.string(), testPalette, size, false)) {
        return false;
    }
    for (int n = 0; n < count; ++n) {
        gifAddPage(w, testPage(n).data(), 1000000 + frameMicros(n));
    }
    return gifClose(w, 1000000 + frameMicros(count));
}

// Sum of the first k delays.
int delaySum(const DecodedGif& gif, size_t k)
{
    int sum = 0;
    for (size_t i = 0; i < k && i < gif.frames.size(); ++i) {
        sum += gif.frames[i].delay;
    }
    return sum;
}

} // namespace

// Every frame, expanded, is the page it stands for scaled by whole rows and columns, in
// the exact 16 colours, at every size; the animation loops.
TEST(GifWriter, FramesAreThePagesScaledInTheExactPalette)
{
    const GifSize sizes[] = {{640, 480}, {640, 350}, {320, 240}, {1280, 700}, {100, 999}};
    for (const GifSize size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        ScratchFolder scratch;
        const fs::path out = scratch.path / "a.gif";
        ASSERT_TRUE(writeFrames(out, 20, size));
        const DecodedGif gif = decode(out);
        EXPECT_EQ(gif.width, size.width);
        EXPECT_EQ(gif.height, size.height);
        EXPECT_EQ(gif.palette, std::vector<uint32_t>(std::begin(testPalette), std::end(testPalette)));
        EXPECT_FALSE(gif.localPalettes);
        EXPECT_TRUE(gif.loops);
        ASSERT_EQ(gif.frames.size(), 10u);
        EXPECT_EQ(gif.frames[0].width, size.width);
        EXPECT_EQ(gif.frames[0].height, size.height);
        for (size_t j = 0; j < gif.frames.size(); ++j) {
            EXPECT_EQ(gif.frames[j].disposal, 1) << "frame " << j;
            EXPECT_EQ(gif.frames[j].picture, scalePicture(testPage(static_cast<int>(2 * j)).data(), size.width, size.height))
                << "frame " << j;
        }
    }
}

TEST(GifWriter, DefaultSizeRepeatsEachPageRowOnceOrTwice)
{
    // Each page row carries its number in its first three pixels (base 16).
    Page page = testPage(0);
    for (int y = 0; y < 350; ++y) {
        for (int d = 0; d < 3; ++d) {
            page[static_cast<size_t>(y) * 640 + d] = static_cast<uint8_t>((y >> (4 * d)) & 15);
        }
    }
    ScratchFolder scratch;
    const fs::path out = scratch.path / "a.gif";
    GifWriter w;
    ASSERT_TRUE(gifOpen(w, out.string(), testPalette, {gifDefaultWidth, gifDefaultHeight}, false));
    gifAddPage(w, page.data(), 0);
    ASSERT_TRUE(gifClose(w, frameMicros(2)));
    const DecodedGif gif = decode(out);
    ASSERT_EQ(gif.height, 480);
    ASSERT_EQ(gif.frames.size(), 1u);
    // The rows in order: every page row, none skipped, each once or twice, whole.
    std::vector<int> times(350, 0);
    int last = 0;
    for (int y = 0; y < 480; ++y) {
        const uint8_t* row = gif.frames[0].picture.data() + static_cast<size_t>(y) * 640;
        const int source = row[0] | row[1] << 4 | row[2] << 8;
        ASSERT_LT(source, 350);
        ASSERT_TRUE(source == last || source == last + 1) << "row " << y;
        ASSERT_TRUE(std::equal(row, row + 640, page.data() + static_cast<size_t>(source) * 640)) << "row " << y;
        ++times[static_cast<size_t>(source)];
        last = source;
    }
    for (int r = 0; r < 350; ++r) {
        EXPECT_TRUE(times[static_cast<size_t>(r)] == 1 || times[static_cast<size_t>(r)] == 2) << "page row " << r;
    }
}

// Every second frame is written; delays are whole 1/100 s, at least 2, and every running
// total is within 1/100 s of the real time of the frames it covers.
TEST(GifWriter, EverySecondFrameWithRunningTimeTrue)
{
    for (const int count : {1, 2, 3, 4, 301, 300}) {
        SCOPED_TRACE("frames " + std::to_string(count));
        ScratchFolder scratch;
        const fs::path out = scratch.path / "a.gif";
        ASSERT_TRUE(writeFrames(out, count));
        const DecodedGif gif = decode(out);
        ASSERT_EQ(gif.frames.size(), static_cast<size_t>(std::max(1, count / 2)));
        for (size_t j = 0; j < gif.frames.size(); ++j) {
            if (count > 1) {
                EXPECT_GE(gif.frames[j].delay, 2) << "frame " << j;
            }
            // The frame after j starts with page 2(j+1), or the end of the last page.
            const uint64_t end = j + 1 < gif.frames.size() ? frameMicros(2 * (j + 1)) : frameMicros(count);
            EXPECT_LE(std::abs(delaySum(gif, j + 1) * 10000.0 - static_cast<double>(end)), 10000.0) << "frame " << j;
        }
    }
}

// A page that stays long (a held message) is shown even when it came soon after the last
// frame written, and pages that look the same make one longer frame.
TEST(GifWriter, LongPageIsKeptAndEqualPagesMerge)
{
    ScratchFolder scratch;
    const fs::path out = scratch.path / "a.gif";
    GifWriter w;
    ASSERT_TRUE(gifOpen(w, out.string(), testPalette, {640, 480}, false));
    // Pages 0..3 at the frame rate; page 3 then stays for 2.7 s. Pages 4 and 5 equal page 3's successor.
    for (int n = 0; n < 4; ++n) {
        gifAddPage(w, testPage(n).data(), frameMicros(n));
    }
    const uint64_t after = frameMicros(3) + 2700000;
    gifAddPage(w, testPage(4).data(), after);
    gifAddPage(w, testPage(4).data(), after + frameMicros(2));
    gifAddPage(w, testPage(4).data(), after + frameMicros(4));
    ASSERT_TRUE(gifClose(w, after + frameMicros(6)));
    const DecodedGif gif = decode(out);
    ASSERT_EQ(gif.frames.size(), 4u);
    EXPECT_EQ(gif.frames[0].picture, scalePicture(testPage(0).data(), 640, 480));
    EXPECT_EQ(gif.frames[1].picture, scalePicture(testPage(2).data(), 640, 480));
    EXPECT_EQ(gif.frames[2].picture, scalePicture(testPage(3).data(), 640, 480));
    EXPECT_EQ(gif.frames[3].picture, scalePicture(testPage(4).data(), 640, 480));
    EXPECT_NEAR(gif.frames[2].delay, 270, 1);
    EXPECT_NEAR(gif.frames[3].delay, std::round(frameMicros(6) / 10000.0), 1);
    EXPECT_NEAR(delaySum(gif, 4), std::round((after + frameMicros(6)) / 10000.0), 1);
    EXPECT_EQ(gifStats(w).frames, 4u);
    EXPECT_EQ(gifStats(w).bytes, fs::file_size(out));
}

// Time between a cut and the next page is left out of the animation.
TEST(GifWriter, CutLeavesTheGapOut)
{
    ScratchFolder scratch;
    const fs::path out = scratch.path / "a.gif";
    GifWriter w;
    ASSERT_TRUE(gifOpen(w, out.string(), testPalette, {640, 480}, false));
    for (int n = 0; n < 10; ++n) {
        gifAddPage(w, testPage(n).data(), frameMicros(n));
    }
    gifCut(w, frameMicros(10));
    const uint64_t later = 60000000;
    for (int n = 10; n < 20; ++n) {
        gifAddPage(w, testPage(n).data(), later + frameMicros(n - 10));
    }
    ASSERT_TRUE(gifClose(w, later + frameMicros(10)));
    const DecodedGif gif = decode(out);
    ASSERT_EQ(gif.frames.size(), 10u);
    EXPECT_NEAR(delaySum(gif, 5), frameMicros(10) / 10000.0, 1.0);
    EXPECT_NEAR(delaySum(gif, 10), frameMicros(20) / 10000.0, 1.0);
    EXPECT_EQ(gif.frames[5].picture, scalePicture(testPage(10).data(), 640, 480));
    EXPECT_EQ(gifStats(w).micros, frameMicros(20));
}

// After the first frame only the changed rectangle is stored; unchanged pixels in it are
// transparent, with an index no changed pixel needs, or none when all 16 colours change.
TEST(GifWriter, LaterFramesStoreTheChangedRectangle)
{
    ScratchFolder scratch;
    const fs::path out = scratch.path / "a.gif";
    GifWriter w;
    ASSERT_TRUE(gifOpen(w, out.string(), testPalette, {640, 350}, false));
    Page page(640 * 350, 0);
    gifAddPage(w, page.data(), 0);
    page[100 * 640 + 200] = 5;
    page[120 * 640 + 260] = 0; // unchanged
    page[130 * 640 + 250] = 9;
    gifAddPage(w, page.data(), frameMicros(2));
    // Every colour, 0 included, changes somewhere: no index is free for transparency.
    Page all = page;
    for (int c = 0; c < 16; ++c) {
        all[200 * 640 + 10 + c] = static_cast<uint8_t>(c);
        all[201 * 640 + 10 + c] = static_cast<uint8_t>((c + 1) % 16);
    }
    all[100 * 640 + 200] = 0;
    gifAddPage(w, all.data(), frameMicros(4));
    ASSERT_TRUE(gifClose(w, frameMicros(6)));
    const DecodedGif gif = decode(out);
    ASSERT_EQ(gif.frames.size(), 3u);
    const DecodedFrame& f = gif.frames[1];
    EXPECT_EQ(f.left, 200);
    EXPECT_EQ(f.top, 100);
    EXPECT_EQ(f.width, 51);
    EXPECT_EQ(f.height, 31);
    EXPECT_NE(f.transparent, -1);
    EXPECT_NE(f.transparent, 5);
    EXPECT_NE(f.transparent, 9);
    EXPECT_EQ(f.picture, page);
    EXPECT_EQ(gif.frames[2].transparent, -1);
    EXPECT_EQ(gif.frames[2].picture, all);
}

TEST(GifWriter, RefusesAnExistingFileUnlessReplacing)
{
    ScratchFolder scratch;
    const fs::path out = scratch.path / "a.gif";
    std::ofstream(out) << "old";
    GifWriter w;
    EXPECT_FALSE(gifOpen(w, out.string(), testPalette, {640, 480}, false));
    EXPECT_NE(gifError(w).find("exists"), std::string::npos) << gifError(w);
    EXPECT_EQ(fileBytes(out), "old");
    ASSERT_TRUE(writeFrames(scratch.path / "b.gif", 4));
    GifWriter r;
    ASSERT_TRUE(gifOpen(r, out.string(), testPalette, {640, 480}, true));
    gifAddPage(r, testPage(0).data(), 0);
    ASSERT_TRUE(gifClose(r, frameMicros(2)));
    EXPECT_EQ(decode(out).frames.size(), 1u);
    EXPECT_EQ(scratch.names().size(), 2u);
}

// Failures leave nothing under the final name and no temporary file: a folder that is a
// file, a file system that fills up half way (a file size limit), nothing to write.
TEST(GifWriter, FailedWritesLeaveNoFile)
{
    ScratchFolder scratch;
    std::ofstream(scratch.path / "plain") << "x";
    GifWriter w;
    EXPECT_FALSE(gifOpen(w, (scratch.path / "plain" / "a.gif").string(), testPalette, {640, 480}, false));
    EXPECT_NE(gifError(w).find("Not a directory"), std::string::npos) << gifError(w);

    GifWriter empty;
    ASSERT_TRUE(gifOpen(empty, (scratch.path / "empty.gif").string(), testPalette, {640, 480}, false));
    EXPECT_FALSE(gifClose(empty, 1000));
    EXPECT_NE(gifError(empty).find("no picture"), std::string::npos) << gifError(empty);

    const fs::path old = scratch.path / "old.gif";
    std::ofstream(old) << "old";
    // In a child with a file size limit: writes past it fail with EFBIG, as on a full disk.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{20000, 20000};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::mt19937 noise(1);
        Page page(640 * 350);
        GifWriter big;
        if (!gifOpen(big, old.string(), testPalette, {640, 480}, true)) {
            _exit(10);
        }
        for (int n = 0; n < 6; ++n) {
            for (uint8_t& p : page) {
                p = static_cast<uint8_t>(noise() % 16);
            }
            gifAddPage(big, page.data(), frameMicros(2 * static_cast<uint64_t>(n)));
        }
        const bool ok = gifClose(big, frameMicros(12));
        const bool said = gifError(big).find("File too large") != std::string::npos;
        _exit(ok ? 11 : said ? 0 : 12);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(fileBytes(old), "old");
    EXPECT_EQ(scratch.names(), (std::vector<std::string>{"old.gif", "plain"}));
}
