// Memory layout of each format the software device can store: bytes per pixel,
// 4x4 blocks (DXT) or pixel pairs (packed 4:2:2), and the pitch and size of a
// surface of a given width and height.
#pragma once

#include <d3d9types.h>

#include <cstddef>
#include <cstdint>

namespace d3d9standin {

enum class FormatLayout : uint8_t {
    Unknown = 0,    // not a storable format
    Linear = 1,     // whole bytes per pixel
    Block4x4 = 2,   // DXT: bytes per 4x4 block
    Packed422 = 3,  // two pixels share four bytes
};

struct FormatSize {
    FormatLayout layout = FormatLayout::Unknown;
    uint32_t bytes = 0;  // per pixel (Linear), per block (Block4x4), per pixel pair (Packed422)
    bool depth = false;  // a depth or depth-stencil format
};

FormatSize GetFormatSize(D3DFORMAT format);
inline bool IsBlockFormat(D3DFORMAT format)
{
    return GetFormatSize(format).layout == FormatLayout::Block4x4;
}
inline bool IsPacked422(D3DFORMAT format)
{
    return GetFormatSize(format).layout == FormatLayout::Packed422;
}

// Bytes from one row (DXT: one row of blocks) to the next. Linear rows are
// padded to a multiple of 4 bytes, as display drivers do, so callers must use
// the pitch they are given. 0 for an unknown format.
uint32_t SurfacePitch(D3DFORMAT format, uint32_t width);
// Number of rows of the pitch (DXT: rows of blocks).
uint32_t SurfaceRows(D3DFORMAT format, uint32_t height);
// Byte offset of pixel (x, y) from the start of the surface; for DXT (x, y)
// must be multiples of 4, for packed 4:2:2 x must be even.
size_t SurfaceOffset(D3DFORMAT format, uint32_t pitch, uint32_t x, uint32_t y);
// Whether the columns [left, right) and rows [top, bottom) of a width x height
// level start and end where the format allows: DXT on block edges (or the
// level's edge), packed 4:2:2 on pixel pairs. Bounds are the caller's check.
bool AlignedRegion(D3DFORMAT format, uint32_t left, uint32_t top, uint32_t right, uint32_t bottom, uint32_t width,
                   uint32_t height);

}  // namespace d3d9standin
