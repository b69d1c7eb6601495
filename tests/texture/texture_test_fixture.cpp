/*
 * Writes small DDS and BMP files byte by byte through ByteWriter, so tests can give the image
 * readers exact input. MakeDds32 writes a fixed header followed by the texels unchanged. Both BMP
 * builders share BmpHeaders and write their rows bottom-up, each row padded to four bytes.
 */
#include "texture_test_fixture.h"

#include "byte_writer.h"

namespace {

// File header and BITMAPINFOHEADER of a bottom-up bitmap.
void BmpHeaders(ByteWriter& out, uint32_t width, uint32_t height, uint32_t bitCount, uint32_t paletteBytes,
                uint32_t pixelBytes)
{
    // For the 8-bit file the pixels start at 14 + 40 + 1024 = 1078 bytes.
    const uint32_t offset = 14 + 40 + paletteBytes;
    out.U8('B').U8('M').U32(offset + pixelBytes).U32(0).U32(offset);
    out.U32(40).U32(width).U32(height).U16(1).U16(bitCount).U32(0).U32(pixelBytes).U32(2835).U32(2835);
    // 8-bit files declare 256 palette colours, matching the 1024 palette bytes MakeBmp8 writes.
    out.U32(bitCount == 8 ? 256 : 0).U32(0);
}

}  // namespace

std::vector<uint8_t> MakeDds32(uint32_t width, uint32_t height, const std::vector<uint32_t>& texels, uint32_t levels)
{
    ByteWriter out;
    out.U8('D').U8('D').U8('S').U8(' ');
    out.U32(124).U32(levels > 1 ? 0x2100Fu : 0x100Fu).U32(height).U32(width).U32(width * 4).U32(0).U32(levels);
    out.Fill(44, 0);
    out.U32(32).U32(0x41).U32(0).U32(32).U32(0xFF0000).U32(0xFF00).U32(0xFF).U32(0xFF000000);
    out.U32(levels > 1 ? 0x401008u : 0x1000u).U32(0).U32(0).U32(0).U32(0);
    // Texels go out as given with no row padding, since the pitch is width * 4; for a chain, the
    // caller supplies every level.
    for (uint32_t texel : texels) out.U32(texel);
    return out.Take();
}

std::vector<uint8_t> MakeBmp8(uint32_t width, uint32_t height, const std::vector<uint32_t>& palette,
                              const std::vector<uint8_t>& indices)
{
    // Rows pad to four bytes: width 5 gives stride 8.
    const uint32_t stride = (width + 3) & ~3u;
    ByteWriter out;
    BmpHeaders(out, width, height, 8, 1024, stride * height);
    for (uint32_t i = 0; i < 256; ++i) out.U32(i < palette.size() ? palette[i] : 0);
    // y runs from height - 1 down to 0, so the last row of the input is written first.
    for (uint32_t y = height; y-- > 0;) {
        for (uint32_t x = 0; x < width; ++x) out.U8(indices[size_t(y) * width + x]);
        out.Fill(stride - width, 0);
    }
    return out.Take();
}

std::vector<uint8_t> MakeBmp24(uint32_t width, uint32_t height, const std::vector<uint32_t>& texels)
{
    // Five texels take 15 bytes and pad to a stride of 16.
    const uint32_t stride = (width * 3 + 3) & ~3u;
    ByteWriter out;
    BmpHeaders(out, width, height, 24, 0, stride * height);
    for (uint32_t y = height; y-- > 0;) {
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t texel = texels[size_t(y) * width + x];
            // The low byte, blue, goes first.
            out.U8(texel).U8(texel >> 8).U8(texel >> 16);
        }
        out.Fill(stride - width * 3, 0);
    }
    return out.Take();
}
