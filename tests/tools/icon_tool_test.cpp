// The icon maker, run as a program the way the build runs it.

#include <gtest/gtest.h>
#include <png.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/screen.h"

namespace fs = std::filesystem;

namespace {

// Resolves the running program's own link under Linux's /proc, so the result does not depend on
// the folder the test was started from.
fs::path binFolder()
{
    return fs::canonical("/proc/self/exe").parent_path();
}

// Owns its folder: the destructor also runs when an ASSERT leaves a test early. Don't copy it,
// since each copy would delete the same folder.
struct Scratch {
    fs::path path;
    Scratch()
    {
        // mkdtemp writes the chosen name over the six X's, so this must be a writable array.
        char name[] = "/tmp/roboduel-icon-XXXXXX";
        path = mkdtemp(name);
    }
    ~Scratch() { fs::remove_all(path); }
};

// The arguments go to a shell as they stand, so callers put paths in single quotes. Returns -1
// when there is no normal exit status to report.
int runIcon(const std::string& arguments)
{
    std::string command = "'";
    command += (binFolder() / "roboduel_icon").string();
    command += "' " + arguments + " >/dev/null 2>&1";
    const int raw = std::system(command.c_str());
    return raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// A palette PNG read back: its size, palette indices and which index is transparent.
struct PaletteImage {
    int width = 0, height = 0;
    bool palette = false;
    // Stays -1 when no palette entry is fully transparent.
    int transparentIndex = -1;
    // One byte per pixel without row padding: (x, y) is at y * width + x.
    std::vector<uint8_t> pixels;
};

// Reads an open PNG file; an empty image on failure.
PaletteImage readPng(std::FILE* f)
{
    PaletteImage image;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here. A fresh image is returned so that a half-read
    // one never reaches the caller.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return PaletteImage{};
    }
    png_init_io(png, f);
    png_read_info(png, info);
    image.width = static_cast<int>(png_get_image_width(png, info));
    image.height = static_cast<int>(png_get_image_height(png, info));
    image.palette = png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE;
    png_bytep alpha = nullptr;
    int alphaCount = 0;
    // For a palette image tRNS holds alpha values by palette index, starting at 0, so the position
    // of the first zero is the transparent index: {0, 255} gives 0.
    if (png_get_tRNS(png, info, &alpha, &alphaCount, nullptr) != 0) {
        // No loop counter here: it could be clobbered by libpng's longjmp.
        const png_bytep zero = std::find(alpha, alpha + alphaCount, png_byte{0});
        if (zero != alpha + alphaCount) {
            image.transparentIndex = static_cast<int>(zero - alpha);
        }
    }
    // Spreads pixels of under 8 bits to a byte each. It must precede png_read_update_info;
    // otherwise a 4-bit row of 16 pixels would fill only 8 bytes.
    png_set_packing(png);
    png_read_update_info(png, info);
    image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
    for (int row = 0; row < image.height; ++row) {
        png_read_row(png, image.pixels.data() + static_cast<std::size_t>(row) * image.width, nullptr);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return image;
}

PaletteImage readPalettePng(const fs::path& path)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        return PaletteImage{};
    }
    // readPng leaves the file open on success and on failure alike, so it is closed once here.
    PaletteImage image = readPng(f);
    std::fclose(f);
    return image;
}

TEST(IconTool, DrawsTheFigureAtEverySizeAndTheWindowIconMatchesIts64PixelPng)
{
    Scratch scratch;
    const fs::path source = scratch.path / "window_icon.cpp";
    ASSERT_EQ(runIcon("--shape '" + (binFolder() / "Rob.crd").string() + "' --out '" + scratch.path.string() +
                      "' --source '" + source.string() + "'"),
              0);
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(size);
        const std::string side = std::to_string(size);
        const PaletteImage icon = readPalettePng(scratch.path / (side + "x" + side) / "apps" / "roboduel.png");
        ASSERT_EQ(icon.width, size);
        ASSERT_EQ(icon.height, size);
        EXPECT_TRUE(icon.palette);
        EXPECT_EQ(icon.transparentIndex, 0);
        // The figure is centred, spans most of the icon along its longer side, leaves the
        // corners clear, and shows several of its face colours.
        int left = size, right = -1, top = size, bottom = -1;
        std::set<int> colours;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const int c = icon.pixels[static_cast<std::size_t>(y) * size + x];
                if (c != 0) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                    colours.insert(c);
                }
            }
        }
        // right is still -1 if every pixel had index 0.
        ASSERT_GE(right, 0);
        const int span = std::max(right - left + 1, bottom - top + 1);
        // Integer arithmetic: size 16 needs a span of at least 12, size 256 at least 204.
        EXPECT_GE(span, size * 8 / 10);
        // left + right is twice the centre, which avoids halves: columns 2 to 13 of 16 give 15,
        // exactly size - 1. A difference of 3 means 1.5 pixels off centre.
        EXPECT_LE(std::abs((left + right) - (size - 1)), 3);
        EXPECT_LE(std::abs((top + bottom) - (size - 1)), 3);
        EXPECT_EQ(icon.pixels.front(), 0);
        EXPECT_EQ(icon.pixels.back(), 0);
        EXPECT_GE(colours.size(), 3u);
    }

    // The window's icon: the 64-pixel picture as 0xAARRGGBB words, colour 0 clear.
    const PaletteImage png64 = readPalettePng(scratch.path / "64x64" / "apps" / "roboduel.png");
    ASSERT_EQ(png64.pixels.size(), 64u * 64u);
    std::ifstream in(source);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<uint32_t> words;
    // Each "0x" in the generated source counts as a pixel, so one anywhere else in it would upset
    // the size check below. The ten characters taken are the prefix and eight digits.
    for (std::size_t at = text.find("0x"); at != std::string::npos; at = text.find("0x", at + 2)) {
        words.push_back(static_cast<uint32_t>(std::stoul(text.substr(at, 10), nullptr, 16)));
    }
    ASSERT_EQ(words.size(), png64.pixels.size());
    for (std::size_t i = 0; i < words.size(); ++i) {
        const uint8_t c = png64.pixels[i];
        // The OR binds tighter than ?:, so index 0 gives a wholly zero word and other indices get
        // full alpha.
        ASSERT_EQ(words[i], c == 0 ? 0u : 0xff000000u | vgaPalette[c]) << "pixel " << i;
    }
}

TEST(IconTool, BadInputEndsWithAStatus)
{
    Scratch scratch;
    EXPECT_EQ(runIcon("--bogus"), 2);
    EXPECT_EQ(runIcon("--shape '" + (scratch.path / "none.crd").string() + "' --out '" + scratch.path.string() + "'"), 2);
    // A failed shape load must end before even the first size's folder is made.
    EXPECT_FALSE(fs::exists(scratch.path / "16x16"));
}

} // namespace
