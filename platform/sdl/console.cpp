// Standard output and the window's 80 x 25 text screen that mirrors it.

#include <cstdio>

#include "platform/console.h"
#include "platform/present.h"
#include "platform/screen.h"
#include "platform/sdl/backend.h"
#include "platform/system.h"

namespace {

constexpr int textColumns = 80;
constexpr int textRows = 25;
constexpr int cellHeight = 16; // each font row drawn twice
constexpr int textForeground = 7;
constexpr int textBackground = 0;

// The characters on the text screen and the cursor.
struct TextScreen {
    uint8_t cells[textRows][textColumns];
    int row;
    int column;
    uint32_t version;
};

TextScreen text = {{}, 0, 0, 1};

void newLine()
{
    text.column = 0;
    if (text.row < textRows - 1) {
        ++text.row;
        return;
    }
    for (int r = 1; r < textRows; ++r) {
        for (int c = 0; c < textColumns; ++c) {
            text.cells[r - 1][c] = text.cells[r][c];
        }
    }
    for (int c = 0; c < textColumns; ++c) {
        text.cells[textRows - 1][c] = ' ';
    }
}

void putCharacter(uint8_t ch)
{
    switch (ch) {
    case '\n':
        newLine();
        return;
    case '\r':
        text.column = 0;
        return;
    case '\b':
        if (text.column > 0) {
            --text.column;
        }
        return;
    case '\t':
        text.column = (text.column / 8 + 1) * 8;
        if (text.column >= textColumns) {
            newLine();
        }
        return;
    case '\a':
        return;
    default:
        break;
    }
    text.cells[text.row][text.column] = ch;
    // Writing the last column moves the cursor on to the next line at once, as the PC does.
    if (++text.column == textColumns) {
        newLine();
    }
}

} // namespace

void clearTextScreen()
{
    for (auto& row : text.cells) {
        for (auto& cell : row) {
            cell = ' ';
        }
    }
    text.row = 0;
    text.column = 0;
    ++text.version;
}

void writeText(std::string_view s)
{
    if (!s.empty()) {
        const size_t written = std::fwrite(s.data(), 1, s.size(), stdout);
        if (written != s.size()) {
            runtimeError(101, "standard output");
        }
    }
    if (std::fflush(stdout) != 0) {
        runtimeError(101, "standard output");
    }
    for (const char ch : s) {
        putCharacter(static_cast<uint8_t>(ch));
    }
    ++text.version;
}

uint32_t textScreenVersion()
{
    return text.version;
}

void renderTextScreen(uint32_t* pixels, int pitchPixels)
{
    const uint32_t fg = paletteArgb[textForeground];
    const uint32_t bg = paletteArgb[textBackground];
    for (int r = 0; r < textRows; ++r) {
        for (int line = 0; line < cellHeight; ++line) {
            uint32_t* dst = pixels + static_cast<long>(r * cellHeight + line) * pitchPixels;
            for (int c = 0; c < textColumns; ++c) {
                const uint8_t bits = font8x8[text.cells[r][c]][line / 2];
                for (int b = 0; b < 8; ++b) {
                    dst[c * 8 + b] = (bits & (0x80u >> b)) ? fg : bg;
                }
            }
        }
    }
}
