// TLVertex: the device's pre-transformed vertex (format 0x1C4: position with
// reciprocal w, diffuse, specular, one texture coordinate), 32 bytes.
#pragma once

#include <d3d9.h>

#include <cstddef>
#include <cstdint>
#include <limits>

struct TLVertex {
    float x;  // render-target pixels
    float y;
    float z;            // device depth, 0 to 1
    float rhw;          // reciprocal of w
    uint32_t diffuse;   // 0xAARRGGBB
    uint32_t specular;  // 0xAARRGGBB; its alpha is the vertex fog factor
    float u;
    float v;
};

inline constexpr DWORD kTLVertexFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;
inline constexpr uint32_t kTLVertexStride = 32;

// double to float as the processor converts it (beyond the float range to
// an infinity, NaN stays NaN), without the undefined behaviour of a plain
// cast of an out-of-range value.
inline float ToVertexFloat(double value)
{
    constexpr double kMax = std::numeric_limits<float>::max();
    if (value > kMax) return std::numeric_limits<float>::infinity();
    if (value < -kMax) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

static_assert(kTLVertexFvf == 0x1C4, "pre-transformed vertex format");
static_assert(sizeof(TLVertex) == kTLVertexStride, "TLVertex size");
static_assert(offsetof(TLVertex, rhw) == 12, "TLVertex rhw offset");
static_assert(offsetof(TLVertex, diffuse) == 16, "TLVertex diffuse offset");
static_assert(offsetof(TLVertex, specular) == 20, "TLVertex specular offset");
static_assert(offsetof(TLVertex, u) == 24, "TLVertex u offset");
static_assert(offsetof(TLVertex, v) == 28, "TLVertex v offset");
