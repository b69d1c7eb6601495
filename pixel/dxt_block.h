// DXT1 ... DXT5 blocks: one compressed 4 x 4 block to and from 16 FloatColor
// texels in raster order (texel i is row i / 4, column i % 4).
#pragma once

#include <cstdint>

#include "pixel/surface_region.h"

constexpr uint32_t kBlockTexels = 16;

// Decoders of one whole block per format. `block` holds 8 bytes (DXT1) or 16
// (the others); `texels` receives 16 values in the Unsigned domain. They
// always succeed and read nothing past the block.
void DecodeBlockDxt1(const uint8_t* block, FloatColor* texels);
void DecodeBlockDxt2(const uint8_t* block, FloatColor* texels);
void DecodeBlockDxt3(const uint8_t* block, FloatColor* texels);
void DecodeBlockDxt4(const uint8_t* block, FloatColor* texels);
void DecodeBlockDxt5(const uint8_t* block, FloatColor* texels);

using DecodeBlockFunction = void (*)(const uint8_t* block, FloatColor* texels);

// The 8-byte colour block (color0, color1 as 5:6:5, 2-bit indices) into 16
// texels. color1 < color0 selects four colours, otherwise three colours and
// transparent black for index 3; the rule holds for the colour block of
// every format.
void DecodeColorBlock(const uint8_t* colorBlock, FloatColor* texels);

// Premultiplied colour back to straight colour, per texel: alpha 0 gives
// black, a channel at or above a partial alpha saturates at 1, alpha 1 keeps
// the texel. Works in place on 16 texels.
void Unpremultiply(FloatColor* texels);
// R, G and B multiplied by A, in place on 16 texels.
void Premultiply(FloatColor* texels);
