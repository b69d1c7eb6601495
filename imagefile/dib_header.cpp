/*
 * Parses a DIB header into DibHeader from either the 12-byte core layout or the info layout of 40
 * bytes or more, and for bit-field compressions also loads the colour masks. Every length is
 * checked against `size` before those bytes are read. Failures go through the context, with byte
 * counts shifted by `base` so they count from the start of the file.
 */
#include "imagefile/dib_header.h"

#include "pixel/little_endian.h"

bool IsBitFields(uint32_t compression)
{
    return compression == static_cast<uint32_t>(BmpCompression::BitFields) ||
           compression == static_cast<uint32_t>(BmpCompression::AlphaBitFields);
}

ReadResult ParseDibHeader(ReadContext& context, const uint8_t* data, uint32_t size, uint32_t base, DibHeader* h)
{
    // Four bytes are needed to read the header size itself.
    if (size < 4) {
        return context.Fail(ReadResult::Truncated, "header truncated (needs %u bytes, has %u)", base + 4, base + size);
    }
    h->headerSize = LoadLe32(data);
    // Example: headerSize 40 with size 30 gives Truncated, needing base+40. The sum is widened to
    // 64 bits so it cannot wrap.
    if (h->headerSize > size) {
        return context.Fail(ReadResult::Truncated, "header truncated (needs %llu bytes, has %u)",
                            static_cast<unsigned long long>(uint64_t{base} + h->headerSize), base + size);
    }
    if (h->headerSize == kDibCoreHeaderBytes) {
        // The 16-bit signed sizes are sign-extended. Compression, colorsUsed and the masks stay 0.
        h->width = static_cast<int16_t>(LoadLe16(data + 4));
        h->height = static_cast<int16_t>(LoadLe16(data + 6));
        h->planes = LoadLe16(data + 8);
        h->bitCount = LoadLe16(data + 10);
        return ReadResult::Ok;
    }
    // Sizes 13 to 39 are refused; the info fields read below run up to offset 36.
    if (h->headerSize < kDibInfoHeaderBytes) {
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
    if (h->headerSize == kDibInfoHeaderBytes) {
        bool withAlpha = h->compression == static_cast<uint32_t>(BmpCompression::AlphaBitFields);
        h->maskBytes = withAlpha ? 16 : 12;
        // headerSize <= size makes size at least 40 here, so the subtraction cannot wrap. With
        // alpha bit fields, size 50 leaves 10 bytes, fewer than 16, giving Truncated.
        if (size - kDibInfoHeaderBytes < h->maskBytes) {
            return context.Fail(ReadResult::Truncated, "bit-field masks truncated (needs %u bytes, has %u)",
                                base + kDibInfoHeaderBytes + h->maskBytes, base + size);
        }
    } else if (h->headerSize < 52) {
        return ReadResult::Ok;
    }
    h->redMask = LoadLe32(data + 40);
    h->greenMask = LoadLe32(data + 44);
    h->blueMask = LoadLe32(data + 48);
    // Alpha is read from a header of 56 bytes or more, or when four masks follow a 40-byte header.
    if (h->headerSize >= 56 || h->maskBytes == 16) {
        h->alphaMask = LoadLe32(data + 52);
    }
    return ReadResult::Ok;
}
