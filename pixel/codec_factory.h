// Codec families and their constructors (internal to pixel/ and its tests).
#pragma once

#include <cstdint>
#include <memory>

#include "pixel/row_codec.h"

// Which codec class serves a format.
enum class CodecFamily : uint32_t {
    None = 0,    // no codec (depth formats other than the two lockable ones, unknown codes)
    Packed = 1,  // one word of integer fields per pixel, layout-driven: unsigned colour, luminance, signed
    CxV8U8 = 2,
    Palette = 3,
    Float = 4,
    PackedPair = 5,  // 4:2:2 pairs
    Block = 6,       // DXT blocks
};

CodecFamily CodecFamilyOf(uint32_t format);

std::unique_ptr<RowCodec> CreateCxV8U8Codec(const SurfaceRegion& region);
std::unique_ptr<RowCodec> CreatePaletteCodec(const SurfaceRegion& region);
std::unique_ptr<RowCodec> CreateFloatCodec(const SurfaceRegion& region);
