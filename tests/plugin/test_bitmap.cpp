/*
 * Builds an uncompressed BMP file as a byte vector: a 54-byte header block (14-byte file header
 * plus 40-byte info header), an optional palette of four bytes per entry, then the pixel rows. For
 * 8 bits or fewer it first gathers the palette from the image and then stores each pixel as its
 * palette index, packed from the high bit of each byte. 16 bits packs each channel into five bits,
 * and 24 and 32 bits copy the bytes. Every row is padded to a multiple of four bytes.
 */
#include "test_bitmap.h"

#include "byte_writer.h"

#include <algorithm>

std::vector<uint8_t> EncodeBitmap(const BgrRows& image, int bitCount, bool topDown, int paletteEntries)
{
    const int height = static_cast<int>(image.size());
    const int width = static_cast<int>(image[0].size());
    std::vector<Bgr> palette;
    if (bitCount <= 8) {
        for (const auto& row : image)
            for (const Bgr& pixel : row)
                if (std::find(palette.begin(), palette.end(), pixel) == palette.end()) palette.push_back(pixel);
        const size_t entries = paletteEntries ? paletteEntries : size_t{1} << bitCount;
        palette.resize(entries, Bgr{0, 0, 0});
    }
    // Row bytes are rounded up to whole 32-bit words. For example, 3 pixels at 4 bits gives (12 +
    // 31) / 32 * 4 = 4 bytes, and 5 pixels at 24 bits gives (120 + 31) / 32 * 4 = 16 bytes.
    const size_t stride = (static_cast<size_t>(width) * bitCount + 31) / 32 * 4;
    const size_t pixelOffset = 54 + 4 * palette.size();
    std::vector<uint8_t> out(pixelOffset + stride * height, 0);
    out[0] = 'B';
    out[1] = 'M';
    PatchLe32(out, 2, static_cast<uint32_t>(out.size()));
    PatchLe32(out, 10, static_cast<uint32_t>(pixelOffset));
    PatchLe32(out, 14, 40);
    PatchLe32(out, 18, static_cast<uint32_t>(width));
    // A negative height marks the rows as stored top-down.
    PatchLe32(out, 22, static_cast<uint32_t>(topDown ? -height : height));
    PatchLe16(out, 26, 1);
    PatchLe16(out, 28, static_cast<uint32_t>(bitCount));
    PatchLe32(out, 34, static_cast<uint32_t>(stride * height));
    PatchLe32(out, 46, paletteEntries ? static_cast<uint32_t>(paletteEntries) : 0);
    for (size_t i = 0; i < palette.size(); ++i) {
        out[54 + 4 * i] = palette[i].b;
        out[54 + 4 * i + 1] = palette[i].g;
        out[54 + 4 * i + 2] = palette[i].r;
    }
    for (int k = 0; k < height; ++k) {
        // Bottom-up files store the image's last row first, so file row 0 takes image row height -
        // 1.
        const std::vector<Bgr>& row = image[topDown ? k : height - 1 - k];
        uint8_t* dst = out.data() + pixelOffset + stride * k;
        for (int x = 0; x < width; ++x) {
            const Bgr& p = row[x];
            switch (bitCount) {
            case 1:
            case 4:
            case 8: {
                const int index = static_cast<int>(std::find(palette.begin(), palette.end(), p) - palette.begin());
                const int bit = x * bitCount;
                // Indices are packed from the most significant bit. At 4 bits, x = 0 shifts by 8 -
                // 4 - 0 = 4 into the high nibble, and x = 1 shifts by 8 - 4 - 4 = 0 into the low
                // nibble of the same byte.
                dst[bit / 8] |= static_cast<uint8_t>(index << (8 - bitCount - bit % 8));
                break;
            }
            case 16:
                // Each channel keeps its top five bits: red in bits 10 to 14, green in 5 to 9,
                // blue in 0 to 4. White gives 0x7FFF.
                PatchLe16(out, dst - out.data() + 2 * x, ((p.r >> 3) << 10) | ((p.g >> 3) << 5) | (p.b >> 3));
                break;
            default: {
                uint8_t* q = dst + x * (bitCount / 8);
                q[0] = p.b;
                q[1] = p.g;
                q[2] = p.r;
                if (bitCount == 32) q[3] = 0x5A;  // unused: must not become alpha
            }
            }
        }
    }
    return out;
}
