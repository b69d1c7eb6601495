// The per-pixel stages after interpolation, in the device's order: texture
// stage 0, specular add, fog, alpha test, depth test and write, blending and
// the colour write. The state is digested once per draw into a
// PixelPipeline; the per-pixel path is inline and allocation-free.
#pragma once

#include "platform/d3d9/pipeline/rasterizer.h"
#include "platform/d3d9/pipeline/texture_sampling.h"

#include <d3d9types.h>

#include <cstdint>

namespace d3d9standin {

// Colour channels as 0..255 integers.
struct Rgba {
    int32_t r = 0, g = 0, b = 0, a = 0;
};

inline Rgba UnpackColor(uint32_t argb)
{
    return Rgba{int32_t((argb >> 16) & 255), int32_t((argb >> 8) & 255), int32_t(argb & 255), int32_t(argb >> 24)};
}

// One interpolated pixel ready for shading.
struct Fragment {
    Rgba diffuse;
    Rgba specular;  // a: the vertex fog factor, 0 (all fog) to 255 (none)
    float u = 0, v = 0;
    float lod = 0;  // log2 of texels per pixel on level 0, when the sampler needs it
    float z = 0;    // device depth before clamping
    float w = 1;    // eye distance 1 / rhw, for table fog
};

// Depth as stored in the low 24 bits of a D24X8 word. Depth is clamped to
// [0, 1] first: pre-transformed vertices are not clipped against the depth
// planes, so out-of-range depths land on the nearest plane.
inline uint32_t DepthToD24(float z)
{
    if (!(z > 0.0f)) return 0;  // also NaN
    if (z >= 1.0f) return 0xFFFFFFu;
    return uint32_t(double(z) * 16777215.0 + 0.5);
}

// True when `value` passes `func` (D3DCMP_*) against `reference`.
inline bool CompareValues(uint32_t func, uint32_t value, uint32_t reference)
{
    switch (func) {
    case D3DCMP_NEVER: return false;
    case D3DCMP_LESS: return value < reference;
    case D3DCMP_EQUAL: return value == reference;
    case D3DCMP_LESSEQUAL: return value <= reference;
    case D3DCMP_GREATER: return value > reference;
    case D3DCMP_NOTEQUAL: return value != reference;
    case D3DCMP_GREATEREQUAL: return value >= reference;
    default: return true;  // D3DCMP_ALWAYS
    }
}

class PixelPipeline {
public:
    // `sampler` must outlive the pipeline.
    PixelPipeline(const RasterState& state, const TextureSampler& sampler);

    // Which interpolated inputs Shade reads, so the caller can skip the rest.
    bool NeedsTexCoords() const { return m_readsTexture; }
    bool NeedsLod() const { return m_readsTexture && m_sampler.NeedsLod(); }
    bool NeedsSpecular() const { return m_specularEnable || m_fogMode == FogMode::Vertex; }
    bool NeedsW() const
    {
        return m_fogMode == FogMode::Linear || m_fogMode == FogMode::Exp || m_fogMode == FogMode::Exp2;
    }
    bool DepthUsed() const { return m_depthTest; }

    // Runs one fragment through every stage and writes the pixel's colour
    // word and depth word (null when there is no depth buffer). Returns true
    // when the colour was written.
    inline bool Shade(const Fragment& fragment, uint32_t* colorPixel, uint32_t* depthPixel) const;

    // The stages, public for the tests.
    Rgba CombineStage(const Rgba& diffuse, const Rgba& specular, const Rgba& texel) const;
    Rgba ApplyFog(const Rgba& color, const Fragment& fragment) const;
    uint32_t Blend(const Rgba& source, uint32_t destWord) const;

    // What stage 0 makes of a colour or alpha channel, reduced once per draw
    // so that the common settings need no per-pixel dispatch.
    enum class StageResult : uint8_t {
        Diffuse = 0,          // the diffuse value
        Texture = 1,          // the texel
        ModulateTexture = 2,  // diffuse times texel
        White = 3,            // 255
        Generic = 4,          // anything else: CombineStage
    };

    enum class FogMode : uint8_t { Off = 0, Vertex = 1, Linear = 2, Exp = 3, Exp2 = 4 };

private:
    const TextureSampler& m_sampler;
    uint32_t m_colorOp, m_colorArg1, m_colorArg2;
    uint32_t m_alphaOp, m_alphaArg1, m_alphaArg2;
    bool m_readsTexture = false;
    StageResult m_colorResult = StageResult::Generic;
    StageResult m_alphaResult = StageResult::Generic;
    bool m_specularEnable = false;
    FogMode m_fogMode = FogMode::Off;
    Rgba m_fogColor;
    float m_fogStart = 0, m_fogEnd = 1, m_fogDensity = 1;
    float m_fogScale = 1;  // 1 / (end - start)
    bool m_alphaTest = false;
    uint32_t m_alphaFunc = D3DCMP_ALWAYS, m_alphaRef = 0;
    bool m_depthTest = false;
    bool m_depthWrite = false;
    uint32_t m_depthFunc = D3DCMP_LESSEQUAL;
    bool m_blend = false;
    uint32_t m_blendOp = D3DBLENDOP_ADD, m_srcBlend = D3DBLEND_ONE, m_destBlend = D3DBLEND_ZERO;
};

namespace pipeline_detail {

inline int32_t StageChannel(PixelPipeline::StageResult result, int32_t diffuse, int32_t texel)
{
    switch (result) {
    case PixelPipeline::StageResult::Diffuse: return diffuse;
    case PixelPipeline::StageResult::Texture: return texel;
    case PixelPipeline::StageResult::ModulateTexture: return (diffuse * texel + 127) / 255;
    default: return 255;
    }
}

}  // namespace pipeline_detail

[[gnu::always_inline]] inline bool PixelPipeline::Shade(const Fragment& fragment, uint32_t* colorPixel,
                                                        uint32_t* depthPixel) const
{
    const bool depthTest = m_depthTest && depthPixel != nullptr;
    const uint32_t depth = depthTest ? DepthToD24(fragment.z) : 0;
    // With no alpha test nothing after the depth test can drop the pixel, so
    // the depth test runs first and saves the shading of hidden pixels.
    if (depthTest && !m_alphaTest) {
        if (!CompareValues(m_depthFunc, depth, *depthPixel & 0xFFFFFFu)) return false;
        if (m_depthWrite) *depthPixel = (*depthPixel & 0xFF000000u) | depth;
    }

    Rgba texel{255, 255, 255, 255};
    if (m_readsTexture) texel = UnpackColor(m_sampler.Sample(fragment.u, fragment.v, fragment.lod));
    Rgba color;
    if (m_colorResult == StageResult::Generic || m_alphaResult == StageResult::Generic) {
        color = CombineStage(fragment.diffuse, fragment.specular, texel);
    } else {
        using pipeline_detail::StageChannel;
        color.r = StageChannel(m_colorResult, fragment.diffuse.r, texel.r);
        color.g = StageChannel(m_colorResult, fragment.diffuse.g, texel.g);
        color.b = StageChannel(m_colorResult, fragment.diffuse.b, texel.b);
        color.a = StageChannel(m_alphaResult, fragment.diffuse.a, texel.a);
    }
    if (m_specularEnable) {
        color.r = color.r + fragment.specular.r < 255 ? color.r + fragment.specular.r : 255;
        color.g = color.g + fragment.specular.g < 255 ? color.g + fragment.specular.g : 255;
        color.b = color.b + fragment.specular.b < 255 ? color.b + fragment.specular.b : 255;
    }
    if (m_fogMode != FogMode::Off) color = ApplyFog(color, fragment);

    if (m_alphaTest) {
        if (!CompareValues(m_alphaFunc, uint32_t(color.a), m_alphaRef)) return false;
        if (depthTest) {
            if (!CompareValues(m_depthFunc, depth, *depthPixel & 0xFFFFFFu)) return false;
            if (m_depthWrite) *depthPixel = (*depthPixel & 0xFF000000u) | depth;
        }
    }

    if (m_blend) {
        *colorPixel = Blend(color, *colorPixel);
    } else {
        *colorPixel = (uint32_t(color.r) << 16) | (uint32_t(color.g) << 8) | uint32_t(color.b);
    }
    return true;
}

}  // namespace d3d9standin
