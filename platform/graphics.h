#pragma once
// The graphics layer: a 640 x 350, 16-colour display with three in-memory pages,
// drawn by our own software rasterizer. Drawing state (colours, fill, text size and
// alignment, pages) is global and carries over between calls and frames.
// All coordinates are clipped to the screen; no argument can write outside a page.

#include <cstdint>
#include <string_view>

// One corner of a filled polygon, in screen pixels.
struct ScreenPoint {
    int16_t x;
    int16_t y;
};

// Screen size in pixels and the number of pages (0 and 1 for frames, 2 for the help screens).
constexpr int screenWidth = 640;
constexpr int screenHeight = 350;
constexpr int pageCount = 3;

// Switches to the 640 x 350 picture: page 0 active and visible and cleared, colour 15,
// solid fill 15, text size 1, alignment left/top. The directory is where driver files
// would be; this layer needs none.
void openGraphics(std::string_view directory);
// Switches the display back to the text screen.
void closeGraphics();
// Fills the active page with black.
void clearPage();
// Largest x coordinate on screen: 639 (inline: perspective takes it for every point).
inline int maxScreenX() { return screenWidth - 1; }
// Largest y coordinate on screen: 349.
inline int maxScreenY() { return screenHeight - 1; }
// The 16 colours by palette index.
constexpr int colourBlack = 0;
constexpr int colourBlue = 1;
constexpr int colourGreen = 2;
constexpr int colourCyan = 3;
constexpr int colourRed = 4;
constexpr int colourMagenta = 5;
constexpr int colourBrown = 6;
constexpr int colourLightGrey = 7;
constexpr int colourDarkGrey = 8;
constexpr int colourLightBlue = 9;
constexpr int colourLightGreen = 10;
constexpr int colourLightCyan = 11;
constexpr int colourLightRed = 12;
constexpr int colourLightMagenta = 13;
constexpr int colourYellow = 14;
constexpr int colourWhite = 15;

// Sets the colour of lines, outlines and text (0..15).
void setDrawColor(int colour);
// Returns the colour of lines, outlines and text.
int getDrawColor();
// Sets the solid fill colour of bars, boxes and polygons (0..15).
void setSolidFill(int colour);
// Draws a line in the drawing colour; both end points are set.
void drawLine(int x1, int y1, int x2, int y2);
// Draws the four edges of a rectangle in the drawing colour.
void drawRectangle(int x1, int y1, int x2, int y2);
// Fills a rectangle, corners included, in the fill colour, with no outline.
void fillBar(int x1, int y1, int x2, int y2);
// Draws a 3D bar: front face filled and outlined; for depth > 0 the right side and
// (when top) the top face are outlined, receding depth pixels right and up. Corners in any order.
void drawBox3D(int x1, int y1, int x2, int y2, int depth, bool top);
// Fills a 4-point polygon in the fill colour and outlines it in the drawing colour.
void fillPolygon(const ScreenPoint points[4]);
// Fills a 4-point polygon as fillPolygon does, outlining only the edges whose bit is set in
// outlinedEdges (bit k: the edge from corner k to corner k + 1, corner 3 to corner 0).
void fillPolygon(const ScreenPoint points[4], unsigned outlinedEdges);
// Most rows and runs a stamp holds.
constexpr int maxStampRows = 32;
constexpr int maxStampRuns = 1024;

// One run of a stamp: length pixels of one colour from a pixel's place in the page.
struct StampRun {
    uint32_t offset; // y * screenWidth + x of its first pixel
    uint16_t length; // pixels in the run
    uint8_t colour;  // their colour
};

// What some drawing set in a band of rows, whatever the page held there: stamped again, it sets
// the same pixels without the drawing. Drawing that only writes (lines, fills, text) gives the
// same pixels on any page.
struct PictureStamp {
    int16_t top;                    // first row of the band
    int16_t bottom;                 // last row of the band
    int16_t runCount;               // runs in use; -1 when the drawing could not be kept
    uint16_t blocks[maxStampRows];  // the drawn blocks of each row of the band
    StampRun runs[maxStampRuns];    // the runs, row by row
};

// Starts recording into a stamp what the drawing that follows sets in rows top..bottom of the
// active page (at most maxStampRows; they are kept aside meanwhile). Call endStamp after it.
void beginStamp(PictureStamp& stamp, int top, int bottom);
// Ends the recording: the band gets back its pixels and the page its version, and the stamp its
// runs. Returns false (and keeps no runs) when the drawing marked anything outside the band or
// made more than maxStampRuns runs; what it drew outside the band stays drawn.
bool endStamp(PictureStamp& stamp);
// Sets a stamp's pixels on the active page, as one drawing operation.
void drawStamp(const PictureStamp& stamp);
// Sets one pixel of the active page to a colour.
void plotPixel(int x, int y, int colour);
// Sets count pixels of the active page to a colour: the same as plotPixel on each point in turn.
void plotPixels(const ScreenPoint points[], int count, int colour);
// Sets the text magnification: each font dot becomes n x n pixels (n taken into 1..1000).
void setTextSize(int n);
// Returns the width of a text at the current size: 8 x n x length.
int textPixelWidth(std::string_view text);
// Returns the height of a text at the current size: 8 x n.
int textPixelHeight(std::string_view text);
// Sets text alignment: h 0 left, 1 centre; v 0 bottom, 1 centre, 2 top.
void setTextAlignment(int horizontal, int vertical);
// Draws a text in the drawing colour at the current size and alignment. Text that does
// not fit on screen is drawn at the largest whole size at which it fits from its anchor.
void drawText(int x, int y, std::string_view text);
// Makes a page (0, 1 or 2) the one drawing goes to.
void drawOnPage(int page);
// Makes a page (0, 1 or 2) the one on screen.
void showPage(int page);
