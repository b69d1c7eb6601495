/*
 * Builds a PNG whose samples are all zero without compressing the whole image: one zero row,
 * filter byte included, is deflated once with a full flush, and that compressed block is repeated
 * height times inside a zlib stream whose header and Adler-32 are written by hand. The result is
 * wrapped in IHDR, IDAT and IEND chunks, each with a CRC-32, after the PNG signature.
 */
#include "blank_png.h"

#include <cstring>

#include <png.h>
#include <zlib.h>

namespace {

// Writes the most significant byte first, as PNG and zlib store their 32-bit fields.
void AppendU32Be(std::vector<uint8_t>* out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8) {
        out->push_back(static_cast<uint8_t>(v >> shift));
    }
}

// The length field counts only the data, while the CRC-32 covers the four type bytes and the data
// but not the length.
void AppendChunk(std::vector<uint8_t>* out, const char* type, const std::vector<uint8_t>& data)
{
    AppendU32Be(out, static_cast<uint32_t>(data.size()));
    size_t typeAt = out->size();
    out->insert(out->end(), type, type + 4);
    out->insert(out->end(), data.begin(), data.end());
    uLong crc = crc32(0, out->data() + typeAt, static_cast<uInt>(4 + data.size()));
    AppendU32Be(out, static_cast<uint32_t>(crc));
}

// Raw deflate of `input`, ending with the given flush mode.
std::vector<uint8_t> Deflate(z_stream* z, const std::vector<uint8_t>& input, int flush)
{
    // Output must fit in one deflate call; the room given is the input size plus 1024 bytes, and
    // the unused tail is cut off afterwards.
    std::vector<uint8_t> out(input.size() + 1024);
    z->next_in = const_cast<Bytef*>(input.data());
    z->avail_in = static_cast<uInt>(input.size());
    z->next_out = out.data();
    z->avail_out = static_cast<uInt>(out.size());
    deflate(z, flush);
    out.resize(out.size() - z->avail_out);
    return out;
}

}  // namespace

std::vector<uint8_t> MakeBlankPng(uint32_t width, uint32_t height, int colourType, int bitDepth)
{
    int channels = colourType == PNG_COLOR_TYPE_RGB          ? 3
                   : colourType == PNG_COLOR_TYPE_RGB_ALPHA  ? 4
                   : colourType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                             : 1;
    // Example: width 3, RGB, depth 8 gives 1 + (72 + 7) / 8 = 10 bytes; width 10, grey, depth 1
    // gives 1 + 17 / 8 = 3, so a partial last byte is rounded up.
    uint64_t rowBytes = 1 + (uint64_t{width} * channels * bitDepth + 7) / 8;  // filter byte + samples
    std::vector<uint8_t> row(static_cast<size_t>(rowBytes), 0);

    // After a full flush the compressor starts afresh, so every further row of
    // zeros compresses to the same bytes.
    z_stream z;
    std::memset(&z, 0, sizeof z);
    // Window bits of -15 ask for raw deflate with no zlib header or trailer, which is why both are
    // added by hand below.
    deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    std::vector<uint8_t> rowBlock = Deflate(&z, row, Z_FULL_FLUSH);
    std::vector<uint8_t> tail = Deflate(&z, {}, Z_FINISH);
    deflateEnd(&z);

    // zlib header for a 32 KiB window and maximum compression; 0x78DA is a multiple of 31, as the
    // header check requires.
    std::vector<uint8_t> idat = {0x78, 0xDA};
    idat.reserve(2 + rowBlock.size() * height + tail.size() + 4);
    for (uint32_t y = 0; y < height; ++y) {
        idat.insert(idat.end(), rowBlock.begin(), rowBlock.end());
    }
    idat.insert(idat.end(), tail.begin(), tail.end());
    // Adler-32 of n zero bytes: a = 1, b = n mod 65521.
    uint64_t total = rowBytes * height;
    // Every byte is zero, filter bytes included, so a stays 1 and b grows by 1 per byte; rowBytes
    // 10 and height 3 give 30, written as 0x001E0001.
    AppendU32Be(&idat, static_cast<uint32_t>((total % 65521) << 16 | 1));

    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr;
    AppendU32Be(&ihdr, width);
    AppendU32Be(&ihdr, height);
    ihdr.push_back(static_cast<uint8_t>(bitDepth));
    ihdr.push_back(static_cast<uint8_t>(colourType));
    // Compression, filter and interlace methods are all 0, the only standard compression and
    // filter methods, and no interlacing.
    ihdr.push_back(0);
    ihdr.push_back(0);
    ihdr.push_back(0);
    AppendChunk(&png, "IHDR", ihdr);
    AppendChunk(&png, "IDAT", idat);
    AppendChunk(&png, "IEND", {});
    return png;
}
