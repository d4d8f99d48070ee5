#include "platform/web/layout.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/present.h"

namespace {

// Smallest whole factor that brings a picture side up to at least the target side.
int wholeFactor(int target, int source)
{
    return std::max(1, (target + source - 1) / source);
}

// A whole factor made smaller, if need be, to keep the backing store within bounds.
int withinLimit(int factor, int source)
{
    while (factor > 1 && source * factor > largestCanvasSide) {
        --factor;
    }
    return factor;
}

// Device pixels of a CSS length, at least 0.
int devicePixels(double cssLength, double ratio)
{
    const double d = std::floor(cssLength * ratio + 0.5);
    return d > 0 && std::isfinite(d) ? static_cast<int>(std::min(d, 1e6)) : 0;
}

} // namespace

CanvasLayout layoutCanvas(double stageWidth, double stageHeight, double pixelRatio, int pictureHeight)
{
    CanvasLayout layout{};
    layout.pixelRatio = pixelRatio > 0 && std::isfinite(pixelRatio) ? pixelRatio : 1.0;
    layout.view = fitViewport(devicePixels(stageWidth, layout.pixelRatio), devicePixels(stageHeight, layout.pixelRatio));
    const Viewport& view = layout.view;
    // The text screen's rows need their own factor down the picture, as in the window.
    const int factorY = pictureHeight == screenHeight ? view.scaleY : wholeFactor(view.height, pictureHeight);
    layout.backingWidth = screenWidth * withinLimit(view.scaleX, screenWidth);
    layout.backingHeight = pictureHeight * withinLimit(factorY, pictureHeight);
    layout.cssLeft = view.x / layout.pixelRatio;
    layout.cssTop = view.y / layout.pixelRatio;
    layout.cssWidth = view.width / layout.pixelRatio;
    layout.cssHeight = view.height / layout.pixelRatio;
    return layout;
}

void stageToScreen(const CanvasLayout& layout, double stageX, double stageY, int& screenX, int& screenY)
{
    const double x = std::clamp(std::floor(stageX * layout.pixelRatio), -1e6, 1e6);
    const double y = std::clamp(std::floor(stageY * layout.pixelRatio), -1e6, 1e6);
    windowToScreen(layout.view, static_cast<int>(x), static_cast<int>(y), screenX, screenY);
}

uint32_t canvasColour(uint32_t argb)
{
    const uint8_t bytes[4] = {static_cast<uint8_t>(argb >> 16), static_cast<uint8_t>(argb >> 8),
                              static_cast<uint8_t>(argb), 255};
    uint32_t word = 0;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

void pageToCanvas(const Page& page, uint32_t* pixels)
{
    uint32_t colours[16];
    for (int i = 0; i < 16; ++i) {
        colours[i] = canvasColour(paletteArgb[i]);
    }
    for (int y = 0; y < screenHeight; ++y) {
        const uint8_t* src = page[y];
        uint32_t* dst = pixels + static_cast<long>(y) * screenWidth;
        for (int x = 0; x < screenWidth; ++x) {
            dst[x] = colours[src[x] & 15u];
        }
    }
}

void argbToCanvas(uint32_t* pixels, int count)
{
    for (int i = 0; i < count; ++i) {
        pixels[i] = canvasColour(pixels[i]);
    }
}
