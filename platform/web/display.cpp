// The page's picture: the canvas laid out at the 4:3 shape of a VGA monitor inside the
// page's stage, and the visible page (or the text screen) put into it through the palette.

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>

#include "platform/screen.h"
#include "platform/present_gate.h"
#include "platform/textscreen.h"
#include "platform/system.h"
#include "platform/web/layout.h"
#include "platform/web/web.h"

namespace {

// The canvas pixels of one picture: a page (640 x 350) or the text screen (640 x 400).
uint32_t canvasPixels[screenWidth * textPictureHeight];

// What the canvas shows and how it is laid out.
struct Display {
    bool open;
    bool relayout;         // the stage changed size: lay the canvas out again
    int layoutHeight;      // picture rows the current layout was made for (0: none yet)
    CanvasLayout layout;
    double stageLeft;      // the stage's place in the page, CSS pixels
    double stageTop;
    ShownPicture shown;
};
Display display = {};

// Writes the stage's size and its place in the page (CSS pixels) and the device pixel ratio.
EM_JS(void, readStage, (double* size), {
    var stage = document.getElementById("stage");
    var rect = stage.getBoundingClientRect();
    HEAPF64[(size >> 3) + 0] = rect.width;
    HEAPF64[(size >> 3) + 1] = rect.height;
    HEAPF64[(size >> 3) + 2] = rect.left;
    HEAPF64[(size >> 3) + 3] = rect.top;
    HEAPF64[(size >> 3) + 4] = window.devicePixelRatio || 1;
});

// Sizes the canvas's backing store and places the canvas in the stage.
EM_JS(void, placeCanvas, (int width, int height, double left, double top, double cssWidth, double cssHeight), {
    var canvas = document.getElementById("canvas");
    if (canvas.width != width || canvas.height != height) {
        canvas.width = width;
        canvas.height = height;
    }
    canvas.style.left = left + "px";
    canvas.style.top = top + "px";
    canvas.style.width = cssWidth + "px";
    canvas.style.height = cssHeight + "px";
});

// Puts 640 x rows canvas pixels into the canvas, each enlarged to whole blocks without
// smoothing; the browser then shrinks the canvas smoothly to its place on the page.
// Module.roboduelPresents counts the pictures put in, for measuring the frame rate.
EM_JS(void, drawPicture, (const uint32_t* pixels, int rows), {
    var canvas = document.getElementById("canvas");
    var picture = Module.roboduelPicture;
    if (!picture) {
        picture = Module.roboduelPicture = { source: document.createElement("canvas") };
    }
    if (picture.source.height != rows || !picture.image || picture.image.data.buffer !== HEAPU8.buffer) {
        picture.source.width = 640;
        picture.source.height = rows;
        picture.context = picture.source.getContext("2d");
        picture.image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pixels, 640 * rows * 4), 640, rows);
    }
    picture.context.putImageData(picture.image, 0, 0);
    var context = canvas.getContext("2d", { alpha: false });
    context.imageSmoothingEnabled = false;
    context.drawImage(picture.source, 0, 0, canvas.width, canvas.height);
    canvas.dataset.picture = rows == 350 ? "page" : "text";
    Module.roboduelPresents = (Module.roboduelPresents || 0) + 1;
});

EM_JS(void, setCanvasCursor, (int visible), {
    document.getElementById("canvas").style.cursor = visible ? "default" : "none";
});

EM_JS(void, focusCanvasElement, (), {
    document.getElementById("canvas").focus();
});

EM_BOOL onResize(int, const EmscriptenUiEvent*, void*)
{
    display.relayout = true;
    display.shown.redraw = true;
    return EM_FALSE;
}

EM_BOOL onFullscreenChange(int, const EmscriptenFullscreenChangeEvent*, void*)
{
    display.relayout = true;
    display.shown.redraw = true;
    return EM_FALSE;
}

// Lays the canvas out for a picture of a number of rows.
void layOut(int rows)
{
    double stage[5] = {0, 0, 0, 0, 1};
    readStage(stage);
    display.layout = layoutCanvas(stage[0], stage[1], stage[4], rows);
    display.stageLeft = stage[2];
    display.stageTop = stage[3];
    const CanvasLayout& l = display.layout;
    placeCanvas(l.backingWidth, l.backingHeight, l.cssLeft, l.cssTop, l.cssWidth, l.cssHeight);
    display.layoutHeight = rows;
    display.relayout = false;
}

void present()
{
    const bool graphics = display.shown.graphics;
    const int rows = graphics ? screenHeight : textPictureHeight;
    if (display.relayout || display.layoutHeight != rows) {
        layOut(rows);
    }
    if (graphics) {
        pageToCanvas(screen.pages[display.shown.page], canvasPixels);
    } else {
        renderTextScreen(canvasPixels, screenWidth);
        argbToCanvas(canvasPixels, screenWidth * textPictureHeight);
    }
    drawPicture(canvasPixels, rows);
}

} // namespace

void startPlatform()
{
    if (display.open) {
        return;
    }
    display = Display{};
    display.open = true;
    display.relayout = true;
    emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, onResize);
    emscripten_set_fullscreenchange_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_FALSE, onFullscreenChange);
    startInput();
    focusCanvas();
    clearTextScreen();
    requestRedraw();
    presentIfDue();
}

void stopPlatform()
{
    if (!display.open) {
        return;
    }
    stopInput();
    emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, nullptr);
    emscripten_set_fullscreenchange_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_FALSE, nullptr);
    // The last picture stays on the page, shown now even if one went out this retrace.
    recordPresent(display.shown, pictureNow(), elapsedMicros());
    present();
    display.open = false;
}

std::string runningProgramPath()
{
    return webProgramPath;
}

void requestRedraw()
{
    display.shown.redraw = true;
}

void presentIfDue()
{
    if (!display.open) {
        return;
    }
    const PictureState now = pictureNow();
    const uint64_t micros = elapsedMicros();
    if (!presentDue(display.shown, now, micros)) {
        return;
    }
    recordPresent(display.shown, now, micros);
    present();
}

void showPointer(bool visible)
{
    setCanvasCursor(visible ? 1 : 0);
}

void focusCanvas()
{
    focusCanvasElement();
}

void pageToScreen(double clientX, double clientY, int& screenX, int& screenY)
{
    stageToScreen(display.layout, clientX - display.stageLeft, clientY - display.stageTop, screenX, screenY);
}
