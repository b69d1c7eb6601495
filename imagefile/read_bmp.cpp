// BMP files and bare DIBs: core and info headers, colour tables, 1 to 32 bits
// per pixel, RLE8/RLE4 and bit fields (in the header, or after a 40-byte one).
#include <cstdint>
#include <cstring>

#include "imagefile/byte_reader.h"
#include "imagefile/checked_size.h"
#include "imagefile/decoded_image.h"
#include "imagefile/image_readers.h"
#include "imagefile/read_result.h"

namespace {

constexpr uint32_t kFileHeaderBytes = 14;
constexpr uint32_t kCoreHeaderBytes = 12;
constexpr uint32_t kInfoHeaderBytes = 40;

enum class BmpCompression : uint32_t {
    Rgb = 0,
    Rle8 = 1,
    Rle4 = 2,
    BitFields = 3,
    AlphaBitFields = 6,
};

// RLE data may skip whole rows with delta codes, so the output it describes can
// be much larger than the data; this bounds it by the data's size.
constexpr uint64_t kRleDecodeRatio = 4096;

// A DIB header widened to the info layout.
struct DibHeader {
    uint32_t headerSize = 0;
    int64_t width = 0;
    int64_t height = 0;
    uint32_t planes = 0;
    uint32_t bitCount = 0;
    uint32_t compression = 0;
    uint32_t colorsUsed = 0;
    uint32_t redMask = 0;
    uint32_t greenMask = 0;
    uint32_t blueMask = 0;
    uint32_t alphaMask = 0;
    uint32_t maskBytes = 0;  // masks stored after a 40-byte header, before the colour table
};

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

bool IsBitFields(uint32_t compression)
{
    return compression == static_cast<uint32_t>(BmpCompression::BitFields) ||
           compression == static_cast<uint32_t>(BmpCompression::AlphaBitFields);
}

// Byte counts in reasons are counted from the start of the file: `base` is
// the length of the file header before the DIB (0 for a bare DIB).
ReadResult ParseDibHeader(ReadContext& context, const uint8_t* data, uint32_t size, uint32_t base, DibHeader* h)
{
    if (size < 4) {
        return context.Fail(ReadResult::Truncated, "header truncated (needs %u bytes, has %u)", base + 4, base + size);
    }
    h->headerSize = LoadLe32(data);
    if (h->headerSize > size) {
        return context.Fail(ReadResult::Truncated, "header truncated (needs %llu bytes, has %u)",
                            static_cast<unsigned long long>(uint64_t{base} + h->headerSize), base + size);
    }
    if (h->headerSize == kCoreHeaderBytes) {
        h->width = static_cast<int16_t>(LoadLe16(data + 4));
        h->height = static_cast<int16_t>(LoadLe16(data + 6));
        h->planes = LoadLe16(data + 8);
        h->bitCount = LoadLe16(data + 10);
        return ReadResult::Ok;
    }
    if (h->headerSize < kInfoHeaderBytes) {
        return context.Fail(ReadResult::Bad, "header size %u is neither 12 nor at least 40", h->headerSize);
    }
    h->width = static_cast<int32_t>(LoadLe32(data + 4));
    h->height = static_cast<int32_t>(LoadLe32(data + 8));
    h->planes = LoadLe16(data + 12);
    h->bitCount = LoadLe16(data + 14);
    h->compression = LoadLe32(data + 16);
    h->colorsUsed = LoadLe32(data + 32);
    if (!IsBitFields(h->compression)) {
        return ReadResult::Ok;
    }
    // A 40-byte header keeps its masks where the colour table would start,
    // three of them, or four with alpha bit fields; the colour table follows.
    // Longer headers hold them at the same offsets inside the header.
    if (h->headerSize == kInfoHeaderBytes) {
        bool withAlpha = h->compression == static_cast<uint32_t>(BmpCompression::AlphaBitFields);
        h->maskBytes = withAlpha ? 16 : 12;
        if (size - kInfoHeaderBytes < h->maskBytes) {
            return context.Fail(ReadResult::Truncated, "bit-field masks truncated (needs %u bytes, has %u)",
                                base + kInfoHeaderBytes + h->maskBytes, base + size);
        }
    } else if (h->headerSize < 52) {
        return ReadResult::Ok;
    }
    h->redMask = LoadLe32(data + 40);
    h->greenMask = LoadLe32(data + 44);
    h->blueMask = LoadLe32(data + 48);
    if (h->headerSize >= 56 || h->maskBytes == 16) {
        h->alphaMask = LoadLe32(data + 52);
    }
    return ReadResult::Ok;
}

// One channel of the mask decoder: shift to bit 0, then scale to [0, 1].
struct MaskChannel {
    uint32_t shift = 0;
    uint32_t mask = 0;  // already shifted down
    float scale = 0.0f;
    float constant = 1.0f;  // value used when the mask is 0
};

MaskChannel MakeMaskChannel(uint32_t mask, float whenEmpty)
{
    MaskChannel c;
    c.constant = whenEmpty;
    if (mask != 0) {
        c.shift = static_cast<uint32_t>(__builtin_ctz(mask));
        c.mask = mask >> c.shift;
        c.scale = 1.0f / static_cast<float>(c.mask);
    }
    return c;
}

float DecodeMaskChannel(const MaskChannel& c, uint32_t value)
{
    if (c.mask == 0) {
        return c.constant;
    }
    return static_cast<float>((value >> c.shift) & c.mask) * c.scale;
}

// Writes one row of the mask decoder: four floats per pixel.
void DecodeMaskRow(const uint8_t* src, uint8_t* dst, uint32_t width, uint32_t bytesPerPixel,
                   const MaskChannel (&channels)[4])
{
    for (uint32_t x = 0; x < width; ++x, src += bytesPerPixel, dst += 16) {
        uint32_t v = bytesPerPixel == 2 ? LoadLe16(src) : bytesPerPixel == 3 ? LoadLe24(src) : LoadLe32(src);
        for (int c = 0; c < 4; ++c) {
            StoreLeFloat(dst + 4 * c, DecodeMaskChannel(channels[c], v));
        }
    }
}

// Run-length decoding of RLE8 and RLE4 into one index byte per pixel.
// Positions are signed offsets into the output so that deltas can never form an
// out-of-range pointer; every write is checked against [0, end).
ReadResult DecodeRle(ReadContext& context, ByteReader& src, uint8_t* out, int64_t end, int64_t rowPitch, bool bottomUp,
                     bool rle4)
{
    int64_t rowStep = bottomUp ? -rowPitch : rowPitch;
    int64_t rowStart = bottomUp ? end - rowPitch : 0;
    int64_t cursor = rowStart;
    for (;;) {
        if (rowStart >= end) {
            return ReadResult::Ok;
        }
        uint8_t count = 0;
        uint8_t value = 0;
        if (!src.ReadU8(&count) || !src.ReadU8(&value)) {
            return context.Fail(ReadResult::Truncated, "run-length data truncated");
        }
        if (count > 0) {
            if (cursor < 0 || cursor > end - count) {
                return context.Fail(ReadResult::Bad, "a run leaves the image");
            }
            for (uint32_t i = 0; i < count; ++i) {
                out[cursor + i] = rle4 ? static_cast<uint8_t>((i & 1) == 0 ? value >> 4 : value & 0xF) : value;
            }
            cursor += count;
        } else if (value == 0) {
            rowStart += rowStep;
            cursor = rowStart;
        } else if (value == 1) {
            rowStart = end;
        } else if (value == 2) {
            uint8_t dx = 0;
            uint8_t dy = 0;
            if (!src.ReadU8(&dx) || !src.ReadU8(&dy)) {
                return context.Fail(ReadResult::Truncated, "run-length data truncated");
            }
            cursor += dx + dy * rowStep;
        } else {
            uint32_t runBytes = rle4 ? (value + 1u) / 2u : value;
            if (cursor < 0 || cursor > end - value) {
                return context.Fail(ReadResult::Bad, "a run leaves the image");
            }
            const uint8_t* run = src.Take(runBytes);
            if (run == nullptr) {
                return context.Fail(ReadResult::Truncated, "run-length data truncated");
            }
            for (uint32_t i = 0; i < value; ++i) {
                out[cursor + i] =
                    rle4 ? static_cast<uint8_t>((i & 1) == 0 ? run[i / 2] >> 4 : run[i / 2] & 0xF) : run[i];
            }
            cursor += value;
            // Absolute runs are padded to an even number of bytes; the padding
            // byte may be missing at the very end of the data.
            if ((runBytes & 1) != 0) {
                src.Skip(1);
            }
        }
        if (rowStart < 0) {
            return ReadResult::Ok;
        }
    }
}

// `fileOffset` is the pixel offset of a BMP file header, counted from the start
// of the DIB, or 0 for a bare DIB (and for a file header that gives 0); `base`
// is the length of that file header (0 for a bare DIB).
ReadResult ReadDibImage(ReadContext& context, DecodedImage* node, const uint8_t* data, uint32_t size,
                        int64_t fileOffset, uint32_t base)
{
    DibHeader h;
    ReadResult parsed = ParseDibHeader(context, data, size, base, &h);
    if (parsed != ReadResult::Ok) {
        return parsed;
    }
    // Zero or negative widths and zero heights describe no image.
    if (h.width <= 0 || h.height == 0) {
        return context.Fail(ReadResult::Bad, "no image (%lld x %lld)", static_cast<long long>(h.width),
                            static_cast<long long>(h.height));
    }
    bool topDown = h.height < 0;
    uint64_t absHeight = static_cast<uint64_t>(topDown ? -h.height : h.height);
    uint32_t width = static_cast<uint32_t>(h.width);
    if (absHeight > UINT32_MAX) {
        return context.Fail(ReadResult::Bad, "height %lld out of range", static_cast<long long>(h.height));
    }
    uint32_t height = static_cast<uint32_t>(absHeight);

    bool core = h.headerSize == kCoreHeaderBytes;
    uint32_t entrySize = core ? 3 : 4;
    uint64_t entryCount = h.colorsUsed;
    if (entryCount == 0 && h.bitCount <= 8) {
        entryCount = 1ull << h.bitCount;
    }
    uint64_t tableStart = uint64_t{h.headerSize} + h.maskBytes;
    uint64_t tableEnd = tableStart + entryCount * entrySize;
    if (tableEnd > size) {
        return context.Fail(ReadResult::Truncated, "colour table truncated (needs %llu bytes, has %u)",
                            static_cast<unsigned long long>(base + tableEnd), base + size);
    }
    if (h.planes != 1) {
        return context.Fail(ReadResult::Bad, "plane count %u is not 1", h.planes);
    }

    // Choose the format.
    auto compression = static_cast<BmpCompression>(h.compression);
    if (h.compression > 3 &&
        !(h.compression == static_cast<uint32_t>(BmpCompression::AlphaBitFields) && h.headerSize == kInfoHeaderBytes)) {
        return context.Fail(ReadResult::Unsupported, "unsupported compression %u", h.compression);
    }
    D3DFORMAT format = D3DFMT_UNKNOWN;
    uint32_t dataShift = 0;
    bool maskDecoder = false;
    if (IsBitFields(h.compression)) {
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
            if (row.bitCount == h.bitCount && row.red == h.redMask && row.green == h.greenMask &&
                row.blue == h.blueMask && row.alpha == h.alphaMask) {
                format = row.format;
                dataShift = row.dataShift;
                break;
            }
        }
        if (format == D3DFMT_UNKNOWN) {
            format = D3DFMT_A32B32G32R32F;
            maskDecoder = true;
        }
    } else {
        switch (h.bitCount) {
        case 1:
        case 4:
        case 8: format = D3DFMT_P8; break;
        case 16: format = D3DFMT_X1R5G5B5; break;
        case 24: format = D3DFMT_R8G8B8; break;
        case 32: format = D3DFMT_X8R8G8B8; break;
        default: return context.Fail(ReadResult::Unsupported, "unsupported bit count %u", h.bitCount);
        }
        // Runs are one index byte per pixel; they only make sense for the bit
        // count they were defined for, and never for top-down rows.
        if (compression == BmpCompression::Rle8 && (h.bitCount != 8 || topDown)) {
            return context.Fail(ReadResult::Bad, "RLE8 with %u bits per pixel%s", h.bitCount,
                                topDown ? " and top-down rows" : "");
        }
        if (compression == BmpCompression::Rle4 && (h.bitCount != 4 || topDown)) {
            return context.Fail(ReadResult::Bad, "RLE4 with %u bits per pixel%s", h.bitCount,
                                topDown ? " and top-down rows" : "");
        }
    }

    // Row sizes, all checked against 32 bits.
    uint64_t storedRowBytes64 = h.bitCount == 1   ? (uint64_t{width} + 7) / 8
                                : h.bitCount == 4 ? (uint64_t{width} + 1) / 2
                                                  : uint64_t{width} * h.bitCount / 8;
    uint64_t storedStride64 = (storedRowBytes64 + 3) & ~uint64_t{3};
    uint64_t decodedRowBytes64 = (h.bitCount < 8) ? width : maskDecoder ? uint64_t{width} * 16 : storedRowBytes64;
    uint64_t rowPitch64 = (decodedRowBytes64 + 3) & ~uint64_t{3};
    uint64_t imageBytes64 = rowPitch64 * height;
    ReadResult budget = context.CheckBudget(width, height, 1, imageBytes64);
    if (budget != ReadResult::Ok) {
        return budget;
    }
    if (storedStride64 > UINT32_MAX || rowPitch64 > UINT32_MAX || imageBytes64 > UINT32_MAX) {
        return context.Fail(ReadResult::Bad, "image size overflows (%u x %u)", width, height);
    }
    uint32_t storedRowBytes = static_cast<uint32_t>(storedRowBytes64);
    uint32_t storedStride = static_cast<uint32_t>(storedStride64);
    uint32_t rowPitch = static_cast<uint32_t>(rowPitch64);
    uint32_t imageBytes = static_cast<uint32_t>(imageBytes64);

    // The pixels follow the colour table, unless the file header's pixel
    // offset points at or after its end and leaves room for them (a gap
    // between table and pixels); an offset of 0 or inside the headers is not
    // trusted.
    bool runLength = compression == BmpCompression::Rle8 || compression == BmpCompression::Rle4;
    uint64_t pixelBytes = (uint64_t{height} - 1) * storedStride + storedRowBytes;
    uint64_t pixelOffset = tableEnd;
    if (fileOffset > 0 && static_cast<uint64_t>(fileOffset) >= tableEnd &&
        (runLength ? static_cast<uint64_t>(fileOffset) < size : fileOffset + pixelBytes <= size)) {
        pixelOffset = static_cast<uint64_t>(fileOffset);
    }
    const uint8_t* rows = data + pixelOffset;
    uint64_t needed = pixelOffset + pixelBytes;
    if (!runLength) {
        if (needed > size) {
            return context.Fail(ReadResult::Truncated, "pixel data truncated (needs %llu bytes, has %u)",
                                static_cast<unsigned long long>(base + needed), base + size);
        }
    } else if (!FitsDecodeBudget(imageBytes, size - pixelOffset, kRleDecodeRatio)) {
        return context.Fail(ReadResult::Bad, "%u x %u pixels from %llu bytes of run-length data", width, height,
                            static_cast<unsigned long long>(size - pixelOffset));
    }

    // A 32-bit image without masks has alpha only when some fourth byte is set.
    if (compression == BmpCompression::Rgb && format == D3DFMT_X8R8G8B8) {
        for (uint32_t y = 0; y < height && format == D3DFMT_X8R8G8B8; ++y) {
            const uint8_t* row = rows + uint64_t{y} * storedStride;
            for (uint32_t x = 0; x < width; ++x) {
                if (row[4 * x + 3] != 0) {
                    format = D3DFMT_A8R8G8B8;
                    break;
                }
            }
        }
    }

    node->DescribeSurface(format, width, height, rowPitch);
    if (context.HeaderOnly()) {
        return ReadResult::Ok;
    }

    if (format == D3DFMT_P8) {
        PALETTEENTRY* palette = node->AllocatePalette();
        if (palette == nullptr) {
            return context.Fail(ReadResult::OutOfMemory, "out of memory for the palette");
        }
        const uint8_t* table = data + tableStart;
        for (uint32_t i = 0; i < 256; ++i) {
            if (i < entryCount) {
                const uint8_t* e = table + i * entrySize;
                palette[i] = PALETTEENTRY{e[2], e[1], e[0], 255};
            } else {
                palette[i] = PALETTEENTRY{255, 255, 255, 255};
            }
        }
    }

    // Top-down rows that need no expansion are used where they lie. The layout
    // whose colour sits one byte higher is shifted only when the file holds the
    // byte after the last pixel; otherwise it is copied and that byte is 0.
    if (!runLength && topDown && h.bitCount >= 8 && !maskDecoder && needed + dataShift <= size) {
        node->pixels = rows + dataShift;
        node->ownsPixels = 0;
        return ReadResult::Ok;
    }

    // Pixels a run stream skips are index 0. A zeroed allocation leaves the
    // pages that no run touches untouched.
    uint8_t* out = node->AllocatePixels(imageBytes, runLength);
    if (out == nullptr) {
        return context.Fail(ReadResult::OutOfMemory, "out of memory for %u bytes of pixels", imageBytes);
    }
    if (runLength) {
        ByteReader src(data, size);
        src.Seek(static_cast<uint32_t>(pixelOffset));
        return DecodeRle(context, src, out, imageBytes, rowPitch, !topDown, compression == BmpCompression::Rle4);
    }

    MaskChannel channels[4];
    if (maskDecoder) {
        bool noColor = h.redMask == 0 && h.greenMask == 0 && h.blueMask == 0;
        float emptyColor = noColor ? 0.0f : 1.0f;
        channels[0] = MakeMaskChannel(h.redMask, emptyColor);
        channels[1] = MakeMaskChannel(h.greenMask, emptyColor);
        channels[2] = MakeMaskChannel(h.blueMask, emptyColor);
        channels[3] = MakeMaskChannel(h.alphaMask, 1.0f);
    }
    for (uint32_t stored = 0; stored < height; ++stored) {
        const uint8_t* src = rows + uint64_t{stored} * storedStride;
        uint32_t destRow = topDown ? stored : height - 1 - stored;
        uint8_t* dst = out + uint64_t{destRow} * rowPitch;
        std::memset(dst, 0, rowPitch);
        if (maskDecoder) {
            DecodeMaskRow(src, dst, width, h.bitCount / 8, channels);
        } else if (h.bitCount == 1) {
            for (uint32_t x = 0; x < width; ++x) {
                dst[x] = static_cast<uint8_t>((src[x / 8] >> (7 - x % 8)) & 1);
            }
        } else if (h.bitCount == 4) {
            for (uint32_t x = 0; x < width; ++x) {
                dst[x] = static_cast<uint8_t>((x & 1) == 0 ? src[x / 2] >> 4 : src[x / 2] & 0xF);
            }
        } else {
            std::memcpy(dst, src + dataShift, storedRowBytes - dataShift);
        }
    }
    return ReadResult::Ok;
}

}  // namespace

bool ProbeBmp(const uint8_t* data, uint32_t size)
{
    return size >= 2 && data[0] == 'B' && data[1] == 'M';
}

bool ProbeDib(const uint8_t* data, uint32_t size)
{
    if (size < 4) {
        return false;
    }
    uint32_t headerSize = LoadLe32(data);
    return headerSize <= size && (headerSize == kCoreHeaderBytes || headerSize >= kInfoHeaderBytes);
}

ReadResult DecodeBmp(ReadContext& context, DecodedImage* root, const uint8_t* data, uint32_t size)
{
    if (size < kFileHeaderBytes) {
        return context.Fail(ReadResult::Truncated, "file header truncated (needs %u bytes, has %u)", kFileHeaderBytes,
                            size);
    }
    uint32_t fileSize = LoadLe32(data + 2);
    if (fileSize > size) {
        return context.Fail(ReadResult::Truncated, "file truncated (file header says %u bytes, has %u)", fileSize,
                            size);
    }
    uint32_t pixelOffset = LoadLe32(data + 10);
    int64_t fromDib = pixelOffset == 0 ? 0 : int64_t{pixelOffset} - kFileHeaderBytes;
    return ReadDibImage(context, root, data + kFileHeaderBytes, size - kFileHeaderBytes, fromDib, kFileHeaderBytes);
}

ReadResult DecodeDib(ReadContext& context, DecodedImage* root, const uint8_t* data, uint32_t size)
{
    return ReadDibImage(context, root, data, size, 0, 0);
}
