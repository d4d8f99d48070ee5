#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdio>

#include "platform/headless/headless.h"
#include "platform/output_file.h"
#include "platform/screen.h"

namespace {

// Palette entries of the 16 colours, in colour-index order.
void paletteEntries(png_color entries[16])
{
    for (int i = 0; i < 16; ++i) {
        entries[i].red = static_cast<png_byte>(vgaPalette[i] >> 16);
        entries[i].green = static_cast<png_byte>(vgaPalette[i] >> 8);
        entries[i].blue = static_cast<png_byte>(vgaPalette[i]);
    }
}

// Writes the page as a 4-bit palette PNG holding the 16 colours exactly (two pixels a
// byte, the left one in the high half); false when libpng reports an error. Rows are
// stored unfiltered and compressed at zlib level 1 with run-length matching, which for
// these flat pictures is both the fastest and about as small as the slower settings.
bool writeRows(std::FILE* file, const Page& page)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // One row buffer outside the jump so nothing is leaked when libpng fails.
    static uint8_t row[screenWidth / 2];
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, screenWidth, screenHeight, 4, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[16];
    paletteEntries(palette);
    png_set_PLTE(png, info, palette, 16);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, 1);
    png_set_compression_strategy(png, Z_RLE);
    png_write_info(png, info);
    for (int y = 0; y < screenHeight; ++y) {
        const uint8_t* src = page[y];
        for (int x = 0; x < screenWidth / 2; ++x) {
            row[x] = static_cast<uint8_t>(((src[2 * x] & 15u) << 4) | (src[2 * x + 1] & 15u));
        }
        png_write_row(png, row);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

bool writePagePng(int page, const std::string& path)
{
    if (page < 0 || page >= pageCount) {
        return false;
    }
    // Written beside its name and renamed when complete, so that a full disk leaves no
    // partial picture; a device or a pipe is written into as it is.
    OutputFile out;
    std::string error;
    if (!openOutput(out, path, OutputReplace::orWriteInto, error)) {
        return false;
    }
    if (!writeRows(out.file, screen.pages[page])) {
        abandonOutput(out);
        return false;
    }
    return commitOutput(out, error);
}
