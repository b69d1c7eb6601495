// CreateRowCodec: picks the codec class by format, builds the float palette
// and prepares the colour key.
#include "pixel/codec_factory.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "pixel/codecs_packed.h"
#include "pixel/pixel_format.h"

namespace {

// True when the box's edges are in order on every axis and inside the extent, and memory is
// present unless the box is empty.
bool BoxInsideExtent(const SurfaceRegion& region)
{
    const RegionBox& box = region.Box;
    const RegionBox& extent = region.Extent;
    if (box.Left > box.Right || box.Top > box.Bottom || box.Front > box.Back) return false;
    if (box.Left < extent.Left || box.Right > extent.Right) return false;
    if (box.Top < extent.Top || box.Bottom > extent.Bottom) return false;
    if (box.Front < extent.Front || box.Back > extent.Back) return false;
    // An empty box touches no pixels, so a null Bits pointer is accepted for it.
    const bool empty = box.Left == box.Right || box.Top == box.Bottom || box.Front == box.Back;
    return empty || region.Bits != nullptr;
}

// Pixels per addressing unit across and down, and the unit's bytes.
struct AddressUnit {
    uint32_t width;
    uint32_t height;
    uint32_t bytes;
};

// Non-block, non-pair formats round bits up to whole bytes, e.g. 24 bits gives (24 + 7) / 8 = 3
// bytes per pixel.
AddressUnit AddressUnitOf(uint32_t format)
{
    switch (CodecFamilyOf(format)) {
    case CodecFamily::Block: return {4, 4, DxtBlockBytes(format)};
    case CodecFamily::PackedPair: return {2, 1, 4};
    default: return {1, 1, (FindPixelFormatInfo(format).BitsPerPixel + 7) / 8};
    }
}

// The Extent's rows must not overlap, nor its slices, and its last byte must
// be addressable: a region that breaks this describes memory that cannot
// exist, and its offsets would wrap.
bool ExtentAddressable(const SurfaceRegion& region)
{
    const RegionBox& e = region.Extent;
    // An extent with no area addresses no memory, so there is nothing to check.
    if (e.Right <= e.Left || e.Bottom <= e.Top || e.Back <= e.Front) return true;
    const AddressUnit unit = AddressUnitOf(region.Format);
    // Partial units count as whole: a DXT1 extent with Left 0 and Right 10 gives columnsEnd (10 +
    // 3) / 4 = 3 and rowBytes 3 * 8 = 24.
    const uint64_t columnsEnd = (uint64_t{e.Right} + unit.width - 1) / unit.width;
    const uint64_t rowsEnd = (uint64_t{e.Bottom} + unit.height - 1) / unit.height;
    const uint64_t rowBytes = (columnsEnd - e.Left / unit.width) * unit.bytes;
    const uint64_t rows = rowsEnd - e.Top / unit.height;
    // The byte offset just past a row's last unit must fit in 32 bits.
    if (columnsEnd * unit.bytes > UINT32_MAX) return false;
    // Rows can overlap only when there are at least two of them.
    if (rows > 1 && region.RowPitch < rowBytes) return false;
    // A slice must hold all of its rows before the next slice begins.
    if (e.Back - e.Front > 1 && region.SlicePitch < (rows - 1) * region.RowPitch + rowBytes) return false;
    // Each term is below 2^64 and the limit below 2^63, so no sum wraps.
    const uint64_t limit = std::min<uint64_t>(PTRDIFF_MAX, SIZE_MAX);
    // Start of the last slice; with the last row's start and the row end bytes it gives the end of
    // the extent's final byte.
    const uint64_t slices = uint64_t{e.Back - 1} * region.SlicePitch;
    const uint64_t rowsBytes = (rowsEnd - 1) * region.RowPitch;
    if (slices > limit || rowsBytes > limit) return false;
    return slices + rowsBytes + columnsEnd * unit.bytes <= limit;
}

}  // namespace

// Packed layouts are tried first, so any format that has one is Packed whatever the later checks
// would say.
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
    case D3DFMT_D32F_LOCKABLE: return CodecFamily::Float;
    case D3DFMT_UYVY:
    case D3DFMT_YUY2:
    case D3DFMT_R8G8_B8G8:
    case D3DFMT_G8R8_G8B8: return CodecFamily::PackedPair;
    case D3DFMT_DXT1:
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
    case D3DFMT_DXT4:
    case D3DFMT_DXT5: return CodecFamily::Block;
    default: return CodecFamily::None;
    }
}

std::unique_ptr<RowCodec> CreateRowCodec(const SurfaceRegion& region)
{
    // A region failing either check gets no codec.
    if (!BoxInsideExtent(region) || !ExtentAddressable(region)) return nullptr;
    std::unique_ptr<RowCodec> codec;
    switch (CodecFamilyOf(region.Format)) {
    // FindPackedLayout cannot be null here, since CodecFamilyOf returned Packed only because it
    // found a layout.
    case CodecFamily::Packed: codec = CreatePackedCodec(region, *FindPackedLayout(region.Format)); break;
    case CodecFamily::CxV8U8: codec = CreateCxV8U8Codec(region); break;
    case CodecFamily::Palette: codec = CreatePaletteCodec(region); break;
    case CodecFamily::Float: codec = CreateFloatCodec(region); break;
    case CodecFamily::PackedPair: codec = CreatePackedPairCodec(region); break;
    case CodecFamily::Block: codec = CreateBlockCodec(region); break;
    case CodecFamily::None: return nullptr;
    }
    // A creator returns nullptr, for example, when the nothrow allocation fails or the format is
    // not in its table.
    if (!codec) return nullptr;
    // Failing to build the float palette discards the whole codec.
    if (codec->m_isPaletteFormat && !codec->AllocateFloatPalette(region.Palette)) return nullptr;
    // A zero colour key skips key preparation.
    if (codec->m_colorKey != 0) codec->PrepareColorKey();
    return codec;
}
