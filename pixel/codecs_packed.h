// The codec of every format whose pixel is one little-endian word of integer
// channel fields: driven by a layout row (field positions, widths,
// signedness, fill values), one class for the unsigned colour, luminance and
// signed families. Internal to pixel/.
#pragma once

#include <cstdint>
#include <memory>

#include "pixel/dither.h"
#include "pixel/little_endian.h"
#include "pixel/quantize.h"
#include "pixel/row_codec.h"

// One channel field of a pixel word; Bits 0 means the format has no such channel.
struct ChannelField {
    uint8_t Shift;
    uint8_t Bits;
    bool Signed;  // two's complement code, loads as code / M with -M-1 read as -M
};

// Key column Format; channels in FloatColor order R, G, B, A.
struct PackedLayout {
    uint32_t Format;
    ValueDomain Domain;
    uint32_t Bytes;  // 1 ... 8
    ChannelField Channels[4];
    float Fill[4];   // loaded into absent channels (stores ignore them)
    bool Luminance;  // the R field holds L: loads copy it to G and B, stores quantise L of R, G, B
};

// The layout of a format of any of the three families (unsigned colour,
// luminance, signed), or null when the format is not packed this way.
const PackedLayout* FindPackedLayout(uint32_t format);
// Each family's layout table (key column: Format); count via the out parameter.
const PackedLayout* RgbLayouts(size_t* count);
const PackedLayout* LuminanceLayouts(size_t* count);
const PackedLayout* SignedLayouts(size_t* count);

// Precomputed decode and quantise constants of one channel field.
struct FieldCodec {
    bool Present;
    bool Signed;
    uint32_t Shift;
    uint32_t Bits;
    uint64_t Mask;       // of the field, unshifted
    int32_t MaxCode;     // M
    float InverseMax;    // 1/M as a single-precision constant
    ChannelScale Scale;  // quantiser constants
    float Fill;
};

FieldCodec MakeFieldCodec(const ChannelField& field, float fill);

// The value a field's code loads as.
inline float DecodeField(const FieldCodec& field, uint64_t word)
{
    int32_t code = int32_t((word >> field.Shift) & field.Mask);
    if (field.Signed) {
        const int32_t signBit = field.MaxCode + 1;
        if (code & signBit) code -= 2 * signBit;
        if (code < -field.MaxCode) code = -field.MaxCode;  // the most negative code loads as -1
    }
    return float(code) * field.InverseMax;
}

// The field's bits for a quantised code (low bits of the two's complement).
inline uint64_t EncodeField(const FieldCodec& field, int32_t code)
{
    return (uint64_t(uint32_t(code)) & field.Mask) << field.Shift;
}

// Serpentine integer store shared by the packed, CxV8U8 and palette codecs.
// `transform(FloatColor&)` adjusts a pixel before its diffused error is added
// (luminance, normalisation); `pack(x, FloatColor& values, float offset,
// float* carried, bool diffuse, float* errors)` quantises and writes pixel x
// and fills errors[0..3] for the channels it diffuses (others 0).
template <typename Transform, typename Pack>
void StoreSerpentine(uint32_t width, uint32_t y, const float* ditherBase, const FloatColor* row,
                     const FloatColor* incoming, FloatColor* outgoing, Transform transform, Pack pack)
{
    const bool diffuse = outgoing != nullptr;
    if (diffuse) {
        for (uint32_t i = 0; i < width + 2; ++i) outgoing[i] = FloatColor{0.0f, 0.0f, 0.0f, 0.0f};
    }
    const bool reverse = (y & 1u) != 0;
    const int step = reverse ? -1 : 1;
    int x = reverse ? int(width) - 1 : 0;
    float carried[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (uint32_t i = 0; i < width; ++i, x += step) {
        FloatColor value = row[x];
        transform(value);
        float errors[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        if (diffuse) {
            const FloatColor& add = incoming[x + 1];
            value.R = value.R + add.R;
            value.G = value.G + add.G;
            value.B = value.B + add.B;
            value.A = value.A + add.A;
        }
        pack(x, value, ditherBase[i & 3u], carried, diffuse, errors);
        if (diffuse) {
            float* channel0 = &outgoing[0].R;
            for (int c = 0; c < 4; ++c) carried[c] = SpreadError(channel0 + c, x, step, errors[c]);
        }
    }
}

// A codec for `layout`'s format over `region`, or null when memory runs out.
std::unique_ptr<RowCodec> CreatePackedCodec(const SurfaceRegion& region, const PackedLayout& layout);
