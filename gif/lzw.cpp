#include "gif/lzw.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Largest sub-block of image data.
constexpr int subBlockBytes = 255;

// Bits written so far, packed least significant first into sub-blocks.
struct BitWriter {
    std::vector<uint8_t>& out;
    std::size_t lengthAt = 0; // the current sub-block's length byte
    uint64_t pending = 0;     // bits not yet stored as bytes
    int pendingBits = 0;

    void byte(uint8_t b)
    {
        if (out[lengthAt] == subBlockBytes) {
            lengthAt = out.size();
            out.push_back(0);
        }
        ++out[lengthAt];
        out.push_back(b);
    }

    void code(int c, int width)
    {
        pending |= static_cast<uint64_t>(c) << pendingBits;
        pendingBits += width;
        while (pendingBits >= 8) {
            byte(static_cast<uint8_t>(pending));
            pending >>= 8;
            pendingBits -= 8;
        }
    }

    void flush()
    {
        while (pendingBits > 0) {
            byte(static_cast<uint8_t>(pending));
            pending >>= 8;
            pendingBits -= 8;
        }
        pendingBits = 0;
        // An empty last sub-block is not written.
        if (out[lengthAt] == 0) out.pop_back();
    }
};

} // namespace

namespace {

// Longest string of one value that can have a code: each code adds one pixel to another.
constexpr std::size_t runSlots = lzwMaxCode + 2;

// How many of the n pixels from p on equal value.
std::size_t runLength(const uint8_t* p, std::size_t n, uint8_t value)
{
    std::size_t i = 0;
#if defined(__SSE2__)
    // Sixteen pixels compared at once.
    constexpr std::size_t lanes = 16;
    const __m128i repeated = _mm_set1_epi8(static_cast<char>(value));
    while (i + lanes <= n) {
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const unsigned same = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(w, repeated)));
        if (same != 0xFFFFu) return i + static_cast<std::size_t>(std::countr_one(same));
        i += lanes;
    }
#endif
    constexpr std::size_t word = 8;
    const uint64_t repeatedWord = 0x0101010101010101ull * value;
    while (i + word <= n) {
        uint64_t w;
        std::memcpy(&w, p + i, word);
        const uint64_t differ = w ^ repeatedWord;
        if (differ != 0) return i + static_cast<std::size_t>(std::countr_zero(differ)) / 8;
        i += word;
    }
    while (i < n && p[i] == value) ++i;
    return i;
}

} // namespace

void lzwEncode(LzwCoder& coder, const uint8_t* pixels, std::size_t count, int bits)
{
    bits = std::clamp(bits, 2, 8);
    const int values = 1 << bits;
    const std::size_t tableSize = static_cast<std::size_t>(lzwMaxCode + 1) << bits;
    if (coder.bits != bits || coder.next.size() != tableSize) {
        coder.bits = bits;
        coder.next.assign(tableSize, 0);
        coder.runCode.assign(runSlots * static_cast<std::size_t>(values), 0);
        coder.runKnown.assign(static_cast<std::size_t>(values), 1);
    }
    uint16_t* next = coder.next.data();
    uint16_t* runCode = coder.runCode.data();
    uint16_t* runKnown = coder.runKnown.data();
    // An empty table: every value's string of one is the value itself.
    const auto clearTable = [&] {
        std::fill(coder.next.begin(), coder.next.end(), 0);
        for (int v = 0; v < values; ++v) {
            runKnown[v] = 1;
            runCode[static_cast<std::size_t>(v) * runSlots + 1] = static_cast<uint16_t>(v);
        }
    };
    clearTable();
    std::vector<uint8_t>& out = coder.blocks;
    out.clear();
    out.reserve(count / 2 + 16);
    out.push_back(0);
    BitWriter writer{out};

    const int clearCode = 1 << bits;
    const int endCode = clearCode + 1;
    int nextCode = endCode + 1;  // the code the next new string gets
    int width = bits + 1;        // bits of each code written now
    int widthLimit = 1 << width; // a code from here on needs a wider field

    // Writes a code, then widens the field once the next new code would not fit (codes of
    // 12 bits never widen), as GIF decoders expect.
    const auto put = [&](int c) {
        writer.code(c, width);
        if (nextCode >= widthLimit && c <= lzwMaxCode) {
            widthLimit = 1 << ++width;
        }
    };
    // Writes the current string's code and gives the string extended by one pixel the next
    // code (key: its place in next); when the table is full, starts it again instead.
    const auto emit = [&](int current, std::size_t key, int runPixel, int runLength) {
        put(current);
        if (nextCode >= lzwMaxCode) {
            put(clearCode);
            nextCode = endCode + 1;
            width = bits + 1;
            widthLimit = 1 << width;
            clearTable();
            return;
        }
        next[key] = static_cast<uint16_t>(nextCode);
        if (runPixel >= 0) {
            // The new string is the run one pixel longer.
            runCode[static_cast<std::size_t>(runPixel) * runSlots + static_cast<std::size_t>(runLength) + 1] =
                static_cast<uint16_t>(nextCode);
            runKnown[runPixel] = static_cast<uint16_t>(runLength + 1);
        }
        ++nextCode;
    };

    put(clearCode);
    if (count > 0) {
        int current = pixels[0];
        int runPixel = pixels[0]; // the value the current string repeats, -1 when it mixes
        int run = 1;              // and its length
        std::size_t i = 1;
        while (i < count) {
            const int pixel = pixels[i];
            const std::size_t key = static_cast<std::size_t>(current) << bits | static_cast<std::size_t>(pixel);
            if (pixel == runPixel) {
                // The run goes on: jump to the longest known string of it that fits.
                const std::size_t more = runLength(pixels + i, count - i, static_cast<uint8_t>(pixel));
                const std::size_t known = runKnown[pixel];
                const std::size_t reach = std::min(known, static_cast<std::size_t>(run) + more);
                if (reach > static_cast<std::size_t>(run)) {
                    i += reach - static_cast<std::size_t>(run);
                    run = static_cast<int>(reach);
                    current = runCode[static_cast<std::size_t>(pixel) * runSlots + reach];
                    continue;
                }
                // The run one longer has no code yet: write this one and start from the pixel.
                emit(current, key, pixel, run);
                current = pixel;
                run = 1;
                ++i;
                continue;
            }
            const int known = next[key];
            ++i;
            if (known != 0) {
                current = known;
                runPixel = -1;
                continue;
            }
            emit(current, key, -1, 0);
            current = pixel;
            runPixel = pixel;
            run = 1;
        }
        put(current);
    }
    put(endCode);
    writer.flush();
}
