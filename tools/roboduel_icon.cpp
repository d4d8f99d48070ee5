// roboduel_icon: draws the program's icon, the robot figure from the shape file, with the
// game's own rasterizer at each icon size, and writes it as palette PNGs (colour 0
// transparent) in the hicolor layout, and optionally as a C++ source with one size's
// pixels for the window's icon.

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "platform/graphics.h"
#include "platform/headless/headless.h"
#include "platform/screen.h"
#include "platform/system.h"
#include "render/projection.h"
#include "robot/motion.h"
#include "robot/robot.h"
#include "shell/placement.h"

namespace {

constexpr const char* programName = "roboduel_icon";

// The sizes desktops look for, in pixels.
constexpr int iconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
// The size embedded in the window.
constexpr int windowIconSize = 64;
// Share of the icon's side the figure spans along its longer side.
constexpr double figureShare = 0.92;
// Screen rows per icon row: 350 rows fill the height of a 4:3 picture 640 pixels wide.
constexpr double rowsPerPixel = 350.0 / 480.0;
// The figure is turned this far about the vertical and about the horizontal (degrees)
// for a three-quarter view from a little above.
constexpr int16_t viewTurn = -30;
constexpr int16_t viewTilt = -20;
// The icon shows parts 1..7 (head, torso, pelvis, arms): the whole figure is too thin
// for a square.
constexpr int shownParts = 7;
// Added to the z of the parts left out: beyond the eye, where no face is drawn.
constexpr double outOfView = 1e7;
// The nearest the figure's centre comes to the eye: its parts stay well in front of it.
constexpr double nearestDz = 300;
// Icons smaller than this are drawn this large and then reduced, so that the outlines
// do not swamp the faces.
constexpr int smallestDrawn = 96;
// Weight of an outline pixel (colour 15) against a face pixel when reducing.
constexpr int outlineWeight = 1;
constexpr int faceWeight = 3;
// The perspective's centre on screen (maxScreenX div 2, maxScreenY div 2).
constexpr double centreX = 319;
constexpr double centreY = 174;

enum OptionId { optShape, optOut, optSource, optHelp };

constexpr OptionRow iconOptions[] = {
    {optShape, "shape", 0, ArgumentKind::required, "FILE", "the shape file to draw (default: Rob.crd)"},
    {optOut, "out", 0, ArgumentKind::required, "DIR", "write DIR/NxN/apps/roboduel.png for every size"},
    {optSource, "source", 0, ArgumentKind::required, "FILE", "write the window icon's pixels as C++"},
    {optHelp, "help", 'h', ArgumentKind::none, nullptr, "show this text and exit"},
};

// A square icon in palette colours; 0 is transparent.
struct Icon {
    int size;
    std::vector<uint8_t> pixels; // size x size, row by row
};

// The bounding box of the non-black pixels of page 0; false when it is empty.
bool drawnBox(int& left, int& top, int& right, int& bottom)
{
    left = screenWidth;
    top = screenHeight;
    right = -1;
    bottom = -1;
    for (int y = 0; y < screenHeight; ++y) {
        for (int x = 0; x < screenWidth; ++x) {
            if (screen.pages[0][y][x] != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    return right >= 0;
}

// Draws the figure moved by dz along the view; returns its size as a share of an icon
// of `size` pixels (the larger of width and height, height in display rows).
double drawAt(const Robot& figure, double dz, int size)
{
    Robot moved = figure;
    moveRobot(moved, 0, 0, dz);
    clearPage();
    drawRobot(moved);
    int left = 0, top = 0, right = 0, bottom = 0;
    if (!drawnBox(left, top, right, bottom)) {
        return 0;
    }
    const double width = right - left + 1;
    const double height = (bottom - top + 1) / rowsPerPixel;
    return std::max(width, height) / size;
}

// Draws the figure at `size` pixels: brought to the distance where it spans the share
// wanted, then cut out and its rows stretched to square pixels.
Icon drawSquare(const Robot& figure, int size)
{
    // The drawn size grows as dz brings the figure towards the eye (at z 500).
    double far = -200000;
    double near = nearestDz;
    for (int step = 0; step < 60; ++step) {
        const double mid = (far + near) / 2;
        (drawAt(figure, mid, size) > figureShare ? near : far) = mid;
    }
    drawAt(figure, far, size);
    int left = 0, top = 0, right = 0, bottom = 0;
    drawnBox(left, top, right, bottom);
    const double middleX = (left + right + 1) / 2.0;
    const double middleY = (top + bottom + 1) / 2.0;
    Icon icon{size, std::vector<uint8_t>(static_cast<std::size_t>(size) * size, 0)};
    for (int row = 0; row < size; ++row) {
        const int y = static_cast<int>(std::floor(middleY + (row + 0.5 - size / 2.0) * rowsPerPixel));
        for (int column = 0; column < size; ++column) {
            const int x = static_cast<int>(std::floor(middleX + column + 0.5 - size / 2.0));
            if (x >= 0 && x < screenWidth && y >= 0 && y < screenHeight) {
                icon.pixels[static_cast<std::size_t>(row) * size + column] = screen.pages[0][y][x];
            }
        }
    }
    return icon;
}

// Reduces an icon by a whole factor: each block becomes its most common colour, outlines
// counting less than faces, and transparent when transparency fills half the block.
Icon reduce(const Icon& big, int factor)
{
    const int size = big.size / factor;
    Icon icon{size, std::vector<uint8_t>(static_cast<std::size_t>(size) * size, 0)};
    for (int row = 0; row < size; ++row) {
        for (int column = 0; column < size; ++column) {
            int weight[16] = {};
            int clear = 0;
            for (int dy = 0; dy < factor; ++dy) {
                for (int dx = 0; dx < factor; ++dx) {
                    const uint8_t c = big.pixels[static_cast<std::size_t>(row * factor + dy) * big.size + column * factor + dx];
                    clear += c == 0 ? 1 : 0;
                    weight[c] += c == 15 ? outlineWeight : faceWeight;
                }
            }
            int best = 0;
            if (clear * 2 < factor * factor) {
                best = 1;
                for (int c = 2; c < 16; ++c) {
                    if (weight[c] > weight[best]) {
                        best = c;
                    }
                }
            }
            icon.pixels[static_cast<std::size_t>(row) * size + column] = static_cast<uint8_t>(best);
        }
    }
    return icon;
}

// Draws the icon of one size, small ones large first.
Icon drawIcon(const Robot& figure, int size)
{
    const int factor = (smallestDrawn + size - 1) / size;
    if (factor <= 1) {
        return drawSquare(figure, size);
    }
    return reduce(drawSquare(figure, size * factor), factor);
}

// The figure from the waist up as it stands at the start of a match, turned for a
// three-quarter view and centred on the perspective's centre.
Robot makeFigure(const std::string& shapePath)
{
    Robot figure{};
    loadRobot(figure, shapePath);
    resetFaceColours(figure);
    setStartPose(figure);
    leanUpperBody(figure);
    turnRobot(figure, viewTurn, 1);
    turnRobot(figure, viewTilt, 0);
    for (int p = shownParts + 1; p <= partCount; ++p) {
        for (Point3& corner : figure.parts[p].corners) {
            corner.z += outOfView;
        }
    }
    Point3 sum{0, 0, 0};
    for (int p = 1; p <= shownParts; ++p) {
        const Point3 c = partCentre(figure.parts[p]);
        sum.x += c.x;
        sum.y += c.y;
        sum.z += c.z;
    }
    moveRobot(figure, centreX - sum.x / shownParts, centreY - sum.y / shownParts, -sum.z / shownParts);
    return figure;
}

// Writes the icon to an open file as a 4-bit palette PNG in the 16 colours, colour 0
// transparent.
bool writePngTo(const Icon& icon, std::FILE* f)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, icon.size, icon.size, 4, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[16];
    for (int i = 0; i < 16; ++i) {
        palette[i] = {static_cast<png_byte>(vgaPalette[i] >> 16), static_cast<png_byte>(vgaPalette[i] >> 8),
                      static_cast<png_byte>(vgaPalette[i])};
    }
    png_set_PLTE(png, info, palette, 16);
    png_byte transparent = 0;
    png_set_tRNS(png, info, &transparent, 1, nullptr);
    png_write_info(png, info);
    png_set_packing(png);
    for (int row = 0; row < icon.size; ++row) {
        png_write_row(png, icon.pixels.data() + static_cast<std::size_t>(row) * icon.size);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool writePng(const Icon& icon, const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        return false;
    }
    const bool written = writePngTo(icon, f);
    return std::fclose(f) == 0 && written;
}

// Writes the icon as 0xAARRGGBB words, colour 0 fully transparent.
bool writeSource(const Icon& icon, const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr) {
        return false;
    }
    std::fprintf(f, "// Made by roboduel_icon from the shape file: the window's icon.\n"
                    "#include \"platform/sdl/window_icon.h\"\n\n"
                    "const uint32_t windowIconPixels[windowIconSide * windowIconSide] = {\n");
    for (std::size_t i = 0; i < icon.pixels.size(); ++i) {
        const uint8_t c = icon.pixels[i];
        const uint32_t argb = c == 0 ? 0 : 0xff000000u | vgaPalette[c];
        std::fprintf(f, "%s0x%08x,%s", i % 8 == 0 ? "    " : "", argb, i % 8 == 7 ? "\n" : " ");
    }
    std::fprintf(f, "};\n");
    return std::fclose(f) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    CommandLine line;
    std::string error = parseCommandLine(iconOptions, argc, argv, line);
    std::string shapePath = "Rob.crd";
    std::string outDir;
    std::string sourcePath;
    for (const GivenOption& given : line.options) {
        switch (given.row->id) {
        case optShape:
            shapePath = given.value;
            break;
        case optOut:
            outDir = given.value;
            break;
        case optSource:
            sourcePath = given.value;
            break;
        case optHelp:
            std::printf("usage: %s [--shape FILE] [--out DIR] [--source FILE]\n", programName);
            printOptionTable(stdout, iconOptions);
            return 0;
        }
    }
    if (error.empty() && !line.positionals.empty()) {
        error = "unexpected argument '" + line.positionals.front() + "'";
    }
    if (!error.empty()) {
        return reportUsageError(stderr, programName, error);
    }

    headlessReset();
    int status = 0;
    try {
        openGraphics("");
        const Robot figure = makeFigure(shapePath);
        for (int size : iconSizes) {
            const Icon icon = drawIcon(figure, size);
            if (!outDir.empty()) {
                const std::string folder = outDir + "/" + std::to_string(size) + "x" + std::to_string(size) + "/apps";
                std::error_code ignored;
                std::filesystem::create_directories(folder, ignored);
                if (!writePng(icon, folder + "/roboduel.png")) {
                    std::fprintf(stderr, "%s: cannot write %s/roboduel.png\n", programName, folder.c_str());
                    status = 1;
                }
            }
            if (size == windowIconSize && !sourcePath.empty() && !writeSource(icon, sourcePath)) {
                std::fprintf(stderr, "%s: cannot write %s\n", programName, sourcePath.c_str());
                status = 1;
            }
        }
    } catch (const ProgramExit& exit) {
        // The shape file could not be read; the reader has said why.
        return exit.status;
    }
    return status;
}
