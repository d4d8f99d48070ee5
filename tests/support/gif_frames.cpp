/*
 * Turns a GIF file into full pictures by replaying its frames, and scales raw pages to sizes such
 * pictures can be compared with. Decoding loads the whole file through giflib, copies the global
 * palette, then draws each stored rectangle onto one canvas that carries over from frame to frame.
 * Both sides hold one palette index per pixel, row by row.
 */
#include "tests/support/gif_frames.h"

#include <gif_lib.h>

#include <cstring>

bool decodeGif(const std::string& path, DecodedGif& gif, std::string& error)
{
    int code = 0;
    GifFileType* file = DGifOpenFileName(path.c_str(), &code);
    if (file == nullptr) {
        error = GifErrorString(code);
        return false;
    }
    if (DGifSlurp(file) == GIF_ERROR) {
        // The error text has to be fetched before the close, which frees the file record.
        error = GifErrorString(file->Error);
        DGifCloseFile(file, &code);
        return false;
    }
    // The result is reset only once giflib has read the file, so a failed call leaves the caller's
    // gif as it was.
    gif = DecodedGif{};
    gif.width = file->SWidth;
    gif.height = file->SHeight;
    if (file->SColorMap != nullptr) {
        for (int i = 0; i < file->SColorMap->ColorCount; ++i) {
            const GifColorType c = file->SColorMap->Colors[i];
            gif.palette.push_back(static_cast<uint32_t>(c.Red) << 16 | static_cast<uint32_t>(c.Green) << 8 | c.Blue);
        }
    }
    // The loop block comes before the first frame: the name block, then 1 and a count of 0.
    auto findLoop = [&](int count, const ExtensionBlock* blocks) {
        // Stops one block early because each test also looks at the block after it.
        for (int i = 0; i + 1 < count; ++i) {
            if (blocks[i].Function == APPLICATION_EXT_FUNC_CODE && blocks[i].ByteCount == 11 &&
                std::memcmp(blocks[i].Bytes, "NETSCAPE2.0", 11) == 0 && blocks[i + 1].ByteCount == 3 &&
                blocks[i + 1].Bytes[0] == 1 && blocks[i + 1].Bytes[1] == 0 && blocks[i + 1].Bytes[2] == 0) {
                gif.loops = true;
            }
        }
    };
    std::vector<uint8_t> canvas(static_cast<size_t>(gif.width) * gif.height, 0);
    for (int n = 0; n < file->ImageCount; ++n) {
        const SavedImage& image = file->SavedImages[n];
        if (n == 0) {
            findLoop(image.ExtensionBlockCount, image.ExtensionBlocks);
        }
        // These values stand for a frame without a control block: no delay and no transparent
        // index.
        GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
        DGifSavedExtensionToGCB(file, n, &control);
        const GifImageDesc& d = image.ImageDesc;
        if (d.ColorMap != nullptr) {
            gif.localPalettes = true;
        }
        DecodedFrame frame{d.Left, d.Top, d.Width, d.Height, control.DelayTime, control.TransparentColor,
                           control.DisposalMode, {}};
        for (int y = 0; y < d.Height; ++y) {
            for (int x = 0; x < d.Width; ++x) {
                const uint8_t index = image.RasterBits[static_cast<size_t>(y) * d.Width + x];
                const int cx = d.Left + x, cy = d.Top + y;
                // A transparent pixel keeps the index left by earlier frames, and pixels beyond
                // the right or bottom edge are dropped. With no transparent colour the value is
                // -1, which no 8-bit index equals.
                if (index == control.TransparentColor || cx >= gif.width || cy >= gif.height) {
                    continue;
                }
                canvas[static_cast<size_t>(cy) * gif.width + cx] = index;
            }
        }
        // This is a copy, as the canvas goes on to the next frame.
        frame.picture = canvas;
        gif.frames.push_back(std::move(frame));
    }
    DGifCloseFile(file, &code);
    return true;
}

std::vector<uint8_t> scalePicture(const uint8_t* page, int width, int height)
{
    std::vector<uint8_t> out(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        // Integer division rounds down, so the source row stays below 350: at height 175, row 100
        // reads row 200. Columns work the same way against 640.
        const int sy = y * 350 / height;
        for (int x = 0; x < width; ++x) {
            out[static_cast<size_t>(y) * width + x] = page[static_cast<size_t>(sy) * 640 + x * 640 / width];
        }
    }
    return out;
}
