// Texture stage 0's sampler: texel decoders of the software device's own for
// every format it samples, the four addressing modes, point and bilinear
// filtering and the choice of mip level. Colours leave here as 0xAARRGGBB.
#pragma once

#include "platform/d3d9/pipeline/rasterizer.h"

#include <d3d9types.h>

#include <cstdint>

namespace d3d9standin {

// What a format with no decoder samples as: opaque magenta.
constexpr uint32_t kUnsupportedTexel = 0xFFFF00FFu;
// What a palettized texel samples as (no palette is wired): opaque white.
constexpr uint32_t kPaletteTexel = 0xFFFFFFFFu;

// True when DecodeTexel has a decoder for `format`.
bool CanDecodeFormat(D3DFORMAT format);

// Reads texel (x, y) of `level`, stored in `format`, as 0xAARRGGBB. The
// caller keeps x and y inside the level. Formats without a decoder give
// kUnsupportedTexel and print one warning per format to standard error.
uint32_t DecodeTexel(D3DFORMAT format, const TextureLevelView& level, int x, int y);

// Maps a texel index that may lie outside [0, size) into it by the Direct3D
// addressing mode (D3DTADDRESS_*); returns -1 for a border texel.
int AddressTexel(int index, int size, uint32_t addressMode);

// Converts an IEEE half-precision float to float.
float HalfToFloat(uint16_t half);

// The sampler for one draw: built once from the state, then asked per pixel.
class TextureSampler {
public:
    // `texture` may be null (then Sample is never called). Invalid views (no
    // level, no memory, non-positive sizes) sample as kUnsupportedTexel.
    TextureSampler(const TextureView* texture, const RasterState& state);

    bool Bound() const { return m_bound; }
    // True when Sample reads `lod`: mip-mapping, or min and mag filters differ.
    bool NeedsLod() const { return m_needsLod; }
    int Level0Width() const { return m_width0; }
    int Level0Height() const { return m_height0; }

    // Samples at texture coordinates (u, v); `lod` is log2 of the texels per
    // pixel on level 0 (only read when NeedsLod()).
    uint32_t Sample(float u, float v, float lod) const;

private:
    uint32_t SampleLevel(int level, float u, float v, bool linear) const;
    uint32_t Fetch(const TextureLevelView& level, int x, int y) const;

    D3DFORMAT m_format = D3DFMT_UNKNOWN;
    const TextureLevelView* m_levels = nullptr;
    int m_levelCount = 0;
    int m_width0 = 0;
    int m_height0 = 0;
    bool m_bound = false;
    bool m_valid = false;
    bool m_decodable = false;
    bool m_argb32 = false;     // A8R8G8B8 or X8R8G8B8: read words directly
    uint32_t m_alphaFill = 0;  // ORed into those words (X8R8G8B8: opaque)
    bool m_needsLod = false;
    bool m_magLinear = false;
    bool m_minLinear = false;
    bool m_mipMapped = false;
    bool m_mipLinear = false;
    uint32_t m_addressU = D3DTADDRESS_WRAP;
    uint32_t m_addressV = D3DTADDRESS_WRAP;
    bool m_border = false;  // an address mode can yield the border colour
};

}  // namespace d3d9standin
