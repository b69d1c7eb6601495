#include "imagefile/dib_format.h"

namespace {

// Formats for explicit bit-field masks. Columns: bit count, red, green, blue and
// alpha masks, the format, and the byte offset of the pixel data (1 for the
// layout whose lowest byte is unused and whose colour sits one byte higher).
struct BitFieldFormat {
    uint32_t bitCount;
    uint32_t red;
    uint32_t green;
    uint32_t blue;
    uint32_t alpha;
    D3DFORMAT format;
    uint32_t dataShift;
};

constexpr BitFieldFormat kBitFieldFormats[] = {
    {16, 0xE0, 0x1C, 0x3, 0xFF00, D3DFMT_A8R3G3B2, 0},
    {16, 0xF00, 0xF0, 0xF, 0xF000, D3DFMT_A4R4G4B4, 0},
    {16, 0xF00, 0xF0, 0xF, 0, D3DFMT_X4R4G4B4, 0},
    {16, 0xF800, 0x7E0, 0x1F, 0, D3DFMT_R5G6B5, 0},
    {16, 0x7C00, 0x3E0, 0x1F, 0, D3DFMT_X1R5G5B5, 0},
    {16, 0x7C00, 0x3E0, 0x1F, 0x8000, D3DFMT_A1R5G5B5, 0},
    {16, 0xFF, 0xFF, 0xFF, 0xFF00, D3DFMT_A8L8, 0},
    {16, 0xFFFF, 0xFFFF, 0xFFFF, 0, D3DFMT_L16, 0},
    {24, 0xFF0000, 0xFF00, 0xFF, 0, D3DFMT_R8G8B8, 0},
    {32, 0xFFFF, 0xFFFF0000, 0, 0, D3DFMT_G16R16, 0},
    {32, 0xFF0000, 0xFF00, 0xFF, 0, D3DFMT_X8R8G8B8, 0},
    {32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, D3DFMT_A8R8G8B8, 0},
    {32, 0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000, D3DFMT_A2R10G10B10, 0},
    {32, 0xFF000000, 0xFF0000, 0xFF00, 0, D3DFMT_X8R8G8B8, 1},
    {32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, D3DFMT_A8B8G8R8, 0},
    {32, 0xFF, 0xFF00, 0xFF0000, 0, D3DFMT_X8B8G8R8, 0},
    {32, 0x3FF, 0xFFC00, 0x3FF00000, 0xC0000000, D3DFMT_A2B10G10R10, 0},
};

ReadResult ChooseBitFieldFormat(ReadContext& context, const DibHeader& h, DibFormat* out)
{
    if (h.headerSize < 52 && h.maskBytes == 0) {
        return context.Fail(ReadResult::Unsupported, "bit fields in a %u-byte header", h.headerSize);
    }
    if (h.bitCount != 16 && h.bitCount != 24 && h.bitCount != 32) {
        return context.Fail(ReadResult::Unsupported, "bit fields at %u bits per pixel", h.bitCount);
    }
    // Masks after a 40-byte header describe every colour channel; a colour
    // that has no bits is refused rather than guessed.
    if (h.maskBytes != 0 && (h.redMask == 0 || h.greenMask == 0 || h.blueMask == 0)) {
        return context.Fail(ReadResult::Bad, "bit-field mask of zero (red 0x%X, green 0x%X, blue 0x%X)", h.redMask,
                            h.greenMask, h.blueMask);
    }
    for (const BitFieldFormat& row : kBitFieldFormats) {
        if (row.bitCount == h.bitCount && row.red == h.redMask && row.green == h.greenMask && row.blue == h.blueMask &&
            row.alpha == h.alphaMask) {
            out->format = row.format;
            out->dataShift = row.dataShift;
            return ReadResult::Ok;
        }
    }
    out->format = D3DFMT_A32B32G32R32F;
    out->maskDecoder = true;
    return ReadResult::Ok;
}

ReadResult ChooseIndexOrColorFormat(ReadContext& context, const DibHeader& h, bool topDown, DibFormat* out)
{
    switch (h.bitCount) {
    case 1:
    case 4:
    case 8: out->format = D3DFMT_P8; break;
    case 16: out->format = D3DFMT_X1R5G5B5; break;
    case 24: out->format = D3DFMT_R8G8B8; break;
    case 32: out->format = D3DFMT_X8R8G8B8; break;
    default: return context.Fail(ReadResult::Unsupported, "unsupported bit count %u", h.bitCount);
    }
    // Runs are one index byte per pixel; they only make sense for the bit
    // count they were defined for, and never for top-down rows.
    auto compression = static_cast<BmpCompression>(h.compression);
    if (compression == BmpCompression::Rle8 && (h.bitCount != 8 || topDown)) {
        return context.Fail(ReadResult::Bad, "RLE8 with %u bits per pixel%s", h.bitCount,
                            topDown ? " and top-down rows" : "");
    }
    if (compression == BmpCompression::Rle4 && (h.bitCount != 4 || topDown)) {
        return context.Fail(ReadResult::Bad, "RLE4 with %u bits per pixel%s", h.bitCount,
                            topDown ? " and top-down rows" : "");
    }
    return ReadResult::Ok;
}

}  // namespace

ReadResult ChooseDibFormat(ReadContext& context, const DibHeader& h, bool topDown, DibFormat* out)
{
    *out = DibFormat{};
    if (h.compression > 3 && !(h.compression == static_cast<uint32_t>(BmpCompression::AlphaBitFields) &&
                               h.headerSize == kDibInfoHeaderBytes)) {
        return context.Fail(ReadResult::Unsupported, "unsupported compression %u", h.compression);
    }
    if (IsBitFields(h.compression)) {
        return ChooseBitFieldFormat(context, h, out);
    }
    return ChooseIndexOrColorFormat(context, h, topDown, out);
}
