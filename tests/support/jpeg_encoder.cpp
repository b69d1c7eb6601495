/*
 * Compresses raw 8-bit samples into an in-memory baseline JPEG with libjpeg and turns any libjpeg
 * fatal error into an empty result. The JumpError manager longjmps back to the setjmp point, so
 * that point has to be set before jpeg_create_compress for a failure at any later step to land
 * there.
 */
#include "jpeg_encoder.h"

#include "jpeg_jump_error.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

std::vector<uint8_t> EncodeJpeg(const std::vector<uint8_t>& pixels, uint32_t width, uint32_t height, int components,
                                int quality)
{
    jpeg_compress_struct cinfo;
    JumpError err;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = JumpOnError;
    err.pub.output_message = Silent;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // After a longjmp, the compress object and any output buffer libjpeg has allocated so far are
    // released, and the empty vector tells the caller that encoding failed.
    if (setjmp(err.jump) != 0) {
        jpeg_destroy_compress(&cinfo);
        std::free(buffer);
        return {};
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = components;
    // Any component count other than 1 or 3 is declared CMYK.
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < height) {
        // Row y starts y * width * components bytes in. libjpeg takes a non-const row pointer,
        // hence the const_cast.
        JSAMPROW row = const_cast<JSAMPLE*>(pixels.data() + size_t{cinfo.next_scanline} * width * components);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::vector<uint8_t> out(buffer, buffer + size);
    std::free(buffer);
    return out;
}
