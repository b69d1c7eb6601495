/*
 * Decodes an in-memory JPEG with plain libjpeg into tightly packed, top-down rows, as a reference
 * to compare another reader's pixels against. libjpeg errors longjmp back to the setjmp point, so
 * a failure during the header or the scanlines destroys the decompressor and returns false.
 */
#include "jpeg_reference.h"

#include "jpeg_jump_error.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

bool DecodeJpegReference(const std::vector<uint8_t>& file, bool fastDct, uint32_t* width, uint32_t* height,
                         int* components, std::vector<uint8_t>* pixels)
{
    jpeg_decompress_struct cinfo;
    JumpError err;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = JumpOnError;
    err.pub.output_message = Silent;
    // The jump target must be armed before the first libjpeg call that can raise an error; a later
    // jump lands here with setjmp returning nonzero.
    if (setjmp(err.jump) != 0) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&cinfo, TRUE);
    // Set after jpeg_read_header, which resets dct_method to its default, and before
    // jpeg_start_decompress, which uses it.
    if (fastDct) {
        cinfo.dct_method = JDCT_IFAST;
    }
    jpeg_start_decompress(&cinfo);
    *width = cinfo.output_width;
    *height = cinfo.output_height;
    *components = cinfo.output_components;
    // Rows carry no padding: a 3x2 RGB image gives 3 * 2 * 3 = 18 bytes, with row y at y * 9.
    pixels->assign(size_t{*width} * *height * *components, 0);
    while (cinfo.output_scanline < cinfo.output_height) {
        // One scanline per call, written at the offset of the row libjpeg is about to emit.
        JSAMPROW row = pixels->data() + size_t{cinfo.output_scanline} * *width * *components;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}
