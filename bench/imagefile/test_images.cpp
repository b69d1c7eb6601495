/*
 * Makes a deterministic photo-like RGB picture and encodes it in memory as PNG, JPEG, 24-bit BMP,
 * run-length TGA and Radiance HDR files. MakeRgbPicture returns tightly packed top-down rows of 3
 * bytes per pixel, and every encoder takes that buffer with its width and height and returns a
 * complete file as a byte vector. PNG is written by libpng through callbacks that append to the
 * vector, and JPEG is handed to EncodeJpeg. BMP, TGA and HDR are built by hand; BMP and TGA fields
 * go through the little-endian helpers Put16 and Put32, and both formats store rows bottom-up in
 * blue, green, red order.
 */
#include "test_images.h"

#include "jpeg_encoder.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdlib>
#include <string>

#include <png.h>

std::vector<uint8_t> MakeRgbPicture(uint32_t width, uint32_t height)
{
    std::vector<uint8_t> rgb(size_t{width} * height * 3);
    // The fixed seed makes every run produce identical bytes, so the file sizes and timings are
    // repeatable.
    uint32_t noise = 12345;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            noise = noise * 1103515245u + 12345u;
            // (noise >> 16) & 7 lies in 0..7, so n ranges from -4 to 3.
            int n = static_cast<int>((noise >> 16) & 7) - 4;
            uint8_t* p = rgb.data() + (size_t{y} * width + x) * 3;
            double fx = x / static_cast<double>(width);
            double fy = y / static_cast<double>(height);
            // The clamp keeps each value within a byte before the truncating cast. Green needs it
            // at both ends: on the top row 255 * 0 - 4 becomes 0, and near the bottom 254.9 + 3
            // becomes 255.
            p[0] = static_cast<uint8_t>(std::clamp(128 + 100 * std::sin(6.0 * fx + 2.0 * fy) + n, 0.0, 255.0));
            p[1] = static_cast<uint8_t>(std::clamp(255 * fy + n, 0.0, 255.0));
            p[2] = static_cast<uint8_t>(std::clamp(128 + 120 * std::cos(9.0 * fy * fx) + n, 0.0, 255.0));
        }
    }
    return rgb;
}

namespace {

// The libpng write callback. The io pointer is the output vector passed to png_set_write_fn, and
// each chunk is appended to it.
void Append(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Nothing is buffered outside the vector, so there is nothing to flush.
void NoFlush(png_structp) {}

// Little-endian: 0x1234 is written as 0x34 then 0x12.
void Put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

// Low half first, so 0x11223344 is written as 44 33 22 11.
void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    Put16(out, v);
    Put16(out, v >> 16);
}

}  // namespace

std::vector<uint8_t> EncodePngRgb(const std::vector<uint8_t>& rgb, uint32_t width, uint32_t height)
{
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // On any libpng error the function returns an empty vector instead of a partial file.
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, Append, NoFlush);
    // 8 bits per channel, RGB, not interlaced. Rows then follow top-down.
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (uint32_t y = 0; y < height; ++y) {
        png_write_row(png, const_cast<png_bytep>(rgb.data() + size_t{y} * width * 3));
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::vector<uint8_t> EncodeJpegRgb(const std::vector<uint8_t>& rgb, uint32_t width, uint32_t height)
{
    return EncodeJpeg(rgb, width, height, 3, 90);
}

std::vector<uint8_t> EncodeBmp24(const std::vector<uint8_t>& rgb, uint32_t width, uint32_t height)
{
    // Each BMP row is padded to a multiple of 4 bytes. A width of 5 gives 15 bytes, rounded up to
    // 16; a width of 2048 gives 6144, which needs no padding.
    uint32_t stride = (width * 3 + 3) & ~3u;
    std::vector<uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    // The file size is the 14-byte file header plus the 40-byte info header, 54 bytes in all,
    // followed by the padded pixel rows.
    Put32(out, 54 + stride * height);
    Put32(out, 0);
    Put32(out, 54);
    Put32(out, 40);
    Put32(out, width);
    // A positive height marks the rows as stored bottom-up.
    Put32(out, height);
    Put16(out, 1);
    Put16(out, 24);
    // Six zero fields: no compression, image size, both resolutions, colours used and important
    // colours.
    for (int i = 0; i < 6; ++i) {
        Put32(out, 0);
    }
    for (uint32_t stored = 0; stored < height; ++stored) {
        // Stored row 0 is the bottom row of the picture.
        const uint8_t* row = rgb.data() + size_t{height - 1 - stored} * width * 3;
        for (uint32_t x = 0; x < width; ++x) {
            out.push_back(row[3 * x + 2]);
            out.push_back(row[3 * x + 1]);
            out.push_back(row[3 * x]);
        }
        // Fills the gap between width * 3 and the padded stride with zero bytes.
        out.resize(out.size() + (stride - width * 3), 0);
    }
    return out;
}

std::vector<uint8_t> EncodeTgaRle24(const std::vector<uint8_t>& rgb, uint32_t width, uint32_t height)
{
    // A 12-byte start where image type 10 means run-length encoded true-colour. Width, height, 24
    // bits per pixel, and a descriptor of 0 (bottom-left origin) follow.
    std::vector<uint8_t> out = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Put16(out, width);
    Put16(out, height);
    out.push_back(24);
    out.push_back(0);
    for (uint32_t stored = 0; stored < height; ++stored) {
        const uint8_t* row = rgb.data() + size_t{height - 1 - stored} * width * 3;
        uint32_t x = 0;
        while (x < width) {
            // A run where neighbours repeat, otherwise a raw packet up to the next repeat.
            uint32_t run = 1;
            // Counts identical neighbours, capped at 128 because the packet's count field holds
            // run - 1 in 7 bits.
            while (x + run < width && run < 128 && std::equal(row + 3 * x, row + 3 * x + 3, row + 3 * (x + run))) {
                ++run;
            }
            if (run > 1) {
                // The high bit marks a run packet; for example, 5 equal pixels give 0x84 followed
                // by one BGR pixel.
                out.push_back(static_cast<uint8_t>(0x80 | (run - 1)));
                out.insert(out.end(), {row[3 * x + 2], row[3 * x + 1], row[3 * x]});
                x += run;
                continue;
            }
            uint32_t raw = 1;
            // A raw packet grows until the next pixel starts an equal pair, so that pair becomes a
            // run. Pixels A B C C give a raw packet with count byte 1 holding A and B, then run
            // 0x81 holding C.
            while (x + raw < width && raw < 128 &&
                   !(x + raw + 1 < width &&
                     std::equal(row + 3 * (x + raw), row + 3 * (x + raw) + 3, row + 3 * (x + raw + 1)))) {
                ++raw;
            }
            out.push_back(static_cast<uint8_t>(raw - 1));
            for (uint32_t k = 0; k < raw; ++k) {
                const uint8_t* p = row + 3 * (x + k);
                out.insert(out.end(), {p[2], p[1], p[0]});
            }
            x += raw;
        }
    }
    return out;
}

std::vector<uint8_t> EncodeHdr(const std::vector<uint8_t>& rgb, uint32_t width, uint32_t height)
{
    // "-Y height +X width" declares top-down rows read left to right.
    std::string header =
        "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y " + std::to_string(height) + " +X " + std::to_string(width) + "\n";
    std::vector<uint8_t> out(header.begin(), header.end());
    std::vector<uint8_t> component(width);
    for (uint32_t y = 0; y < height; ++y) {
        // A new-style scanline starts with 2, 2 and the width big-endian; 2048 gives 8, 0.
        out.insert(out.end(), {2, 2, static_cast<uint8_t>(width >> 8), static_cast<uint8_t>(width)});
        const uint8_t* row = rgb.data() + size_t{y} * width * 3;
        // Each scanline stores four planes in turn: red, green, blue, then the shared exponent.
        for (int c = 0; c < 4; ++c) {
            for (uint32_t x = 0; x < width; ++x) {
                // Exponent 128 + 8 keeps the 8-bit samples as they are.
                component[x] = c < 3 ? row[3 * x + c] : 136;
            }
            for (uint32_t x = 0; x < width;) {
                uint32_t run = 1;
                // Runs are capped at 127 so that the count byte 128 + run stays within a byte.
                while (x + run < width && run < 127 && component[x + run] == component[x]) {
                    ++run;
                }
                // Runs shorter than 4 do not pay off and go into a literal instead. A run of 10 is
                // written as 138 followed by the value.
                if (run >= 4) {
                    out.push_back(static_cast<uint8_t>(128 + run));
                    out.push_back(component[x]);
                    x += run;
                    continue;
                }
                // A literal holds up to 128 bytes. It is cut short where four equal bytes begin,
                // so those can become a run. The k + 3 bound keeps all four indices inside the
                // row.
                uint32_t literal = std::min<uint32_t>(width - x, 128);
                for (uint32_t k = 1; k < literal; ++k) {
                    if (k + 3 < width - x && component[x + k] == component[x + k + 1] &&
                        component[x + k] == component[x + k + 2] && component[x + k] == component[x + k + 3]) {
                        literal = k;
                        break;
                    }
                }
                // The count byte of a literal is its length, which is at most 128.
                out.push_back(static_cast<uint8_t>(literal));
                out.insert(out.end(), component.begin() + x, component.begin() + x + literal);
                x += literal;
            }
        }
    }
    return out;
}
