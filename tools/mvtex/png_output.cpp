/*
 * Encodes RGBA rows into an in-memory PNG with libpng, using its own error and write callbacks. A
 * libpng error goes to OnError, which saves the message and longjmps back to the setjmp in
 * WriteRows. OnWrite appends output to the caller's vector and turns allocation failure into a
 * libpng error. EncodeRgbaPng builds the row pointers, always destroys the libpng structures and
 * clears the output on failure.
 */
#include "tools/mvtex/png_output.h"

#include <csetjmp>
#include <new>

#include <png.h>

namespace {

// Used as both libpng's error pointer and its I/O pointer.
struct WriteState {
    std::jmp_buf jump;
    std::string message;
    std::vector<uint8_t>* file;
};

[[noreturn]] void OnError(png_structp png, png_const_charp message)
{
    auto* state = static_cast<WriteState*>(png_get_error_ptr(png));
    state->message = message;
    // libpng requires the error handler not to return; control resumes at WriteRows' setjmp.
    std::longjmp(state->jump, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// png_error is called only after the try block ends, so the longjmp never leaves a catch handler.
void OnWrite(png_structp png, png_bytep data, png_size_t length)
{
    auto* state = static_cast<WriteState*>(png_get_io_ptr(png));
    bool grown = true;
    try {
        state->file->insert(state->file->end(), data, data + length);
    } catch (const std::bad_alloc&) {
        grown = false;
    }
    if (!grown) png_error(png, "out of memory");
}

void OnFlush(png_structp) {}

bool WriteRows(png_structp png, png_infop info, WriteState* state, uint32_t width, uint32_t height, int bitDepth,
               png_bytepp rows)
{
    // The setjmp sits in this frame, which stays live through every libpng call below. A longjmp
    // lands here and the function returns false.
    if (setjmp(state->jump) != 0) {
        return false;
    }
    png_set_write_fn(png, state, OnWrite, OnFlush);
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

bool EncodeRgbaPng(uint32_t width, uint32_t height, int bitDepth, const uint8_t* pixels, size_t rowBytes,
                   std::vector<uint8_t>* file, std::string* error)
{
    file->clear();
    // y * rowBytes is computed in size_t, so large images do not wrap in 32 bits.
    std::vector<png_bytep> rows(height);
    for (uint32_t y = 0; y < height; ++y) {
        rows[y] = const_cast<png_bytep>(pixels + y * rowBytes);
    }
    WriteState state;
    state.file = file;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, OnError, OnWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // Short-circuits, so WriteRows runs only when both structures exist.
    bool ok = info != nullptr && WriteRows(png, info, &state, width, height, bitDepth, rows.data());
    png_destroy_write_struct(&png, &info);
    if (!ok) {
        *error = "PNG encoding failed: " + (state.message.empty() ? std::string("out of memory") : state.message);
        file->clear();
    }
    return ok;
}
