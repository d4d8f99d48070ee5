// The game's window: opening and closing it, and presenting the visible page (or the
// text screen) at the 4:3 shape of a VGA monitor, scaled crisply.

#include <SDL.h>

#include <algorithm>
#include <cstdio>

#include "platform/display.h"
#include "platform/exepath.h"
#include "platform/mouse.h"
#include "platform/present.h"
#include "platform/screen.h"
#include "platform/sdl/backend.h"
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
};

Display display = {};
DisplayOptions displayOptions; // from the command line, read when the window opens

// Where the picture goes in drawable pixels, as the scaling option says.
Viewport placePicture(int outWidth, int outHeight)
{
    return displayOptions.scaling == Scaling::integer ? wholeMultipleViewport(outWidth, outHeight)
                                                      : fitViewport(outWidth, outHeight);
}

void failToOpen(const char* what)
{
    std::fprintf(stderr, "Robo Duel: cannot open the display: %s: %s\n", what, SDL_GetError());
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

void present()
{
    const uint64_t start = elapsedMicros();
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
    SDL_GetRendererOutputSize(display.renderer, &outWidth, &outHeight);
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
    ++display.presents;
    display.presentMicros += elapsedMicros() - start;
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
        std::fprintf(stderr, "Robo Duel: cannot open the display: no display found (only the \"%s\" video driver started)\n",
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
    PictureState now{};
    now.graphics = screen.graphicsMode;
    now.page = std::clamp(screen.visiblePage, 0, pageCount - 1);
    now.pageVersion = screen.pageVersion[now.page];
    now.textVersion = textScreenVersion();
    const uint64_t micros = elapsedMicros();
    if (!presentDue(display.shown, now, micros)) {
        return;
    }
    recordPresent(display.shown, now, micros);
    present();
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
        SDL_GetRendererOutputSize(display.renderer, &outWidth, &outHeight);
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
    SDL_GetRendererOutputSize(display.renderer, &outWidth, &outHeight);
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
