// CreateRowCodec: picks the codec class by format, builds the float palette
// and prepares the colour key.
#include "pixel/codec_factory.h"

#include "pixel/codecs_packed.h"
#include "pixel/pixel_format.h"

namespace {

bool BoxInsideExtent(const SurfaceRegion& region)
{
    const RegionBox& box = region.Box;
    const RegionBox& extent = region.Extent;
    if (box.Left > box.Right || box.Top > box.Bottom || box.Front > box.Back) return false;
    if (box.Left < extent.Left || box.Right > extent.Right) return false;
    if (box.Top < extent.Top || box.Bottom > extent.Bottom) return false;
    if (box.Front < extent.Front || box.Back > extent.Back) return false;
    const bool empty = box.Left == box.Right || box.Top == box.Bottom || box.Front == box.Back;
    return empty || region.Bits != nullptr;
}

}  // namespace

CodecFamily CodecFamilyOf(uint32_t format)
{
    if (FindPackedLayout(format) != nullptr) return CodecFamily::Packed;
    if (format == D3DFMT_CxV8U8) return CodecFamily::CxV8U8;
    if (format == D3DFMT_P8 || format == D3DFMT_A8P8) return CodecFamily::Palette;
    switch (format) {
    case D3DFMT_R16F:
    case D3DFMT_G16R16F:
    case D3DFMT_A16B16G16R16F:
    case D3DFMT_R32F:
    case D3DFMT_G32R32F:
    case D3DFMT_A32B32G32R32F:
    case D3DFMT_D32F_LOCKABLE:
        return CodecFamily::Float;
    case D3DFMT_UYVY:
    case D3DFMT_YUY2:
    case D3DFMT_R8G8_B8G8:
    case D3DFMT_G8R8_G8B8:
        return CodecFamily::PackedPair;
    case D3DFMT_DXT1:
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
    case D3DFMT_DXT4:
    case D3DFMT_DXT5:
        return CodecFamily::Block;
    default:
        return CodecFamily::None;
    }
}

std::unique_ptr<RowCodec> CreateRowCodec(const SurfaceRegion& region)
{
    if (!BoxInsideExtent(region)) return nullptr;
    std::unique_ptr<RowCodec> codec;
    switch (CodecFamilyOf(region.Format)) {
    case CodecFamily::Packed: codec = CreatePackedCodec(region, *FindPackedLayout(region.Format)); break;
    case CodecFamily::CxV8U8: codec = CreateCxV8U8Codec(region); break;
    case CodecFamily::Palette: codec = CreatePaletteCodec(region); break;
    case CodecFamily::Float: codec = CreateFloatCodec(region); break;
    case CodecFamily::PackedPair: codec = CreatePackedPairCodec(region); break;
    case CodecFamily::Block: codec = CreateBlockCodec(region); break;
    case CodecFamily::None: return nullptr;
    }
    if (!codec) return nullptr;
    if (codec->m_isPaletteFormat && !codec->AllocateFloatPalette(region.Palette)) return nullptr;
    if (codec->m_colorKey != 0) codec->PrepareColorKey();
    return codec;
}
