// The software device's pixel pipeline: everything from pre-transformed
// vertices to pixels in the back buffer, and the Present copy. The device
// object (device.cpp) owns resources and state and hands this module plain
// descriptions; this module knows nothing of COM objects.
//
// Conventions: pixel centres lie at integer coordinates and texel centres at
// (i + 0.5) / size. Triangles are covered in 28.4 fixed point with the
// top-left fill rule; colour, specular and u, v are interpolated
// perspective-correctly through rhw, z linearly in screen space. Vertex z is
// used as the device depth directly (pre-transformed vertices take no
// viewport depth range) and clamped to [0, 1] before the depth test. A
// vertex whose rhw is not a positive finite number is drawn with rhw 1;
// triangles or segments with non-finite positions are skipped. The stages
// behind these calls live in pixel_pipeline.h and texture_sampling.h; this
// interface is unchanged from the one the device was written against.
#pragma once

#include <d3d9types.h>

#include <cstdint>

namespace d3d9standin {

// One pre-transformed vertex, already unpacked from the vertex stream.
struct RasterVertex {
    float x, y, z, rhw;
    uint32_t diffuse;   // 0xAARRGGBB
    uint32_t specular;  // 0xAARRGGBB; alpha is the vertex fog factor
    float u, v;
};

// A 2D image the pipeline writes to (colour: X8R8G8B8 as 0x00RRGGBB words,
// depth: D24X8 with the depth in the low 24 bits).
struct PixelPlane {
    uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int pitchPixels = 0;  // words from one row to the next
};

// One mip level of a bound texture, as memory in its own format.
struct TextureLevelView {
    const uint8_t* bits = nullptr;
    int width = 0;
    int height = 0;
    int pitchBytes = 0;  // bytes per row (DXT: per row of 4x4 blocks)
};

struct TextureView {
    D3DFORMAT format = D3DFMT_UNKNOWN;
    int levelCount = 0;
    const TextureLevelView* levels = nullptr;  // levelCount entries, level 0 first
};

// Every state the pipeline reads, captured by value per draw. Values are the
// raw Direct3D state values (D3DCMP_*, D3DBLEND_*, D3DTOP_*, ...).
struct RasterState {
    // Viewport (pixels outside it are never written).
    int viewportX = 0, viewportY = 0, viewportWidth = 0, viewportHeight = 0;
    float minZ = 0.0f, maxZ = 1.0f;
    // Depth.
    uint32_t zEnable = 1;  // D3DZB_TRUE
    uint32_t zWriteEnable = 1;
    uint32_t zFunc = 4;  // D3DCMP_LESSEQUAL
    // Alpha test.
    uint32_t alphaTestEnable = 0;
    uint32_t alphaFunc = 8;  // D3DCMP_ALWAYS
    uint32_t alphaRef = 0;
    // Blending.
    uint32_t alphaBlendEnable = 0;
    uint32_t blendOp = 1;    // D3DBLENDOP_ADD
    uint32_t srcBlend = 2;   // D3DBLEND_ONE
    uint32_t destBlend = 1;  // D3DBLEND_ZERO
    // Fog.
    uint32_t fogEnable = 0;
    uint32_t fogTableMode = 0;   // D3DFOG_NONE
    uint32_t fogVertexMode = 0;  // D3DFOG_NONE
    uint32_t fogColor = 0;       // 0xAARRGGBB
    float fogStart = 0.0f, fogEnd = 1.0f, fogDensity = 1.0f;
    // Other render states.
    uint32_t specularEnable = 0;
    uint32_t cullMode = 3;   // D3DCULL_CCW
    uint32_t shadeMode = 2;  // D3DSHADE_GOURAUD
    // Texture stage 0 and sampler 0.
    uint32_t colorOp = 4, colorArg1 = 2, colorArg2 = 1;    // MODULATE, TEXTURE, CURRENT
    uint32_t alphaOp = 2, alphaArg1 = 2, alphaArg2 = 1;    // SELECTARG1, TEXTURE, CURRENT
    uint32_t magFilter = 1, minFilter = 1, mipFilter = 0;  // POINT, POINT, NONE
    uint32_t addressU = 1, addressV = 1;                   // WRAP
    const TextureView* texture = nullptr;                  // null: no texture bound
};

// Draws triangles (three consecutive vertices each) or a line strip. The
// vertices have already been fetched through the index buffer. Returns the
// number of pixels that passed every test and were written.
uint64_t DrawTriangleList(const RasterState& state, PixelPlane& color, PixelPlane& depth, const RasterVertex* vertices,
                          int triangleCount);
uint64_t DrawLineStrip(const RasterState& state, PixelPlane& color, PixelPlane& depth, const RasterVertex* vertices,
                       int lineCount);

// Copies `src` of `from` into `dst` of `to`, scaling with nearest sampling
// when the sizes differ; both rectangles are clipped to their planes.
void StretchCopy(const PixelPlane& from, const RECT& src, PixelPlane& to, const RECT& dst);

}  // namespace d3d9standin
