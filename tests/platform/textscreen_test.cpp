// The text screen the window and the browser draw needs neither; the tests check it alone.
#include "platform/present.h"
#include "platform/screen.h"
#include "platform/textscreen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Reads a row back through textScreenChar, cell by cell. Trailing spaces are dropped, so a row of
// blanks compares equal to an empty string.
std::string rowText(int row)
{
    std::string s;
    for (int c = 0; c < 80; ++c) {
        const uint8_t ch = textScreenChar(row, c);
        // A zero cell shows as a question mark, so a cell holding zero instead of a space fails
        // the comparison.
        s += ch == 0 ? '?' : static_cast<char>(ch);
    }
    while (!s.empty() && s.back() == ' ') {
        s.pop_back();
    }
    return s;
}

struct Cursor {
    int row, column;
};

Cursor cursor()
{
    Cursor c{};
    textScreenCursor(c.row, c.column);
    return c;
}

class TextScreenTest : public testing::Test {
protected:
    void SetUp() override { clearTextScreen(); }
};

TEST_F(TextScreenTest, ControlCharacters)
{
    // A tab moves on even from a tab stop: "12345678" ends at column 8, the tab goes to 16, and b
    // leaves the cursor at 17. Backspace steps back one column and stops at column 0.
    const struct {
        const char* written;
        const char* row0;
        const char* row1;
        int cursorRow, cursorColumn;
    } cases[] = {
        {"ab\ncd", "ab", "cd", 1, 2},
        {"abc\rX", "Xbc", "", 0, 1},
        {"ab\bX", "aX", "", 0, 2},
        {"\b\bX", "X", "", 0, 1},
        {"a\tb", "a       b", "", 0, 9},
        {"12345678\tb", "12345678        b", "", 0, 17},
        {"a\ab", "ab", "", 0, 2},
        {"/home/x/\nLoading...", "/home/x/", "Loading...", 1, 10},
    };
    for (const auto& c : cases) {
        clearTextScreen();
        putText(c.written);
        SCOPED_TRACE(testing::PrintToString(std::string(c.written)));
        EXPECT_EQ(rowText(0), c.row0);
        EXPECT_EQ(rowText(1), c.row1);
        EXPECT_EQ(cursor().row, c.cursorRow);
        EXPECT_EQ(cursor().column, c.cursorColumn);
    }
}

TEST_F(TextScreenTest, WrapsAtTheRightEdge)
{
    // The cursor wraps as soon as the 80th character is written, not when the next one arrives.
    putText(std::string(80, 'a'));
    EXPECT_EQ(cursor().row, 1);
    EXPECT_EQ(cursor().column, 0);
    putText("bc");
    EXPECT_EQ(rowText(0), std::string(80, 'a'));
    EXPECT_EQ(rowText(1), "bc");

    // A tab past the last tab stop goes on to the next line.
    clearTextScreen();
    // The x's end at column 75; the next multiple of eight is 80, which is column 0 of row 1.
    putText(std::string(75, 'x') + "\tz");
    EXPECT_EQ(rowText(1), "z");
}

TEST_F(TextScreenTest, ScrollsAtTheBottom)
{
    for (int i = 0; i <= 25; ++i) {
        std::string line = std::to_string(i);
        line.insert(line.begin(), 'L');
        line += '\n';
        putText(line);
    }
    // 26 line ends: lines L0 and L1 scrolled off, the cursor on an empty bottom line.
    EXPECT_EQ(rowText(0), "L2");
    EXPECT_EQ(rowText(23), "L25");
    EXPECT_EQ(rowText(24), "");
    EXPECT_EQ(cursor().row, 24);
    EXPECT_EQ(cursor().column, 0);

    // Filling the bottom line's last cell scrolls at once.
    putText(std::string(80, 'q'));
    EXPECT_EQ(rowText(23), std::string(80, 'q'));
    EXPECT_EQ(rowText(24), "");
    EXPECT_EQ(rowText(0), "L3");
    EXPECT_EQ(cursor().row, 24);
}

TEST_F(TextScreenTest, EveryWriteChangesTheVersion)
{
    const uint32_t before = textScreenVersion();
    putText("x");
    const uint32_t after = textScreenVersion();
    EXPECT_NE(after, before);
    // Even an empty write must change the version.
    putText("");
    EXPECT_NE(textScreenVersion(), after);
}

TEST_F(TextScreenTest, DrawsGlyphsAtDoubleHeightInGreyOnBlack)
{
    putText("\n A");
    // The filler is there to expose skipped pixels: one left unwritten keeps this value and fails
    // the grey-or-black check.
    std::vector<uint32_t> pixels(static_cast<size_t>(640) * 400, 0x12345678u);
    renderTextScreen(pixels.data(), 640);
    const uint32_t grey = paletteArgb[7];
    const uint32_t black = paletteArgb[0];
    int greyCount = 0;
    for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < 640; ++x) {
            const uint32_t p = pixels[static_cast<size_t>(y) * 640 + x];
            ASSERT_TRUE(p == grey || p == black) << x << "," << y;
            // The "A" is in row 1, column 1: pixels 8..15 across, 16..31 down.
            const bool inCell = x >= 8 && x < 16 && y >= 16 && y < 32;
            // Each glyph row covers two pixel rows, and the high bit is the leftmost pixel. At x
            // 10, y 21 this tests glyph row 2 with mask 0x20.
            const bool set = inCell && (font8x8[static_cast<unsigned char>('A')][(y - 16) / 2] & (0x80u >> (x - 8))) != 0;
            ASSERT_EQ(p == grey, set) << x << "," << y;
            greyCount += p == grey;
        }
    }
    // With a blank glyph the loop above would pass on an all-black picture, so some grey is
    // required.
    EXPECT_GT(greyCount, 0) << "the font draws A";
}

} // namespace
