#pragma once
// How the window opens and how the picture fills it, as chosen on the command line.

// How the 4:3 picture is enlarged to the window.
enum class Scaling {
    smooth,  // fills the window at 4:3: whole-multiple enlargement, then one smooth step
    integer, // the largest whole multiple of 640 x 480 that fits, centred in black
};

// The window's start-up settings; the defaults are the game's plain behaviour.
struct DisplayOptions {
    bool fullscreen = false;       // start on the whole desktop (F11 still switches)
    int windowWidth = 0;           // window size in pixels; 0 x 0: chosen to fit the desktop
    int windowHeight = 0;
    Scaling scaling = Scaling::smooth; // how the picture fills the window
};

// Sets the window's start-up settings; takes effect at the next startPlatform.
void setDisplayOptions(const DisplayOptions& options);
