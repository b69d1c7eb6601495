#include "imagefile/dib_rows.h"

#include <cstring>

#include "pixel/little_endian.h"

namespace {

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

// The mask decoder's channels: a colour mask of zero reads as 1 unless all
// three are zero (then 0); a missing alpha mask reads as opaque.
void MakeMaskChannels(const DibHeader& h, MaskChannel (&channels)[4])
{
    bool noColor = h.redMask == 0 && h.greenMask == 0 && h.blueMask == 0;
    float emptyColor = noColor ? 0.0f : 1.0f;
    channels[0] = MakeMaskChannel(h.redMask, emptyColor);
    channels[1] = MakeMaskChannel(h.greenMask, emptyColor);
    channels[2] = MakeMaskChannel(h.blueMask, emptyColor);
    channels[3] = MakeMaskChannel(h.alphaMask, 1.0f);
}

}  // namespace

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

void DecodeDibRows(const DibHeader& h, const DibRows& rows, uint8_t* out)
{
    MaskChannel channels[4];
    if (rows.maskDecoder) {
        MakeMaskChannels(h, channels);
    }
    for (uint32_t stored = 0; stored < rows.height; ++stored) {
        const uint8_t* src = rows.stored + uint64_t{stored} * rows.storedStride;
        uint32_t destRow = rows.topDown ? stored : rows.height - 1 - stored;
        uint8_t* dst = out + uint64_t{destRow} * rows.rowPitch;
        std::memset(dst, 0, rows.rowPitch);
        if (rows.maskDecoder) {
            DecodeMaskRow(src, dst, rows.width, h.bitCount / 8, channels);
        } else if (h.bitCount == 1) {
            for (uint32_t x = 0; x < rows.width; ++x) {
                dst[x] = static_cast<uint8_t>((src[x / 8] >> (7 - x % 8)) & 1);
            }
        } else if (h.bitCount == 4) {
            for (uint32_t x = 0; x < rows.width; ++x) {
                dst[x] = static_cast<uint8_t>((x & 1) == 0 ? src[x / 2] >> 4 : src[x / 2] & 0xF);
            }
        } else {
            std::memcpy(dst, src + rows.dataShift, rows.storedRowBytes - rows.dataShift);
        }
    }
}
