// The GIF LZW coder: for every kind of pixel run it gives the same bytes as giflib's own
// coder, and both giflib's decoder and a small decoder of this test read the pixels back.

#include <gtest/gtest.h>

#include <gif_lib.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "gif/lzw.h"

namespace {

using Bytes = std::vector<uint8_t>;

// giflib's write callback. UserData is the vector given to EGifOpen, so the file grows in memory.
// Returning length reports a complete write; a smaller count would make giflib fail the call.
int appendBytes(GifFileType* gif, const GifByteType* data, int length)
{
    auto* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

// A one-image GIF of width x height pixels with a palette of 1 << bits colours, its image
// data coded by giflib (ownCoder false) or handed to giflib already coded by lzwEncode.
Bytes gifOf(const Bytes& pixels, int width, int height, int bits, bool ownCoder)
{
    Bytes file;
    int error = 0;
    GifFileType* gif = EGifOpen(&file, appendBytes, &error);
    if (gif == nullptr) return {};
    // giflib accepts only a power of two as the map size. The colours themselves play no part in
    // the comparison, which is on indices, so the products may wrap at 256.
    std::vector<GifColorType> colours(static_cast<size_t>(1) << bits);
    for (size_t i = 0; i < colours.size(); ++i) {
        colours[i] = GifColorType{static_cast<GifByteType>(i), static_cast<GifByteType>(i * 3), static_cast<GifByteType>(i * 7)};
    }
    ColorMapObject* map = GifMakeMapObject(static_cast<int>(colours.size()), colours.data());
    // The null map makes the image use the global palette. imageDataStart relies on that, as a
    // local palette would move the image data.
    bool ok = EGifPutScreenDesc(gif, width, height, 8, 0, map) != GIF_ERROR &&
              EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) != GIF_ERROR;
    if (ok && !ownCoder) {
        for (int y = 0; y < height && ok; ++y) {
            ok = EGifPutLine(gif, const_cast<GifPixelType*>(pixels.data()) + static_cast<size_t>(y) * width, width) != GIF_ERROR;
        }
    } else if (ok) {
        LzwCoder coder;
        lzwEncode(coder, pixels.data(), pixels.size(), bits);
        // blocks holds sub-blocks back to back, each a length byte and then that many bytes. A
        // block of length 255 therefore moves at on by 256.
        for (size_t at = 0; at < coder.blocks.size() && ok; at += coder.blocks[at] + 1u) {
            ok = (at == 0 ? EGifPutCode(gif, bits, &coder.blocks[at]) : EGifPutCodeNext(gif, &coder.blocks[at])) != GIF_ERROR;
        }
        // A null block makes giflib write the empty sub-block that ends the image data;
        // lzwEncode's blocks do not contain it.
        ok = ok && EGifPutCodeNext(gif, nullptr) != GIF_ERROR;
    }
    GifFreeMapObject(map);
    // The close stands before the && so that it runs, and frees gif, even when an earlier step
    // failed.
    ok = EGifCloseFile(gif, &error) != GIF_ERROR && ok;
    return ok ? file : Bytes{};
}

// Read position in a file held in memory. It refers to the caller's bytes, which must outlive it.
struct Reader {
    const Bytes& bytes;
    size_t at = 0;
};

int readBytes(GifFileType* gif, GifByteType* data, int length)
{
    auto* r = static_cast<Reader*>(gif->UserData);
    // Near the end this gives fewer bytes than asked, and 0 at the end, which giflib takes as a
    // failed read.
    const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(length), r->bytes.size() - r->at));
    std::memcpy(data, r->bytes.data() + r->at, static_cast<size_t>(n));
    r->at += static_cast<size_t>(n);
    return n;
}

// The first image's pixels as giflib's decoder reads them.
Bytes giflibDecoded(const Bytes& file)
{
    Reader reader{file};
    int error = 0;
    GifFileType* gif = DGifOpen(&reader, readBytes, &error);
    if (gif == nullptr) return {};
    Bytes pixels;
    if (DGifSlurp(gif) == GIF_OK && gif->ImageCount > 0) {
        const SavedImage& image = gif->SavedImages[0];
        // RasterBits holds one byte per pixel and belongs to gif, so it is copied before the close
        // frees it.
        pixels.assign(image.RasterBits,
                      image.RasterBits + static_cast<size_t>(image.ImageDesc.Width) * image.ImageDesc.Height);
    }
    DGifCloseFile(gif, &error);
    return pixels;
}

// The test's own decoder of LZW image data (the code size byte, sub-blocks, the empty
// block), independent of giflib; empty on any malformed code.
Bytes ownDecoded(const uint8_t* data, size_t size)
{
    if (size == 0) return {};
    const int bits = data[0];
    Bytes stream;
    size_t at = 1;
    while (at < size && data[at] != 0) {
        const size_t n = data[at];
        // Joins the sub-blocks into one bit stream, since a code may straddle two of them. The min
        // keeps a length that runs past the data from reading beyond it.
        stream.insert(stream.end(), data + at + 1, data + std::min(size, at + 1 + n));
        at += n + 1;
    }
    const int clear = 1 << bits;
    const int end = clear + 1;
    std::vector<Bytes> table;
    const auto reset = [&] {
        // The clear and end codes get empty entries so that an index in the table equals its code.
        // With 4 bits, clear is 16, end is 17 and the first added entry is 18.
        table.assign(static_cast<size_t>(end + 1), Bytes{});
        for (int i = 0; i < clear; ++i) table[static_cast<size_t>(i)] = Bytes{static_cast<uint8_t>(i)};
    };
    reset();
    int width = bits + 1;
    size_t bit = 0;
    int previous = -1;
    Bytes out;
    while (bit + static_cast<size_t>(width) <= stream.size() * 8) {
        int code = 0;
        // Codes are packed from the lowest bit of each byte upwards.
        for (int i = 0; i < width; ++i, ++bit) {
            code |= ((stream[bit / 8] >> (bit % 8)) & 1) << i;
        }
        if (code == clear) {
            reset();
            width = bits + 1;
            // The first code after a clear has no predecessor, so it adds no entry.
            previous = -1;
            continue;
        }
        if (code == end) return out;
        Bytes entry;
        if (code < static_cast<int>(table.size()) && (code < clear || code > end)) {
            // The code may name the entry that is only now being made: the previous run plus its
            // own first pixel. Pixels 3 3 3 are coded as 3, 18; when 18 is read the table has 18
            // entries, so it becomes 3 3.
            entry = table[static_cast<size_t>(code)];
        } else if (code == static_cast<int>(table.size()) && previous >= 0) {
            entry = table[static_cast<size_t>(previous)];
            entry.push_back(entry[0]);
        } else {
            return {};
        }
        out.insert(out.end(), entry.begin(), entry.end());
        // A full table stays as it is, and codes go on being read with it until a clear.
        if (previous >= 0 && table.size() < static_cast<size_t>(lzwMaxCode + 1)) {
            Bytes added = table[static_cast<size_t>(previous)];
            added.push_back(entry[0]);
            table.push_back(added);
        }
        // The width grows as soon as the next free code no longer fits. With 4 bits the table
        // starts at 18 entries and 5-bit codes; the fifteenth code after a clear brings it to 32,
        // so the sixteenth is read with 6 bits.
        if (table.size() == static_cast<size_t>(1) << width && width < 12) ++width;
        previous = code;
    }
    // The data ran out before an end code, which counts as malformed.
    return {};
}

// Where the first image's data starts in a file gifOf wrote: after the header, the
// screen descriptor, the global palette and the image descriptor.
size_t imageDataStart(int bits) { return 6 + 7 + 3 * (static_cast<size_t>(1) << bits) + 10; }

TEST(LzwCoder, GivesGiflibsBytesAndDecodesBack)
{
    // The fixed seed repeats the same pixels on each run. The cases draw from it in turn, so a new
    // random case changes the data of those after it.
    std::mt19937 random(7);
    const auto noise = [&](size_t n, int bits) {
        Bytes p(n);
        // Keeps the top bits of a 32-bit draw: with 4 bits the shift is 28 and the values are 0 to
        // 15.
        for (uint8_t& b : p) b = static_cast<uint8_t>(random() >> (32 - bits));
        return p;
    };
    const auto runs = [&](size_t n, int bits) {
        Bytes p(n);
        uint8_t c = 0;
        for (size_t i = 0; i < n; ++i) {
            // A new colour is drawn about once in 37 pixels and may equal the old one, so runs
            // vary in length.
            if (random() % 37 == 0) c = static_cast<uint8_t>(random() >> (32 - bits));
            p[i] = c;
        }
        return p;
    };
    struct Case {
        const char* what;
        Bytes pixels;
        int width;
        int bits;
    };
    const std::vector<Case> cases = {
        {"one pixel", Bytes{5}, 1, 4},
        {"two pixels", Bytes{3, 3}, 2, 4},
        {"one colour, a whole page", Bytes(640 * 350, 0), 640, 4},
        {"noise of 16 colours (the table fills and clears many times)", noise(640 * 350, 4), 640, 4},
        {"runs of 16 colours", runs(200 * 333, 4), 200, 4},
        {"noise of 4 colours", noise(70000, 2), 700, 2},
        {"noise of 256 colours", noise(90000, 8), 300, 8},
        {"a narrow tall picture", runs(3 * 4000, 4), 3, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int height = static_cast<int>(c.pixels.size()) / c.width;
        // Catches a case whose pixel count is not a multiple of its width, which the division
        // would round down.
        ASSERT_EQ(static_cast<size_t>(c.width) * height, c.pixels.size());
        const Bytes theirs = gifOf(c.pixels, c.width, height, c.bits, false);
        const Bytes ours = gifOf(c.pixels, c.width, height, c.bits, true);
        ASSERT_FALSE(theirs.empty());
        ASSERT_FALSE(ours.empty());
        EXPECT_TRUE(ours == theirs) << ours.size() << " bytes against giflib's " << theirs.size();
        EXPECT_TRUE(giflibDecoded(ours) == c.pixels);
        const size_t start = imageDataStart(c.bits);
        ASSERT_LT(start, ours.size());
        EXPECT_EQ(ours[start], c.bits) << "the code size byte";
        // The slice runs on to the end of the file; ownDecoded stops at the end code.
        EXPECT_TRUE(ownDecoded(ours.data() + start, ours.size() - start) == c.pixels);
    }
}

TEST(LzwCoder, SubBlocksHoldAtMost255BytesAndNoEmptyOne)
{
    std::mt19937 random(3);
    Bytes pixels(50000);
    for (uint8_t& b : pixels) b = static_cast<uint8_t>(random() >> 28);
    LzwCoder coder;
    // One coder serves all three sizes, so encoding again with a used coder is covered too.
    for (size_t count : {size_t{1}, size_t{200}, pixels.size()}) {
        lzwEncode(coder, pixels.data(), count, 4);
        size_t at = 0;
        int blocks = 0;
        while (at < coder.blocks.size()) {
            // A zero length would read as the end of the image data and cut the picture short.
            EXPECT_GE(coder.blocks[at], 1);
            EXPECT_LE(coder.blocks[at], 255);
            at += coder.blocks[at] + 1u;
            ++blocks;
        }
        EXPECT_EQ(at, coder.blocks.size()) << "the blocks end where the data does";
        EXPECT_GE(blocks, 1);
    }
}

} // namespace
