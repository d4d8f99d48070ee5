#pragma once
// When a backend that presents at the display's retrace shows a picture again: the
// window's and the browser's rule, kept apart from both so that each uses and tests it.

#include <cstdint>

// What the display holds now: the mode, the visible page and the versions of the contents.
struct PictureState {
    bool graphics;        // a page is on screen (else the text screen)
    int page;             // the visible page
    uint32_t pageVersion; // that page's version
    uint32_t textVersion; // the text screen's version
};

// What the display holds now, read off the screen and the text screen.
PictureState pictureNow();

// What the display showed last.
struct ShownPicture {
    bool any;             // something was presented since the window opened
    bool redraw;          // present again even if nothing changed (resized, exposed)
    bool graphics;        // it was a page (else the text screen)
    int page;             // the page presented
    uint32_t pageVersion; // that page's version then
    uint32_t textVersion; // the text screen's version then
    uint64_t retrace;     // number of the retrace period of that present
};

// True when the picture changed since the last present (or a redraw is asked for) and
// no present happened yet in the retrace period running at a time (µs).
bool presentDue(const ShownPicture& shown, const PictureState& now, uint64_t micros);
// Notes a present of a picture at a time (µs).
void recordPresent(ShownPicture& shown, const PictureState& now, uint64_t micros);
// Number of the retrace period running at a time (µs): the last retrace started by then.
uint64_t retraceAt(uint64_t micros);
