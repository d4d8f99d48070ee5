#include "platform/viewport.h"

#include <algorithm>

#include "platform/graphics.h"

namespace {

// The picture's 4:3 shape at its natural size: 640 columns by 480 monitor rows.
constexpr int fourByThreeWidth = 640;
constexpr int fourByThreeHeight = 480;

// Smallest whole factor that brings a size up to at least the target (at least 1), so
// the smooth pass after it only ever shrinks, by less than one source pixel per pixel.
int wholeScaleFor(int target, int source)
{
    if (target <= source) {
        return 1;
    }
    return (target + source - 1) / source;
}

// One axis of the way back: the window pixel's centre mapped into 0..size-1.
int mapAxis(int windowPos, int origin, int extent, int size)
{
    if (extent <= 0) {
        return 0;
    }
    // floor(((windowPos - origin) + 0.5) x size / extent), in integers.
    const long long num = (2LL * (windowPos - origin) + 1) * size;
    const long long den = 2LL * extent;
    long long v = num >= 0 ? num / den : -((-num + den - 1) / den);
    v = std::clamp<long long>(v, 0, size - 1);
    return static_cast<int>(v);
}

// One axis of the way there: the first window pixel of a screen pixel's span, moved to
// the span's middle, floor(origin + (2 pos + 1) x extent / (2 size)).
int unmapAxis(int pos, int origin, int extent, int size)
{
    const long long num = (2LL * pos + 1) * extent;
    return origin + static_cast<int>(num / (2LL * size));
}

} // namespace

Viewport fitViewport(int windowWidth, int windowHeight)
{
    Viewport view{0, 0, 0, 0, 1, 1};
    if (windowWidth <= 0 || windowHeight <= 0) {
        return view;
    }
    // The largest 4:3 rectangle that fits, each side rounded to the nearest pixel.
    const long long w = windowWidth;
    const long long h = windowHeight;
    if (w * 3 <= h * 4) {
        view.width = windowWidth;
        view.height = static_cast<int>((w * 3 * 2 + 4) / 8);
    } else {
        view.height = windowHeight;
        view.width = static_cast<int>((h * 4 * 2 + 3) / 6);
    }
    view.width = std::clamp(view.width, 1, windowWidth);
    view.height = std::clamp(view.height, 1, windowHeight);
    view.x = (windowWidth - view.width) / 2;
    view.y = (windowHeight - view.height) / 2;
    view.scaleX = wholeScaleFor(view.width, screenWidth);
    view.scaleY = wholeScaleFor(view.height, screenHeight);
    return view;
}

void windowToScreen(const Viewport& view, int windowX, int windowY, int& screenX, int& screenY)
{
    screenX = mapAxis(windowX, view.x, view.width, screenWidth);
    screenY = mapAxis(windowY, view.y, view.height, screenHeight);
}

Viewport wholeMultipleViewport(int windowWidth, int windowHeight)
{
    const int factor = std::min(windowWidth / fourByThreeWidth, windowHeight / fourByThreeHeight);
    if (factor < 1) {
        return fitViewport(windowWidth, windowHeight);
    }
    Viewport view{};
    view.width = fourByThreeWidth * factor;
    view.height = fourByThreeHeight * factor;
    view.x = (windowWidth - view.width) / 2;
    view.y = (windowHeight - view.height) / 2;
    view.scaleX = wholeScaleFor(view.width, screenWidth);
    view.scaleY = wholeScaleFor(view.height, screenHeight);
    return view;
}

void screenToWindow(const Viewport& view, int screenX, int screenY, int& windowX, int& windowY)
{
    windowX = unmapAxis(std::clamp(screenX, 0, screenWidth - 1), view.x, view.width, screenWidth);
    windowY = unmapAxis(std::clamp(screenY, 0, screenHeight - 1), view.y, view.height, screenHeight);
}
