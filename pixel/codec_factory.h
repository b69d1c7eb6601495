// Codec families and their constructors (internal to pixel/ and its tests).
#pragma once

#include <cstdint>
#include <memory>

#include "pixel/row_codec.h"

// Which codec class serves a format.
enum class CodecFamily : uint32_t {
    None = 0,     // no codec (depth formats other than the two lockable ones, unknown codes)
    Rgb = 1,      // unsigned colour and alpha-only, layout-driven
    Luminance = 2,
    Signed = 3,
    CxV8U8 = 4,
    Palette = 5,
    Float = 6,
    PackedPair = 7,  // 4:2:2 pairs
    Block = 8,       // DXT blocks
};

CodecFamily CodecFamilyOf(uint32_t format);

std::unique_ptr<RowCodec> CreateCxV8U8Codec(const SurfaceRegion& region);
std::unique_ptr<RowCodec> CreatePaletteCodec(const SurfaceRegion& region);
std::unique_ptr<RowCodec> CreateFloatCodec(const SurfaceRegion& region);
