// Raw copy: the same format, size and gamma on both sides, nothing to
// convert; bytes are moved row by row (DXT: block row by block row).
#include <cstring>

#include <d3d9types.h>

#include "filter/filter_job.h"
#include "pixel/pixel_format.h"

namespace {

bool PalettesEqual(const RowCodec& a, const RowCodec& b)
{
    const FloatColor* pa = a.FloatPalette();
    const FloatColor* pb = b.FloatPalette();
    if (pa == pb) return true;
    if (pa == nullptr || pb == nullptr) return false;
    for (int i = 0; i < 256; ++i) {
        if (pa[i].R != pb[i].R || pa[i].G != pb[i].G || pa[i].B != pb[i].B || pa[i].A != pb[i].A) return false;
    }
    return true;
}

bool BlockAligned(const RegionBox& box)
{
    return ((box.Left | box.Top | box.Right | box.Bottom) & 3u) == 0;
}

}  // namespace

bool RawCopyAccepts(const FilterJob& job)
{
    const RowCodec& d = job.destination;
    const RowCodec& s = job.source;
    if (d.Format() != s.Format() || s.ColorKey() != 0) return false;
    if (d.Width() != s.Width() || d.Height() != s.Height() || d.Depth() != s.Depth()) return false;
    if (d.Srgb() != s.Srgb()) return false;
    if (d.IsPaletteFormat() && !PalettesEqual(d, s)) return false;
    if (d.BytesPerPixel() != 0) return true;
    // Blocks can only be moved whole; the packed 4:2:2 pairs are never raw-copied.
    return DxtBlockBytes(d.Format()) != 0 && BlockAligned(d.Box()) && BlockAligned(s.Box());
}

bool RunRawCopy(FilterJob& job)
{
    RowCodec& d = job.destination;
    RowCodec& s = job.source;
    d.ClearSrgb();
    s.ClearSrgb();
    // An empty box moves nothing (and may come without memory).
    if (d.Width() == 0 || d.Height() == 0 || d.Depth() == 0) return true;
    if (d.BytesPerPixel() != 0) {
        for (uint32_t z = 0; z < d.Depth(); ++z) {
            for (uint32_t y = 0; y < d.Height(); ++y) {
                // memmove: a region may be copied onto itself.
                std::memmove(d.Bits() + size_t(y) * d.RowPitch() + size_t(z) * d.SlicePitch(),
                             s.Bits() + size_t(y) * s.RowPitch() + size_t(z) * s.SlicePitch(), d.RowBytes());
            }
        }
        return true;
    }
    // Block codecs keep the region's Bits and Box: address the blocks from them.
    const uint32_t blockBytes = DxtBlockBytes(d.Format());
    const RegionBox& db = d.Box();
    const RegionBox& sb = s.Box();
    const size_t rowBytes = size_t(d.Width() / 4) * blockBytes;
    for (uint32_t z = 0; z < d.Depth(); ++z) {
        for (uint32_t row = 0; row < d.Height() / 4; ++row) {
            uint8_t* to = d.Bits() + size_t(db.Front + z) * d.SlicePitch() + size_t(db.Top / 4 + row) * d.RowPitch() +
                          size_t(db.Left / 4) * blockBytes;
            const uint8_t* from = s.Bits() + size_t(sb.Front + z) * s.SlicePitch() +
                                  size_t(sb.Top / 4 + row) * s.RowPitch() + size_t(sb.Left / 4) * blockBytes;
            std::memmove(to, from, rowBytes);
        }
    }
    return true;
}
