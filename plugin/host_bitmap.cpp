/*
 * Validates a BMP file held in memory and expands its rows to blue, green, red bytes.
 * ReadHostBitmap checks the headers, palette and pixel extent against the buffer size and stores
 * pointers into that buffer in a HostBitmap. ReadHostBitmapRow trusts those checks and tests no
 * bounds of its own, so it must only get a bitmap for which ReadHostBitmap returned Ok, with the
 * file buffer still alive. The bit count selects a palette lookup, a 5-bit widening or a direct
 * copy.
 */
#include "plugin/host_bitmap.h"

#include "pixel/little_endian.h"

namespace {

// A 14-byte file header is followed by an info header of at least 40 bytes; the field offsets
// below assume that layout.
constexpr uint32_t kFileHeaderBytes = 14;
constexpr uint32_t kInfoHeaderBytes = 40;
constexpr uint32_t kUncompressed = 0;  // BI_RGB

// Byte offsets in the file of the fields read.
constexpr uint32_t kPixelOffsetAt = 10;
constexpr uint32_t kInfoSizeAt = 14;
constexpr uint32_t kWidthAt = 18;
constexpr uint32_t kHeightAt = 22;
constexpr uint32_t kBitCountAt = 28;
constexpr uint32_t kCompressionAt = 30;
constexpr uint32_t kColorsUsedAt = 46;

// These are the only depths ReadHostBitmapRow can expand; any other value is refused as
// Unsupported before a row is read.
bool IsSupportedBitCount(uint32_t bitCount)
{
    switch (bitCount) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32: return true;
    default: return false;
    }
}

void StorePaletteEntry(const HostBitmap& bitmap, uint32_t index, uint8_t* bgr)
{
    // paletteEntries can be smaller than the index range. An 8-bit file that declares 16 colours
    // can still hold indices up to 255.
    if (index >= bitmap.paletteEntries) {
        bgr[0] = bgr[1] = bgr[2] = 0;
        return;
    }
    // Entries are 4 bytes with blue first; the first three bytes are copied and the reserved byte
    // is dropped.
    const uint8_t* entry = bitmap.palette + 4u * index;
    bgr[0] = entry[0];
    bgr[1] = entry[1];
    bgr[2] = entry[2];
}

// A 5-bit channel widened so that 0 stays 0 and 31 becomes 255.
uint8_t Widen5(uint32_t value)
{
    // Example: 16 gives 128 | 4 = 132, and 31 gives 248 | 7 = 255.
    return static_cast<uint8_t>((value << 3) | (value >> 2));
}

}  // namespace

ReadResult ReadHostBitmap(const uint8_t* file, uint32_t size, HostBitmap* bitmap)
{
    *bitmap = HostBitmap();
    // Every fixed field offset read below, up to the colours-used field ending at byte 50, lies
    // inside these 54 bytes.
    if (size < kFileHeaderBytes + kInfoHeaderBytes) return ReadResult::Truncated;
    const uint32_t infoSize = LoadLe32(file + kInfoSizeAt);
    // A core header (12 bytes) lays the fields out differently.
    if (infoSize < kInfoHeaderBytes) return ReadResult::Unsupported;
    // The sum is 64-bit, so a huge infoSize cannot wrap and pass the check.
    const uint64_t headersEnd = uint64_t{kFileHeaderBytes} + infoSize;
    if (headersEnd > size) return ReadResult::Truncated;

    const int32_t width = static_cast<int32_t>(LoadLe32(file + kWidthAt));
    const int32_t height = static_cast<int32_t>(LoadLe32(file + kHeightAt));
    const uint32_t bitCount = LoadLe16(file + kBitCountAt);
    // A negative height marks top-down rows, so only zero is refused there.
    if (width <= 0 || height == 0) return ReadResult::Bad;
    if (LoadLe32(file + kCompressionAt) != kUncompressed || !IsSupportedBitCount(bitCount))
        return ReadResult::Unsupported;
    // Widened before negating: -INT32_MIN does not fit in 32 bits.
    const int64_t rows = height < 0 ? -int64_t{height} : int64_t{height};
    if (static_cast<uint64_t>(width) > kMaxBitmapSide || static_cast<uint64_t>(rows) > kMaxBitmapSide)
        return ReadResult::Unsupported;

    bitmap->width = static_cast<uint32_t>(width);
    bitmap->height = static_cast<uint32_t>(rows);
    bitmap->bitCount = bitCount;
    bitmap->topDown = height < 0;

    if (bitCount <= 8) {
        const uint32_t maxEntries = 1u << bitCount;
        const uint32_t used = LoadLe32(file + kColorsUsedAt);
        if (used > maxEntries) return ReadResult::Bad;
        // A colours-used value of 0 means the full table. An 8-bit file with 0 gets 256 entries,
        // 1024 bytes right after the headers.
        bitmap->paletteEntries = used == 0 ? maxEntries : used;
        if (headersEnd + 4u * uint64_t{bitmap->paletteEntries} > size) return ReadResult::Truncated;
        bitmap->palette = file + headersEnd;
    }

    // Rows are padded to whole 32-bit words. All sizes here are below 2^40.
    const uint64_t stride = (uint64_t{bitmap->width} * bitCount + 31) / 32 * 4;
    const uint64_t pixelOffset = LoadLe32(file + kPixelOffsetAt);
    // Rows start at the offset the file declares rather than after the palette, and all of them
    // must end inside the buffer.
    if (pixelOffset + stride * bitmap->height > size) return ReadResult::Truncated;
    bitmap->stride = static_cast<uint32_t>(stride);
    bitmap->pixels = file + pixelOffset;
    return ReadResult::Ok;
}

void ReadHostBitmapRow(const HostBitmap& bitmap, uint32_t row, uint8_t* bgr)
{
    // The row index follows file order whatever topDown says; no flipping happens here.
    const uint8_t* source = bitmap.pixels + static_cast<size_t>(row) * bitmap.stride;
    const uint32_t width = bitmap.width;
    switch (bitmap.bitCount) {
    case 1:
    case 4:
    case 8: {
        // Indices are packed from the most significant bits of each byte.
        const uint32_t bits = bitmap.bitCount;
        const uint32_t mask = (1u << bits) - 1;
        for (uint32_t x = 0; x < width; ++x, bgr += 3) {
            const uint32_t bitIndex = x * bits;
            // Example: at 4 bits, pixel 3 starts at bit 12, which is byte 1 with shift 8 - 4 - 4 =
            // 0, the low nibble.
            const uint32_t shift = 8 - bits - bitIndex % 8;
            StorePaletteEntry(bitmap, (source[bitIndex / 8] >> shift) & mask, bgr);
        }
        break;
    }
    case 16:
        // X1R5G5B5, the layout of uncompressed 16-bit bitmaps.
        for (uint32_t x = 0; x < width; ++x, bgr += 3) {
            const uint32_t value = LoadLe16(source + 2u * x);
            bgr[0] = Widen5(value & 0x1F);
            bgr[1] = Widen5((value >> 5) & 0x1F);
            bgr[2] = Widen5((value >> 10) & 0x1F);
        }
        break;
    case 24:
    case 32: {
        // The fourth byte of a 32-bit pixel is unused in an uncompressed bitmap.
        const uint32_t step = bitmap.bitCount / 8;
        for (uint32_t x = 0; x < width; ++x, bgr += 3, source += step) {
            bgr[0] = source[0];
            bgr[1] = source[1];
            bgr[2] = source[2];
        }
        break;
    }
    // ReadHostBitmap refuses other bit counts; for them nothing is written to bgr.
    default: break;
    }
}
