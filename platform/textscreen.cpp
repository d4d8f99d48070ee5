// The window's 80 x 25 text screen: what standard output shows before graphics start,
// with line ends, wrapping at the right edge and scrolling at the bottom.

#include "platform/present.h"
#include "platform/screen.h"
#include "platform/textscreen.h"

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

void putText(std::string_view s)
{
    for (const char ch : s) {
        putCharacter(static_cast<uint8_t>(ch));
    }
    ++text.version;
}

uint8_t textScreenChar(int row, int column)
{
    if (row < 0 || row >= textRows || column < 0 || column >= textColumns) {
        return 0;
    }
    return text.cells[row][column];
}

void textScreenCursor(int& row, int& column)
{
    row = text.row;
    column = text.column;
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
