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

// Encoders of one whole block per format: 16 Unsigned texels into 8 bytes
// (DXT1) or 16 (the others). `dither` spreads each quantisation error over the
// texels after it in the block (Floyd-Steinberg within the block). The result
// depends on the 16 texels and the flag alone: no state is kept between blocks.
void EncodeBlockDxt1(const FloatColor* texels, uint8_t* block, bool dither);
void EncodeBlockDxt2(const FloatColor* texels, uint8_t* block, bool dither);
void EncodeBlockDxt3(const FloatColor* texels, uint8_t* block, bool dither);
void EncodeBlockDxt4(const FloatColor* texels, uint8_t* block, bool dither);
void EncodeBlockDxt5(const FloatColor* texels, uint8_t* block, bool dither);

using EncodeBlockFunction = void (*)(const FloatColor* texels, uint8_t* block, bool dither);

// Encoders of `count` consecutive blocks (16 texels per block in, blocks of
// 8 or 16 bytes one after the other out): exactly the bytes of one
// EncodeBlockDxtN call per block, with several blocks worked on at once
// when ChosenLoopPath() is Vector.
void EncodeBlocksDxt1(const FloatColor* texels, uint8_t* blocks, uint32_t count, bool dither);
void EncodeBlocksDxt2(const FloatColor* texels, uint8_t* blocks, uint32_t count, bool dither);
void EncodeBlocksDxt3(const FloatColor* texels, uint8_t* blocks, uint32_t count, bool dither);
void EncodeBlocksDxt4(const FloatColor* texels, uint8_t* blocks, uint32_t count, bool dither);
void EncodeBlocksDxt5(const FloatColor* texels, uint8_t* blocks, uint32_t count, bool dither);

using EncodeBlocksFunction = void (*)(const FloatColor* texels, uint8_t* blocks, uint32_t count, bool dither);

// The 8-byte colour block of 16 texels. With transparency allowed, texels of
// alpha below 0.5 select three colours and index 3 (all of them transparent
// gives the fixed transparent block); otherwise four colours.
void EncodeColorBlock(const FloatColor* texels, uint8_t* colorBlock, bool allowTransparency, bool dither);

// A point of the colour endpoint search, in perceptually weighted space.
struct ColorPoint {
    float R;
    float G;
    float B;
};

// Endpoints (first, second) of the line through 16 weighted points along which
// `colors` (3 or 4) evenly spaced palette entries fit them best: the bounding
// box diagonal that follows the points' spread, refined by least squares.
void FitColorEndpoints(const ColorPoint* points, uint32_t colors, ColorPoint* first, ColorPoint* second);
// Alpha endpoints (lo <= hi, both in [0, 1]) for 16 quantised alphas and 8
// levels, or 6 levels between them (0 and 1 then being exact extra levels).
void FitAlphaEndpoints(const float* alphas, uint32_t levels, float* lo, float* hi);

// The 8-byte colour block (color0, color1 as 5:6:5, 2-bit indices) into 16
// texels. color1 < color0 selects four colours, otherwise three colours and
// transparent black for index 3; the rule holds for the colour block of
// every format. Takes the vector loop when ChosenLoopPath() is Vector.
void DecodeColorBlock(const uint8_t* colorBlock, FloatColor* texels);
// The same without vector instructions, whatever the loop path: the
// reference the vector loop must match bit for bit.
void DecodeColorBlockPlain(const uint8_t* colorBlock, FloatColor* texels);

// Premultiplied colour back to straight colour, per texel: alpha 0 gives
// black, a channel at or above a partial alpha saturates at 1, alpha 1 keeps
// the texel. Works in place on 16 texels.
void Unpremultiply(FloatColor* texels);
// R, G and B multiplied by A, in place on 16 texels.
void Premultiply(FloatColor* texels);
