// The 2:1 box on packed integer codes: each channel field of the four source
// pixels of a 2 x 2 block averaged as (a + b + c + d + 2) >> 2, with no float
// conversion. The field layout comes from the pixel format table: colour
// fields packed upwards from bit 0 (blue, green, red; luminance alone),
// alpha at the top of the pixel; bits between them (X) are written as 0.
#include <d3d9types.h>

#include "cpu/box_filter_choice.h"
#include "filter/filter_job.h"
#include "pixel/pixel_format.h"

namespace {

// The formats whose 2:1 box runs on packed codes.
constexpr uint32_t kFastPathFormats[] = {
    D3DFMT_A8R8G8B8, D3DFMT_A8B8G8R8, D3DFMT_X8R8G8B8, D3DFMT_X8B8G8R8, D3DFMT_R5G6B5,
    D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4, D3DFMT_R3G3B2,   D3DFMT_A8,
    D3DFMT_L8,       D3DFMT_A8R3G3B2, D3DFMT_X4R4G4B4, D3DFMT_A8L8,     D3DFMT_A4L4,
};

bool IsFastPathFormat(uint32_t format)
{
    for (uint32_t f : kFastPathFormats) {
        if (f == format) return true;
    }
    return false;
}

struct PackedFields {
    uint32_t Count = 0;
    uint32_t Shift[4] = {};
    uint32_t Mask[4] = {};  // unshifted
};

void AddField(PackedFields& fields, uint32_t shift, uint32_t bits)
{
    if (bits == 0) return;
    fields.Shift[fields.Count] = shift;
    fields.Mask[fields.Count] = (1u << bits) - 1u;
    ++fields.Count;
}

PackedFields FieldsOf(const PixelFormatInfo& info)
{
    PackedFields fields;
    if (info.Class == FormatClass::Luminance) {
        AddField(fields, 0, info.RedBits);
    } else {
        // Every listed format with three colour fields holds them in the
        // order blue, green, red from bit 0, or red, green, blue where all
        // three have the same width, which splits the bits alike.
        AddField(fields, 0, info.BlueBits);
        AddField(fields, info.BlueBits, info.GreenBits);
        AddField(fields, info.BlueBits + info.GreenBits, info.RedBits);
    }
    AddField(fields, info.BitsPerPixel - info.AlphaBits, info.AlphaBits);
    return fields;
}

template <uint32_t Bytes>
inline uint32_t ReadCode(const uint8_t* p)
{
    return Bytes == 1 ? uint32_t(p[0]) : uint32_t(p[0]) | (uint32_t(p[1]) << 8);
}

template <uint32_t Bytes>
inline void WriteCode(uint8_t* p, uint32_t code)
{
    p[0] = uint8_t(code);
    if (Bytes == 2) p[1] = uint8_t(code >> 8);
}

// One destination row of an 8- or 16-bit format from source rows row0, row1.
template <uint32_t Bytes>
void AverageFieldsRow(uint8_t* destination, const uint8_t* row0, const uint8_t* row1, uint32_t width,
                      const PackedFields& fields)
{
    for (uint32_t j = 0; j < width; ++j) {
        const uint32_t a = ReadCode<Bytes>(row0 + 2 * Bytes * size_t(j));
        const uint32_t b = ReadCode<Bytes>(row0 + 2 * Bytes * size_t(j) + Bytes);
        const uint32_t c = ReadCode<Bytes>(row1 + 2 * Bytes * size_t(j));
        const uint32_t d = ReadCode<Bytes>(row1 + 2 * Bytes * size_t(j) + Bytes);
        uint32_t out = 0;
        for (uint32_t f = 0; f < fields.Count; ++f) {
            const uint32_t shift = fields.Shift[f], mask = fields.Mask[f];
            const uint32_t sum =
                ((a >> shift) & mask) + ((b >> shift) & mask) + ((c >> shift) & mask) + ((d >> shift) & mask) + 2u;
            out |= ((sum >> 2) & mask) << shift;
        }
        WriteCode<Bytes>(destination + Bytes * size_t(j), out);
    }
}

}  // namespace

bool RunBoxFastPath(FilterJob& job)
{
    RowCodec& d = job.destination;
    RowCodec& s = job.source;
    if ((job.flags & FilterDither) != 0 || d.Format() != s.Format() || s.Width() <= 1 || s.Height() <= 1) return false;
    if (d.Srgb() || s.Srgb() || s.ColorKey() != 0 || !IsFastPathFormat(d.Format())) return false;

    const PixelFormatInfo& info = FindPixelFormatInfo(d.Format());
    const PackedFields fields = FieldsOf(info);
    const uint32_t bytes = info.BitsPerPixel / 8;
    const uint32_t width = d.Width();
    for (uint32_t i = 0; i < d.Height(); ++i) {
        uint8_t* out = d.Bits() + size_t(i) * d.RowPitch();
        const uint8_t* row0 = s.Bits() + size_t(2 * i) * s.RowPitch();
        const uint8_t* row1 = row0 + s.RowPitch();
        switch (bytes) {
        case 4:
            if (info.AlphaBits != 0) {
                BoxFilter32().WithAlpha(out, row0, row1, width);
            } else {
                BoxFilter32().WithoutAlpha(out, row0, row1, width);
            }
            break;
        case 2: AverageFieldsRow<2>(out, row0, row1, width, fields); break;
        default: AverageFieldsRow<1>(out, row0, row1, width, fields); break;
        }
    }
    return true;
}
