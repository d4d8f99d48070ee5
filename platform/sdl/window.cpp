// The game's window: opening and closing it, and presenting the visible page (or the
// text screen) at the 4:3 shape of a VGA monitor, scaled crisply.

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/clock.h"
#include "platform/display.h"
#include "platform/exepath.h"
#include "platform/mouse.h"
#include "platform/present.h"
#include "platform/screen.h"
#include "platform/sdl/backend.h"
#include "platform/sdl/scaler.h"
#include "platform/sdl/window_icon.h"
#include "platform/system.h"
#include "platform/viewport.h"

namespace {

constexpr int textScreenHeight = 400; // 25 rows of 16 pixels
constexpr int largeWindowWidth = 1280;
constexpr int largeWindowHeight = 960;
constexpr int smallWindowWidth = 640;
constexpr int smallWindowHeight = 480;

// The window, its renderer and textures, and what was presented last.
struct Display {
    SDL_Window* window;
    SDL_Renderer* renderer;
    SDL_Texture* pageTexture;  // 640 x 350, the visible page
    SDL_Texture* textTexture;  // 640 x 400, the text screen
    SDL_Texture* scaled;       // whole-multiple enlargement, drawn nearest-neighbour
    int scaledWidth;
    int scaledHeight;
    bool scaledFailed;         // no render targets: scale in one smooth step instead
    int maxTextureWidth;
    int maxTextureHeight;
    bool fullscreen;
    ShownPicture shown;        // what the window shows
    uint64_t presents;
    uint64_t presentMicros;
    bool onSurface;            // scaled by us straight into the window's own pixels
    // Where the surface path drew last: while these stay the same, the pixels there still
    // hold that picture and only what changed in the page is drawn again.
    const void* drawnPixels;
    int drawnPitch;
    int drawnWidth;
    int drawnHeight;
    int drawnViewX;
    int drawnViewY;
};

Display display = {};
ScalingPath scalingPath = ScalingPath::automatic;

// The surface path's buffers, made once: the picture in true colour before scaling, the
// scaler, and the scaled picture when the window's pixels are not 32-bit RGB words.
uint32_t sourcePixels[screenWidth * 400];
PictureScaler surfaceScaler;
std::vector<uint32_t> convertBuffer;

// Times of the latest presents, for the present statistics.
constexpr size_t presentTimeSlots = 4096;
uint32_t presentTimes[presentTimeSlots];
DisplayOptions displayOptions; // from the command line, read when the window opens

// Where the picture goes in drawable pixels, as the scaling option says.
Viewport placePicture(int outWidth, int outHeight)
{
    return displayOptions.scaling == Scaling::integer ? wholeMultipleViewport(outWidth, outHeight)
                                                      : fitViewport(outWidth, outHeight);
}

void failToOpen(const char* what)
{
    std::fprintf(stderr, "roboduel: cannot open the display: %s: %s\n", what, SDL_GetError());
    std::fflush(stderr);
}

SDL_Texture* makeTexture(int width, int height, int access, SDL_ScaleMode mode)
{
    SDL_Texture* texture = SDL_CreateTexture(display.renderer, SDL_PIXELFORMAT_ARGB8888, access, width, height);
    if (texture != nullptr) {
        SDL_SetTextureScaleMode(texture, mode);
        // Every pixel is opaque: copying needs no blending.
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    }
    return texture;
}

// The render target for the enlargement, made again only when its size changes.
SDL_Texture* scaledTexture(int width, int height)
{
    if (display.scaledFailed) {
        return nullptr;
    }
    if (display.scaled != nullptr && display.scaledWidth == width && display.scaledHeight == height) {
        return display.scaled;
    }
    if (display.scaled != nullptr) {
        SDL_DestroyTexture(display.scaled);
        display.scaled = nullptr;
    }
    display.scaled = makeTexture(width, height, SDL_TEXTUREACCESS_TARGET, SDL_ScaleModeLinear);
    if (display.scaled == nullptr) {
        display.scaledFailed = true;
        return nullptr;
    }
    display.scaledWidth = width;
    display.scaledHeight = height;
    return display.scaled;
}

// Whole factor for a source of this many pixels to reach at least the target.
int wholeFactor(int target, int source)
{
    return std::max(1, (target + source - 1) / source);
}

// A whole factor made smaller, if need be, to fit the largest texture the renderer holds.
int withinLimit(int factor, int source, int limit)
{
    while (factor > 1 && source * factor > limit) {
        --factor;
    }
    return factor;
}

// The drawable size in pixels.
void outputSize(int& width, int& height)
{
    width = 0;
    height = 0;
    if (display.renderer != nullptr) {
        SDL_GetRendererOutputSize(display.renderer, &width, &height);
    } else if (display.window != nullptr) {
        SDL_GetWindowSizeInPixels(display.window, &width, &height);
    }
}

// Whether a surface holds pixels as 32-bit words 0x??RRGGBB.
bool rgbWords(const SDL_Surface* surface)
{
    const SDL_PixelFormat* f = surface->format;
    return f->BytesPerPixel == 4 && f->Rmask == 0xFF0000u && f->Gmask == 0xFF00u && f->Bmask == 0xFFu;
}

// Fills rows top..bottom - 1, columns left..right - 1 of 32-bit pixels with black.
void fillBlack(uint32_t* pixels, int pitchPixels, int left, int top, int right, int bottom)
{
    for (int y = top; y < bottom; ++y) {
        std::fill(pixels + static_cast<ptrdiff_t>(y) * pitchPixels + left,
                  pixels + static_cast<ptrdiff_t>(y) * pitchPixels + right, 0xFF000000u);
    }
}

// Presents by scaling on the processor straight into the window's pixels: one pass that
// writes each window pixel once, where a software renderer would take several.
void presentOnSurface()
{
    SDL_Surface* surface = SDL_GetWindowSurface(display.window);
    if (surface == nullptr) {
        return;
    }
    const bool graphics = display.shown.graphics;
    const int sourceHeight = graphics ? screenHeight : textScreenHeight;
    if (!graphics) {
        renderTextScreen(sourcePixels, screenWidth);
    }
    const int outWidth = surface->w;
    const int outHeight = surface->h;
    const Viewport view = placePicture(outWidth, outHeight);
    const bool direct = rgbWords(surface);
    uint32_t* pixels = nullptr;
    int pitch = outWidth;
    if (direct) {
        if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) {
            return;
        }
        pixels = static_cast<uint32_t*>(surface->pixels);
        pitch = surface->pitch / 4;
    } else {
        // Other pixel layouts: scale into our own words, then convert them in one go.
        const size_t size = static_cast<size_t>(outWidth) * static_cast<size_t>(outHeight);
        if (convertBuffer.size() != size) {
            convertBuffer.assign(size, 0xFF000000u);
        }
        pixels = convertBuffer.data();
    }
    // The pixels hold the last picture only where it was drawn to the same place.
    if (pixels != display.drawnPixels || pitch != display.drawnPitch || outWidth != display.drawnWidth ||
        outHeight != display.drawnHeight || view.x != display.drawnViewX || view.y != display.drawnViewY) {
        forgetDrawnPage(surfaceScaler);
        display.drawnPixels = pixels;
        display.drawnPitch = pitch;
        display.drawnWidth = outWidth;
        display.drawnHeight = outHeight;
        display.drawnViewX = view.x;
        display.drawnViewY = view.y;
    }
    bool whole = true;
    if (view.width > 0 && view.height > 0) {
        const int factorY = graphics ? view.scaleY : wholeFactor(view.height, sourceHeight);
        setUpScaler(surfaceScaler, screenWidth, sourceHeight, view.scaleX, factorY, view.width, view.height);
        uint32_t* picture = pixels + static_cast<ptrdiff_t>(view.y) * pitch + view.x;
        if (graphics) {
            // Straight from the page's colour numbers, only where they changed.
            whole = scalePage(surfaceScaler, &screen.pages[display.shown.page][0][0], screenWidth, paletteArgb, picture,
                              pitch)
                        .whole;
        } else {
            scalePicture(surfaceScaler, sourcePixels, screenWidth, picture, pitch);
            forgetDrawnPage(surfaceScaler);
        }
    }
    // The bars around the picture, which stay black once drawn.
    if (whole) {
        fillBlack(pixels, pitch, 0, 0, outWidth, view.y);
        fillBlack(pixels, pitch, 0, view.y + view.height, outWidth, outHeight);
        fillBlack(pixels, pitch, 0, view.y, view.x, view.y + view.height);
        fillBlack(pixels, pitch, view.x + view.width, view.y, outWidth, view.y + view.height);
    }
    if (direct) {
        if (SDL_MUSTLOCK(surface)) {
            SDL_UnlockSurface(surface);
        }
    } else {
        if (SDL_LockSurface(surface) == 0) {
            SDL_ConvertPixels(outWidth, outHeight, SDL_PIXELFORMAT_ARGB8888, pixels, outWidth * 4,
                              surface->format->format, surface->pixels, surface->pitch);
            SDL_UnlockSurface(surface);
        }
    }
    SDL_UpdateWindowSurface(display.window);
}

// Presents through the renderer: the enlargement into a render target, then the smooth
// step as the renderer scales that to the window (quick where a graphics processor does it).
void presentWithRenderer()
{
    const bool graphics = display.shown.graphics;
    SDL_Texture* source = graphics ? display.pageTexture : display.textTexture;
    const int sourceHeight = graphics ? screenHeight : textScreenHeight;

    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(source, nullptr, &pixels, &pitch) == 0) {
        if (graphics) {
            pageToRgba(screen.pages[display.shown.page], static_cast<uint32_t*>(pixels), pitch / 4);
        } else {
            renderTextScreen(static_cast<uint32_t*>(pixels), pitch / 4);
        }
        SDL_UnlockTexture(source);
    }

    int outWidth = 0;
    int outHeight = 0;
    outputSize(outWidth, outHeight);
    const Viewport view = placePicture(outWidth, outHeight);

    SDL_Texture* scaled = nullptr;
    if (view.width > 0 && view.height > 0) {
        // The text screen's 400 rows need their own factor down the picture.
        const int factorY = graphics ? view.scaleY : wholeFactor(view.height, sourceHeight);
        const int width = screenWidth * withinLimit(view.scaleX, screenWidth, display.maxTextureWidth);
        const int height = sourceHeight * withinLimit(factorY, sourceHeight, display.maxTextureHeight);
        scaled = scaledTexture(width, height);
        if (scaled != nullptr && SDL_SetRenderTarget(display.renderer, scaled) == 0) {
            SDL_RenderCopy(display.renderer, source, nullptr, nullptr);
        } else if (scaled != nullptr) {
            display.scaledFailed = true;
            scaled = nullptr;
        }
    }
    SDL_SetRenderTarget(display.renderer, nullptr);
    SDL_SetRenderDrawColor(display.renderer, 0, 0, 0, 255);
    SDL_RenderClear(display.renderer);
    if (view.width > 0 && view.height > 0) {
        const SDL_Rect target = {view.x, view.y, view.width, view.height};
        if (scaled != nullptr) {
            SDL_RenderCopy(display.renderer, scaled, nullptr, &target);
        } else {
            SDL_SetTextureScaleMode(source, SDL_ScaleModeLinear);
            SDL_RenderCopy(display.renderer, source, nullptr, &target);
            SDL_SetTextureScaleMode(source, SDL_ScaleModeNearest);
        }
    }
    SDL_RenderPresent(display.renderer);
}

void present()
{
    const uint64_t start = elapsedMicros();
    if (display.onSurface) {
        presentOnSurface();
    } else {
        presentWithRenderer();
    }
    const uint64_t took = elapsedMicros() - start;
    presentTimes[display.presents % presentTimeSlots] = static_cast<uint32_t>(std::min<uint64_t>(took, UINT32_MAX));
    ++display.presents;
    display.presentMicros += took;
}

// True when a renderer draws on the processor: SDL's software renderer, or OpenGL
// answered by a software rasterizer (as on machines without a graphics driver).
bool rendererIsSoftware(SDL_Renderer* renderer)
{
    SDL_RendererInfo info = {};
    if (SDL_GetRendererInfo(renderer, &info) != 0) {
        return false;
    }
    if ((info.flags & SDL_RENDERER_SOFTWARE) != 0 || SDL_strcmp(info.name, "software") == 0) {
        return true;
    }
    if (SDL_strncmp(info.name, "opengl", 6) != 0 || SDL_GL_GetCurrentContext() == nullptr) {
        return false;
    }
    using GetString = const unsigned char* (*)(unsigned int);
    const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    constexpr unsigned int glRenderer = 0x1F01;
    const unsigned char* name = getString != nullptr ? getString(glRenderer) : nullptr;
    if (name == nullptr) {
        return false;
    }
    const char* text = reinterpret_cast<const char*>(name);
    for (const char* soft : {"llvmpipe", "softpipe", "swrast", "Software"}) {
        if (SDL_strstr(text, soft) != nullptr) {
            return true;
        }
    }
    return false;
}

// Moves presenting to the window's own pixels when the renderer draws on the processor
// anyway (or when asked to); keeps the renderer otherwise.
void chooseSurfaceOrRenderer()
{
    const bool software = rendererIsSoftware(display.renderer);
    const bool surface = scalingPath == ScalingPath::surface || (scalingPath == ScalingPath::automatic && software);
    if (!surface) {
        return;
    }
    SDL_DestroyRenderer(display.renderer);
    display.renderer = nullptr;
    // The window's pixels as a plain shared image, not a texture of another renderer.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_GetWindowSurface(display.window) != nullptr) {
        display.onSurface = true;
        return;
    }
    // No surface after all: back to a renderer.
    display.renderer = SDL_CreateRenderer(display.window, -1, SDL_RENDERER_TARGETTEXTURE);
    if (display.renderer == nullptr) {
        display.renderer = SDL_CreateRenderer(display.window, -1, SDL_RENDERER_SOFTWARE);
    }
}

// Gives the window the game's icon (the window keeps its own copy of the pixels).
void setIcon(SDL_Window* window)
{
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(windowIconPixels), windowIconSide,
                                                           windowIconSide, 32, windowIconSide * 4,
                                                           SDL_PIXELFORMAT_ARGB8888);
    if (icon != nullptr) {
        SDL_SetWindowIcon(window, icon);
        SDL_FreeSurface(icon);
    }
}

// True when SDL started a video driver without a screen and nobody named it.
bool headlessDriverChosen()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr) {
        return true;
    }
    if (SDL_strcmp(driver, "offscreen") != 0 && SDL_strcmp(driver, "dummy") != 0) {
        return false;
    }
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    return asked == nullptr || SDL_strcasecmp(asked, driver) != 0;
}

// Window size for a desktop: the large one where it fits, the small one elsewhere.
void chooseWindowSize(int& width, int& height)
{
    SDL_Rect usable = {};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) {
        SDL_DisplayMode mode = {};
        if (SDL_GetDesktopDisplayMode(0, &mode) != 0) {
            mode.w = 0;
            mode.h = 0;
        }
        usable.w = mode.w;
        usable.h = mode.h;
    }
    if (usable.w >= largeWindowWidth && usable.h >= largeWindowHeight) {
        width = largeWindowWidth;
        height = largeWindowHeight;
    } else {
        width = smallWindowWidth;
        height = smallWindowHeight;
    }
}

} // namespace

namespace {
void finishOpening();
} // namespace

void startPlatform()
{
    if (display.window != nullptr) {
        return;
    }
    // Our own handlers answer SIGINT and SIGTERM; the picture never waits for the monitor.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    holdStandardDescriptors();
    // The drivers' own probes may print; a failure is told in our one line below.
    const int savedError = muteStandardError();
    const int started = SDL_Init(SDL_INIT_VIDEO);
    restoreStandardError(savedError);
    if (started != 0) {
        failToOpen("no video");
        throw ProgramExit{1};
    }
    // Without any display SDL falls back to drivers that show nothing; a game nobody can
    // see would run on for ever, so that counts as no display unless asked for by name.
    if (headlessDriverChosen()) {
        std::fprintf(stderr, "roboduel: cannot open the display: no display found (only the \"%s\" video driver started)\n",
                     SDL_GetCurrentVideoDriver());
        std::fflush(stderr);
        SDL_Quit();
        throw ProgramExit{1};
    }
    int width = 0;
    int height = 0;
    if (displayOptions.windowWidth > 0 && displayOptions.windowHeight > 0) {
        width = displayOptions.windowWidth;
        height = displayOptions.windowHeight;
    } else {
        chooseWindowSize(width, height);
    }
    const Uint32 fullscreenFlag = displayOptions.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0;
    display.window = SDL_CreateWindow("Robo Duel", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                      SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | fullscreenFlag);
    if (display.window == nullptr) {
        failToOpen("no window");
        SDL_Quit();
        throw ProgramExit{1};
    }
    setIcon(display.window);
    display.renderer = SDL_CreateRenderer(display.window, -1, SDL_RENDERER_TARGETTEXTURE);
    if (display.renderer == nullptr) {
        display.renderer = SDL_CreateRenderer(display.window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (display.renderer != nullptr) {
        chooseSurfaceOrRenderer();
    }
    if (display.onSurface) {
        finishOpening();
        return;
    }
    if (display.renderer == nullptr) {
        failToOpen("no renderer");
        stopPlatform();
        throw ProgramExit{1};
    }
    SDL_RendererInfo info = {};
    SDL_GetRendererInfo(display.renderer, &info);
    display.maxTextureWidth = info.max_texture_width > 0 ? info.max_texture_width : 16384;
    display.maxTextureHeight = info.max_texture_height > 0 ? info.max_texture_height : 16384;
    display.pageTexture = makeTexture(screenWidth, screenHeight, SDL_TEXTUREACCESS_STREAMING, SDL_ScaleModeNearest);
    display.textTexture = makeTexture(screenWidth, textScreenHeight, SDL_TEXTUREACCESS_STREAMING, SDL_ScaleModeNearest);
    if (display.pageTexture == nullptr || display.textTexture == nullptr) {
        failToOpen("no texture");
        stopPlatform();
        throw ProgramExit{1};
    }
    finishOpening();
}

namespace {

// The part of opening shared by both ways of presenting.
void finishOpening()
{
    display.fullscreen = displayOptions.fullscreen;
    resetInput();
    startPads();
    installSignalHandlers();
    SDL_StartTextInput();
    showPointer(mouseShowLevel() == 0);
    clearTextScreen();
    requestRedraw();
    presentIfDue();
}

} // namespace

void stopPlatform()
{
    if (display.window == nullptr) {
        return;
    }
    SDL_StopTextInput();
    stopPads();
    if (display.scaled != nullptr) {
        SDL_DestroyTexture(display.scaled);
    }
    if (display.pageTexture != nullptr) {
        SDL_DestroyTexture(display.pageTexture);
    }
    if (display.textTexture != nullptr) {
        SDL_DestroyTexture(display.textTexture);
    }
    if (display.renderer != nullptr) {
        SDL_DestroyRenderer(display.renderer);
    }
    SDL_DestroyWindow(display.window);
    SDL_Quit();
    display = Display{};
}

void setDisplayOptions(const DisplayOptions& options)
{
    displayOptions = options;
}

std::string runningProgramPath()
{
    return executableFilePath();
}

bool windowOpen()
{
    return display.window != nullptr;
}

void requestRedraw()
{
    display.shown.redraw = true;
}

void presentIfDue()
{
    if (display.window == nullptr) {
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

uint64_t nextPresentTime()
{
    if (display.window == nullptr) {
        return UINT64_MAX;
    }
    const PictureState now = pictureNow();
    const uint64_t next = retraceStartMicros(display.shown.retrace + 1);
    return presentDue(display.shown, now, next) ? next : UINT64_MAX;
}

void toggleFullscreen()
{
    if (display.window == nullptr) {
        return;
    }
    const bool on = !display.fullscreen;
    if (SDL_SetWindowFullscreen(display.window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) {
        display.fullscreen = on;
    }
    requestRedraw();
}

void showPointer(bool visible)
{
    if (display.window != nullptr) {
        SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
    }
}

void pointerToScreen(int windowX, int windowY, int& screenX, int& screenY)
{
    int windowWidth = 0;
    int windowHeight = 0;
    int outWidth = 0;
    int outHeight = 0;
    if (display.window != nullptr) {
        SDL_GetWindowSize(display.window, &windowWidth, &windowHeight);
        outputSize(outWidth, outHeight);
    }
    // Window coordinates to drawable pixels (they differ on high-density displays).
    long long x = windowX;
    long long y = windowY;
    if (windowWidth > 0 && windowHeight > 0) {
        x = x * outWidth / windowWidth;
        y = y * outHeight / windowHeight;
    }
    windowToScreen(placePicture(outWidth, outHeight), static_cast<int>(x), static_cast<int>(y), screenX, screenY);
}

uint64_t presentCount()
{
    return display.presents;
}

uint64_t presentMicrosTotal()
{
    return display.presentMicros;
}

void setScalingPath(ScalingPath path)
{
    scalingPath = path;
}

bool presentingOnSurface()
{
    return display.onSurface;
}

void presentTimePercentiles(uint32_t& p50, uint32_t& p99)
{
    static uint32_t sorted[presentTimeSlots];
    const size_t n = static_cast<size_t>(std::min<uint64_t>(display.presents, presentTimeSlots));
    p50 = 0;
    p99 = 0;
    if (n == 0) {
        return;
    }
    std::copy(presentTimes, presentTimes + n, sorted);
    std::sort(sorted, sorted + n);
    p50 = sorted[n / 2];
    p99 = sorted[std::min(n - 1, n * 99 / 100)];
}

void movePointerTo(int screenX, int screenY)
{
    if (display.window == nullptr) {
        return;
    }
    int windowWidth = 0;
    int windowHeight = 0;
    int outWidth = 0;
    int outHeight = 0;
    SDL_GetWindowSize(display.window, &windowWidth, &windowHeight);
    outputSize(outWidth, outHeight);
    int x = 0;
    int y = 0;
    screenToWindow(placePicture(outWidth, outHeight), screenX, screenY, x, y);
    // Drawable pixels back to window coordinates (they differ on high-density displays).
    if (outWidth > 0 && outHeight > 0) {
        x = static_cast<int>(static_cast<long long>(x) * windowWidth / outWidth);
        y = static_cast<int>(static_cast<long long>(y) * windowHeight / outHeight);
    }
    setPointer(x, y);
    SDL_WarpMouseInWindow(display.window, x, y);
}
