/*
 * Keeps the single display state that drawing and presenting share, and resets it. A static
 * initialiser runs resetScreen before main, so the state is usable without a backend. Resetting
 * the drawing state alone leaves pixels and versions as they are.
 */
#include "platform/screen.h"

#include <cstring>

Screen screen;

const uint32_t vgaPalette[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

void resetScreen()
{
    std::memset(screen.pages, 0, sizeof screen.pages);
    // No bits set must go with all-black pages, so both are cleared together.
    std::memset(screen.drawnBlocks, 0, sizeof screen.drawnBlocks);
    for (uint32_t& version : screen.pageVersion) {
        version = 0;
    }
    screen.showCount = 0;
    screen.graphicsMode = false;
    resetDrawingState();
}

void markPageWritten(int page)
{
    // A page out of range is ignored; otherwise each row gets all its block bits, and pageVersion
    // stays unchanged.
    if (page >= 0 && page < pageCount) {
        for (uint16_t& blocks : screen.drawnBlocks[page]) {
            blocks = allDrawnBlocks;
        }
    }
}

void resetDrawingState()
{
    screen.activePage = 0;
    screen.visiblePage = 0;
    screen.drawColour = 15;
    screen.fillColour = 15;
    screen.textSize = 1;
    screen.alignH = 0;
    screen.alignV = 2;
}

namespace {

// The display starts in its program-start state (text mode, default drawing state) even
// before any backend resets it.
[[maybe_unused]] const bool screenReady = (resetScreen(), true);

} // namespace

uint64_t pageHash(int page)
{
    if (page < 0 || page >= pageCount) {
        return 0;
    }
    uint64_t hash = 14695981039346656037ull;
    const uint8_t* bytes = &screen.pages[page][0][0];
    for (size_t i = 0; i < sizeof(Page); ++i) {
        // FNV-1a needs the xor before the multiply, which wraps at 64 bits.
        hash ^= bytes[i];
        hash *= 1099511628211ull;
    }
    return hash;
}
