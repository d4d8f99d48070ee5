#include "gif/gif.h"

#include <gif_lib.h>

#include "gif/lzw.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace {

// Bits of a palette index: 16 colours.
constexpr int paletteBits = 4;
constexpr int paletteSize = 1 << paletteBits;
// Bits per primary colour the screen descriptor announces.
constexpr int colourResolution = 8;
// Buffer of the temporary file's stream.
constexpr size_t fileBufferBytes = 1 << 16;

// Keeps the first error; always false so callers can return it.
bool fail(GifWriter& w, std::string message)
{
    if (!w.failed) {
        w.failed = true;
        w.error = std::move(message);
    }
    return false;
}

// An error of giflib or of the file underneath it, as one line.
bool failGif(GifWriter& w, const char* what, int code)
{
    std::string message = "cannot write " + w.path + " (" + what + "): ";
    if (w.writeErrno != 0) {
        message += std::strerror(w.writeErrno);
    } else {
        const char* text = GifErrorString(code);
        message += text != nullptr ? text : "giflib error";
    }
    return fail(w, std::move(message));
}

// giflib's output: the temporary file, counting bytes and keeping the first errno.
int writeBytes(GifFileType* gif, const GifByteType* data, int length)
{
    GifWriter& w = *static_cast<GifWriter*>(gif->UserData);
    if (w.writeErrno != 0 || length <= 0) {
        return w.writeErrno != 0 ? 0 : length;
    }
    const size_t written = std::fwrite(data, 1, static_cast<size_t>(length), w.output.file);
    w.bytes += written;
    if (written != static_cast<size_t>(length)) {
        w.writeErrno = errno != 0 ? errno : EIO;
        return static_cast<int>(written);
    }
    return length;
}

// Rounded 1/100 s of a timeline time, so delays add up to the rounded running time.
uint64_t centisAt(uint64_t micros)
{
    return (micros + 5000) / 10000;
}

uint64_t timelineMicros(const GifWriter& w, uint64_t micros)
{
    return micros - w.offset;
}

// Scales a page into a width x height picture by repeating (or dropping) whole rows and columns.
void scalePage(const GifWriter& w, const uint8_t* page, uint8_t* out)
{
    const int width = w.size.width;
    for (int y = 0; y < w.size.height; ++y) {
        uint8_t* row = out + static_cast<size_t>(y) * width;
        if (y > 0 && w.sourceRow[y] == w.sourceRow[y - 1]) {
            std::memcpy(row, row - width, static_cast<size_t>(width));
            continue;
        }
        const uint8_t* src = page + static_cast<size_t>(w.sourceRow[y]) * gifPageWidth;
        if (width == gifPageWidth) {
            // Every column kept in place: no column table to follow.
            for (int x = 0; x < width; ++x) {
                row[x] = src[x] & (paletteSize - 1);
            }
            continue;
        }
        for (int x = 0; x < width; ++x) {
            row[x] = src[w.sourceColumn[x]] & (paletteSize - 1);
        }
    }
}

// Bits of the image data's codes as giflib announces them: the palette's, at least 2.
int codeBits(const GifWriter& w)
{
    const ColorMapObject* map = w.gif->SColorMap;
    return std::max(2, map != nullptr ? map->BitsPerPixel : paletteBits);
}

bool putControl(GifWriter& w, int delay, int transparent)
{
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = delay;
    control.TransparentColor = transparent;
    GifByteType bytes[4];
    const size_t length = EGifGCBToExtension(&control, bytes);
    if (EGifPutExtension(w.gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), bytes) == GIF_ERROR) {
        return failGif(w, "frame control", w.gif->Error);
    }
    return true;
}

// Writes a held frame shown until timeline time end: the whole picture for the first
// frame, afterwards the rectangle that differs from the canvas.
bool writeFrame(GifWriter& w, GifHeldFrame& frame, uint64_t end)
{
    const int width = w.size.width;
    const int height = w.size.height;
    const uint8_t* now = frame.pixels.data();
    const uint8_t* was = w.canvas.data();
    int left = 0, top = 0, right = width - 1, bottom = height - 1;
    int transparent = NO_TRANSPARENT_COLOR;
    if (w.anyWritten) {
        auto rowDiffers = [&](int y) {
            return std::memcmp(now + static_cast<size_t>(y) * width, was + static_cast<size_t>(y) * width,
                               static_cast<size_t>(width)) != 0;
        };
        top = 0;
        while (top < height && !rowDiffers(top)) {
            ++top;
        }
        if (top == height) {
            // Nothing changed (kept pages always differ at full size, but a smaller picture
            // may drop the change): one transparent pixel carries the delay.
            top = bottom = left = right = 0;
        } else {
            while (!rowDiffers(bottom)) {
                --bottom;
            }
            left = width;
            right = -1;
            for (int y = top; y <= bottom; ++y) {
                const uint8_t* a = now + static_cast<size_t>(y) * width;
                const uint8_t* b = was + static_cast<size_t>(y) * width;
                int x = 0;
                while (x < left && a[x] == b[x]) {
                    ++x;
                }
                left = std::min(left, x);
                x = width - 1;
                while (x > right && a[x] == b[x]) {
                    --x;
                }
                right = std::max(right, x);
            }
            if (right < left) {
                left = right = 0;
            }
        }
        // Unchanged pixels take an index no changed pixel needs, made transparent; when
        // every colour changes somewhere, the rectangle is written as it stands.
        unsigned needed = 0;
        for (int y = top; y <= bottom; ++y) {
            const uint8_t* a = now + static_cast<size_t>(y) * width;
            const uint8_t* b = was + static_cast<size_t>(y) * width;
            int x = left;
            // Eight pixels at a time where they are the same, as most are.
            constexpr int word = 8;
            while (x <= right) {
                if (x + word <= right + 1) {
                    uint64_t wa, wb;
                    std::memcpy(&wa, a + x, word);
                    std::memcpy(&wb, b + x, word);
                    if (wa == wb) {
                        x += word;
                        continue;
                    }
                }
                if (a[x] != b[x]) {
                    needed |= 1u << a[x];
                }
                ++x;
            }
        }
        for (int c = 0; c < paletteSize; ++c) {
            if ((needed & (1u << c)) == 0) {
                transparent = c;
                break;
            }
        }
    }

    const uint64_t delay = centisAt(end) - centisAt(frame.start);
    const int clamped = static_cast<int>(std::min<uint64_t>(delay, gifMaxDelay));
    if (!putControl(w, clamped, transparent)) {
        return false;
    }
    const int rectWidth = right - left + 1;
    const int rectHeight = bottom - top + 1;
    if (EGifPutImageDesc(w.gif, left, top, rectWidth, rectHeight, false, nullptr) == GIF_ERROR) {
        return failGif(w, "frame header", w.gif->Error);
    }
    // The rectangle's pixels in one run, unchanged ones made transparent, coded by our own
    // LZW coder and handed to giflib as coded data (its code size byte is written already).
    w.rect.resize(static_cast<size_t>(rectWidth) * static_cast<size_t>(rectHeight));
    uint8_t* out = w.rect.data();
    for (int y = top; y <= bottom; ++y) {
        const uint8_t* a = now + static_cast<size_t>(y) * width + left;
        const uint8_t* b = was + static_cast<size_t>(y) * width + left;
        if (transparent >= 0) {
            for (int x = 0; x < rectWidth; ++x) {
                out[x] = a[x] == b[x] ? static_cast<uint8_t>(transparent) : a[x];
            }
        } else {
            std::memcpy(out, a, static_cast<size_t>(rectWidth));
        }
        out += rectWidth;
    }
    lzwEncode(w.lzw, w.rect.data(), w.rect.size(), codeBits(w));
    const std::vector<uint8_t>& blocks = w.lzw.blocks;
    for (size_t at = 0; at < blocks.size(); at += blocks[at] + 1u) {
        const int put = at == 0 ? EGifPutCode(w.gif, codeBits(w), &blocks[at]) : EGifPutCodeNext(w.gif, &blocks[at]);
        if (put == GIF_ERROR) {
            return failGif(w, "pixels", w.gif->Error);
        }
    }
    if (EGifPutCodeNext(w.gif, nullptr) == GIF_ERROR) {
        return failGif(w, "pixels", w.gif->Error);
    }
    ++w.frames;
    w.centis += static_cast<uint64_t>(clamped);
    w.anyWritten = true;
    std::swap(w.canvas, frame.pixels);
    return true;
}

// Keeps a page as the next frame from timeline time start, unless it looks the same as
// the frame before (which then simply lasts longer).
void keepPage(GifWriter& w, const uint8_t* page, uint64_t start)
{
    scalePage(w, page, w.scratch.data());
    if (w.heldCount > 0 && w.scratch == w.held[w.heldCount - 1].pixels) {
        return;
    }
    if (w.heldCount == 2) {
        // The oldest frame's end is now known and it can never be dropped: write it.
        if (!writeFrame(w, w.held[0], w.held[1].start)) {
            return;
        }
        std::swap(w.held[0], w.held[1]);
        w.heldCount = 1;
    }
    std::swap(w.held[w.heldCount].pixels, w.scratch);
    w.held[w.heldCount].start = start;
    ++w.heldCount;
}

// A page that came too soon after the last kept one is remembered as a candidate; once
// its end is known it is kept, starting gifMinFrameMicros after the last kept frame, if
// it stays on screen long enough to be shown that long itself.
void settleCandidate(GifWriter& w, uint64_t nextStart)
{
    if (!w.hasCandidate) {
        return;
    }
    w.hasCandidate = false;
    const uint64_t start = w.held[w.heldCount - 1].start + gifMinFrameMicros;
    if (nextStart >= start + gifMinFrameMicros) {
        keepPage(w, w.candidate.data(), start);
    }
}

} // namespace

bool gifOpen(GifWriter& w, const std::string& path, const uint32_t palette[16], GifSize size, bool replace)
{
    gifAbandon(w);
    w = GifWriter{};
    w.path = path;
    if (size.width < 1 || size.width > gifMaxSide || size.height < 1 || size.height > gifMaxSide) {
        return fail(w, "picture size must be 1..4096 by 1..4096");
    }
    w.size = size;
    // Written beside the final name and renamed at the end (platform/output_file.h).
    std::string error;
    if (!openOutput(w.output, path, forcedOutputRule(replace), error)) {
        return fail(w, error);
    }
    std::setvbuf(w.output.file, nullptr, _IOFBF, fileBufferBytes);

    const size_t pixels = static_cast<size_t>(size.width) * static_cast<size_t>(size.height);
    w.sourceRow.resize(static_cast<size_t>(size.height));
    for (int y = 0; y < size.height; ++y) {
        w.sourceRow[static_cast<size_t>(y)] = static_cast<int>(static_cast<int64_t>(y) * gifPageHeight / size.height);
    }
    w.sourceColumn.resize(static_cast<size_t>(size.width));
    for (int x = 0; x < size.width; ++x) {
        w.sourceColumn[static_cast<size_t>(x)] = static_cast<int>(static_cast<int64_t>(x) * gifPageWidth / size.width);
    }
    for (GifHeldFrame& frame : w.held) {
        frame.pixels.assign(pixels, 0);
    }
    w.canvas.assign(pixels, 0);
    w.scratch.assign(pixels, 0);
    w.candidate.assign(static_cast<size_t>(gifPageWidth) * gifPageHeight, 0);

    int code = 0;
    w.gif = EGifOpen(&w, writeBytes, &code);
    if (w.gif == nullptr) {
        failGif(w, "start", code);
        gifAbandon(w);
        return false;
    }
    EGifSetGifVersion(w.gif, true);
    GifColorType colours[paletteSize];
    for (int i = 0; i < paletteSize; ++i) {
        colours[i].Red = static_cast<GifByteType>(palette[i] >> 16);
        colours[i].Green = static_cast<GifByteType>(palette[i] >> 8);
        colours[i].Blue = static_cast<GifByteType>(palette[i]);
    }
    ColorMapObject* map = GifMakeMapObject(paletteSize, colours);
    if (map == nullptr) {
        fail(w, "cannot write " + path + ": out of memory");
        gifAbandon(w);
        return false;
    }
    const bool described = EGifPutScreenDesc(w.gif, size.width, size.height, colourResolution, 0, map) != GIF_ERROR;
    GifFreeMapObject(map);
    if (!described) {
        failGif(w, "header", w.gif->Error);
        gifAbandon(w);
        return false;
    }
    // The application block that makes viewers loop the animation for ever.
    static const GifByteType loopName[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    static const GifByteType loopForever[] = {1, 0, 0};
    if (EGifPutExtensionLeader(w.gif, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
        EGifPutExtensionBlock(w.gif, sizeof loopName, loopName) == GIF_ERROR ||
        EGifPutExtensionBlock(w.gif, sizeof loopForever, loopForever) == GIF_ERROR ||
        EGifPutExtensionTrailer(w.gif) == GIF_ERROR) {
        failGif(w, "loop block", w.gif->Error);
        gifAbandon(w);
        return false;
    }
    return true;
}

void gifAddPage(GifWriter& w, const uint8_t* page, uint64_t micros)
{
    if (w.gif == nullptr || w.failed) {
        return;
    }
    micros = std::max(micros, w.lastMicros);
    if (!w.started) {
        w.started = true;
        w.offset = micros;
    }
    if (w.cut) {
        w.offset = micros - w.cutAt;
        w.cut = false;
    }
    w.lastMicros = micros;
    const uint64_t t = timelineMicros(w, micros);
    settleCandidate(w, t);
    if (w.heldCount == 0 || t - w.held[w.heldCount - 1].start >= gifMinFrameMicros) {
        keepPage(w, page, t);
        return;
    }
    std::memcpy(w.candidate.data(), page, w.candidate.size());
    w.hasCandidate = true;
}

void gifCut(GifWriter& w, uint64_t micros)
{
    if (w.gif == nullptr || w.failed || !w.started || w.cut) {
        return;
    }
    micros = std::max(micros, w.lastMicros);
    w.lastMicros = micros;
    w.cutAt = timelineMicros(w, micros);
    settleCandidate(w, w.cutAt);
    w.cut = true;
}

bool gifClose(GifWriter& w, uint64_t endMicros)
{
    if (w.gif == nullptr && !w.failed) {
        return fail(w, "no GIF is being written");
    }
    if (!w.failed && !w.started) {
        fail(w, "no picture to write to " + w.path);
    }
    if (!w.failed) {
        const uint64_t end = w.cut ? w.cutAt : timelineMicros(w, std::max(endMicros, w.lastMicros));
        settleCandidate(w, end);
        // A last frame too short to be shown on its own is left out: the one before lasts to the end.
        if (w.heldCount == 2 && end - w.held[1].start < gifMinFrameMicros) {
            w.heldCount = 1;
        }
        if (w.heldCount == 2 && writeFrame(w, w.held[0], w.held[1].start)) {
            std::swap(w.held[0], w.held[1]);
            w.heldCount = 1;
        }
        if (!w.failed) {
            writeFrame(w, w.held[0], end);
            w.heldCount = 0;
            w.micros = end;
        }
    }
    if (w.failed) {
        gifAbandon(w);
        return false;
    }
    int code = 0;
    const bool closed = EGifCloseFile(w.gif, &code) != GIF_ERROR;
    w.gif = nullptr;
    if (!closed || w.writeErrno != 0) {
        failGif(w, "end", code);
        gifAbandon(w);
        return false;
    }
    std::string error;
    if (!commitOutput(w.output, error)) {
        fail(w, error);
        gifAbandon(w);
        return false;
    }
    return true;
}

void gifAbandon(GifWriter& w)
{
    if (w.gif != nullptr) {
        int code = 0;
        EGifCloseFile(w.gif, &code);
        w.gif = nullptr;
    }
    abandonOutput(w.output);
}

const std::string& gifError(const GifWriter& w)
{
    return w.error;
}

GifStats gifStats(const GifWriter& w)
{
    return GifStats{w.frames, w.bytes, w.centis, w.micros};
}
