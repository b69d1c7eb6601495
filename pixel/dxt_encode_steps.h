// The single-precision steps every part of the DXT encoder shares: integer
// parts, palette positions, clamping and error diffusion within one block.
#pragma once

#include <cstdint>

#include "pixel/dither.h"
#include "pixel/quantize.h"

// Integer part of t, truncated toward zero; far out-of-range values (and NaN,
// which only hostile input brings) are pinned instead of being undefined.
inline int32_t IntegerPart(float t)
{
    return TruncateClamped(t, -(1 << 24), 1 << 24);
}

// The palette position nearest to t (the integer part of t + 0.5) within
// [0, last]; NaN, which only hostile texels bring, gives 0.
inline uint32_t NearestPosition(float t, uint32_t last)
{
    const int32_t position = IntegerPart(t + 0.5f);
    if (position <= 0) return 0;
    return uint32_t(position) > last ? last : uint32_t(position);
}

inline float Clamp01(float v)
{
    if (!(v > 0.0f)) return 0.0f;  // NaN included
    return v < 1.0f ? v : 1.0f;
}

// Spreads the error of texel i over the texels after it in the block: 7/16 to
// the right, and within the first three rows 3/16 below left, 5/16 below and
// 1/16 below right; nothing crosses the block's edges.
inline void DiffuseInBlock(float* errors, uint32_t i, float error)
{
    const uint32_t column = i & 3u;
    if (column != 3) errors[i + 1] = errors[i + 1] + error * kDiffuseNext;
    if (i < 12) {
        if (column != 0) errors[i + 3] = errors[i + 3] + error * kDiffuseBehind;
        errors[i + 4] = errors[i + 4] + error * kDiffuseBelow;
        if (column != 3) errors[i + 5] = errors[i + 5] + error * kDiffuseAhead;
    }
}
