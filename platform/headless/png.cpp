#include <png.h>

#include <csetjmp>
#include <cstdio>

#include "platform/headless/headless.h"
#include "platform/present.h"
#include "platform/screen.h"

namespace {

// Writes the page as an 8-bit RGB PNG; false when libpng reports an error.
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
    static uint8_t row[screenWidth * 3];
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, screenWidth, screenHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < screenHeight; ++y) {
        pageRowToRgb(page, y, row);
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
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    const bool ok = writeRows(file, screen.pages[page]);
    const bool closed = std::fclose(file) == 0;
    return ok && closed;
}
