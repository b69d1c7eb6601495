#include "tools/mvtex/png_output.h"

#include <csetjmp>
#include <cstdio>
#include <vector>

#include <png.h>

namespace {

struct WriteState {
    std::jmp_buf jump;
    std::string message;
};

[[noreturn]] void OnError(png_structp png, png_const_charp message)
{
    auto* state = static_cast<WriteState*>(png_get_error_ptr(png));
    state->message = message;
    std::longjmp(state->jump, 1);
}

void OnWarning(png_structp, png_const_charp) {}

bool WriteRows(png_structp png, png_infop info, WriteState* state, std::FILE* file, uint32_t width,
               uint32_t height, int bitDepth, png_bytepp rows)
{
    if (setjmp(state->jump) != 0) {
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, bitDepth, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    if (bitDepth == 16) {
        png_set_swap(png);  // the rows hold little-endian samples
    }
    png_write_image(png, rows);
    png_write_end(png, info);
    return true;
}

}  // namespace

bool WriteRgbaPng(const std::string& path, uint32_t width, uint32_t height, int bitDepth, const uint8_t* pixels,
                  size_t rowBytes, std::string* error)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        *error = "cannot open " + path + " for writing";
        return false;
    }
    std::vector<png_bytep> rows(height);
    for (uint32_t y = 0; y < height; ++y) {
        rows[y] = const_cast<png_bytep>(pixels + y * rowBytes);
    }
    WriteState state;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, OnError, OnWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    bool ok = info != nullptr && WriteRows(png, info, &state, file, width, height, bitDepth, rows.data());
    png_destroy_write_struct(&png, &info);
    if (std::fclose(file) != 0) {
        ok = false;
    }
    if (!ok) {
        *error = "PNG writing failed: " + (state.message.empty() ? std::string("out of memory") : state.message);
    }
    return ok;
}
