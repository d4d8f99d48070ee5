// When the window shows a new picture: only when what is on screen changed, and at most
// once per retrace period of the emulated display.

#include <algorithm>

#include "platform/clock.h"
#include "platform/present_gate.h"
#include "platform/screen.h"
#include "platform/textscreen.h"

PictureState pictureNow()
{
    PictureState now{};
    now.graphics = screen.graphicsMode;
    now.page = std::clamp(screen.visiblePage, 0, pageCount - 1);
    now.pageVersion = screen.pageVersion[now.page];
    now.textVersion = textScreenVersion();
    return now;
}

bool presentDue(const ShownPicture& shown, const PictureState& now, uint64_t micros)
{
    const bool changed = shown.redraw || !shown.any || now.graphics != shown.graphics ||
                         (now.graphics ? (now.page != shown.page || now.pageVersion != shown.pageVersion)
                                       : now.textVersion != shown.textVersion);
    if (!changed) {
        return false;
    }
    return !shown.any || retraceAt(micros) > shown.retrace;
}

void recordPresent(ShownPicture& shown, const PictureState& now, uint64_t micros)
{
    shown.any = true;
    shown.redraw = false;
    shown.graphics = now.graphics;
    shown.page = now.page;
    shown.pageVersion = now.pageVersion;
    shown.textVersion = now.textVersion;
    shown.retrace = retraceAt(micros);
}

uint64_t retraceAt(uint64_t micros)
{
    // Retrace 0 starts at time 0, so the first one after any time is at least 1.
    return nextRetraceAfter(micros) - 1;
}
