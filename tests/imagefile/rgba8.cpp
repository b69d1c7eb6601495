/*
 * Converts the top level of a DecodedImage into tightly packed 8-bit RGBA by walking rows at
 * rowPitch and switching on the format for each pixel, so that readers and outside decoders can be
 * compared byte for byte.
 */
#include "rgba8.h"

#include <cmath>

#include "byte_writer.h"

namespace {

uint8_t Expand5(uint32_t c)
{
    // Copies the top bits into the empty low bits, so 0 stays 0, 31 becomes 0xF8 | 0x07 = 255 and
    // 16 becomes 132.
    return static_cast<uint8_t>((c << 3) | (c >> 2));
}

uint8_t Expand6(uint32_t c)
{
    // The same replication for 6 bits: 63 becomes 0xFC | 0x03 = 255.
    return static_cast<uint8_t>((c << 2) | (c >> 4));
}

uint8_t FromFloat(float v)
{
    // Rounds half up, then clamps to 0..255; 0.5 gives 127.5 + 0.5 = 128.
    float scaled = std::floor(v * 255.0f + 0.5f);
    return static_cast<uint8_t>(scaled < 0.0f ? 0.0f : scaled > 255.0f ? 255.0f : scaled);
}

}  // namespace

bool ToRgba8(const DecodedImage& image, std::vector<uint8_t>* out)
{
    // For an unsupported format the first pixel already returns false, leaving out all zeros; with
    // zero width or height no pixel is visited and the result is true.
    out->assign(size_t{image.width} * image.height * 4, 0);
    for (uint32_t y = 0; y < image.height; ++y) {
        // rowPitch may exceed the pixel bytes of a row, so any row padding is skipped.
        const auto* row = static_cast<const uint8_t*>(image.pixels) + size_t{y} * image.rowPitch;
        for (uint32_t x = 0; x < image.width; ++x) {
            uint8_t* o = out->data() + (size_t{y} * image.width + x) * 4;
            switch (image.format) {
            case D3DFMT_P8: {
                const PALETTEENTRY& e = image.palette[row[x]];
                o[0] = e.peRed, o[1] = e.peGreen, o[2] = e.peBlue, o[3] = e.peFlags;
                break;
            }
            case D3DFMT_L8: o[0] = o[1] = o[2] = row[x], o[3] = 255; break;
            case D3DFMT_A8L8: o[0] = o[1] = o[2] = row[2 * x], o[3] = row[2 * x + 1]; break;
            // Blue is the first byte in memory, so the bytes are reversed into RGBA order.
            case D3DFMT_R8G8B8: o[0] = row[3 * x + 2], o[1] = row[3 * x + 1], o[2] = row[3 * x], o[3] = 255; break;
            case D3DFMT_X8R8G8B8:
            case D3DFMT_A8R8G8B8:
                o[0] = row[4 * x + 2], o[1] = row[4 * x + 1], o[2] = row[4 * x];
                o[3] = image.format == D3DFMT_A8R8G8B8 ? row[4 * x + 3] : 255;
                break;
            case D3DFMT_X8B8G8R8:
            case D3DFMT_A8B8G8R8:
                o[0] = row[4 * x], o[1] = row[4 * x + 1], o[2] = row[4 * x + 2];
                o[3] = image.format == D3DFMT_A8B8G8R8 ? row[4 * x + 3] : 255;
                break;
            case D3DFMT_X1R5G5B5:
            case D3DFMT_A1R5G5B5: {
                uint32_t v = LoadLe16(row, 2 * x);
                o[0] = Expand5(v >> 10 & 31), o[1] = Expand5(v >> 5 & 31), o[2] = Expand5(v & 31);
                // Alpha is 0 only for A1R5G5B5 with the top bit clear; X1R5G5B5 is always opaque.
                o[3] = image.format == D3DFMT_A1R5G5B5 && (v & 0x8000) == 0 ? 0 : 255;
                break;
            }
            case D3DFMT_R5G6B5: {
                uint32_t v = LoadLe16(row, 2 * x);
                o[0] = Expand5(v >> 11 & 31), o[1] = Expand6(v >> 5 & 63), o[2] = Expand5(v & 31), o[3] = 255;
                break;
            }
            case D3DFMT_A32B32G32R32F:
                for (int c = 0; c < 4; ++c) {
                    // Each pixel takes 16 bytes, and float c goes straight to output byte c.
                    o[c] = FromFloat(LoadF32(row, 16 * x + 4 * c));
                }
                break;
            default: return false;
            }
        }
    }
    return true;
}
