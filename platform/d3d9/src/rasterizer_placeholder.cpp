// Stands in for the pixel pipeline until rasterizer.cpp exists: draws nothing
// and copies with nearest sampling, so that the device links and its
// non-drawing behaviour can be tested. Built only when rasterizer.cpp is absent.
#include "rasterizer.h"

namespace d3d9standin {

uint64_t DrawTriangleList(const RasterState&, PixelPlane&, PixelPlane&, const RasterVertex*, int) { return 0; }

uint64_t DrawLineStrip(const RasterState&, PixelPlane&, PixelPlane&, const RasterVertex*, int) { return 0; }

void StretchCopy(const PixelPlane& from, const RECT& src, PixelPlane& to, const RECT& dst)
{
    const long srcWidth = src.right - src.left;
    const long srcHeight = src.bottom - src.top;
    const long dstWidth = dst.right - dst.left;
    const long dstHeight = dst.bottom - dst.top;
    if (srcWidth <= 0 || srcHeight <= 0 || dstWidth <= 0 || dstHeight <= 0) return;
    for (long y = dst.top; y < dst.bottom; ++y) {
        if (y < 0 || y >= to.height) continue;
        const long sy = src.top + (y - dst.top) * srcHeight / dstHeight;
        if (sy < 0 || sy >= from.height) continue;
        for (long x = dst.left; x < dst.right; ++x) {
            if (x < 0 || x >= to.width) continue;
            const long sx = src.left + (x - dst.left) * srcWidth / dstWidth;
            if (sx < 0 || sx >= from.width) continue;
            to.pixels[y * to.pitchPixels + x] = from.pixels[sy * from.pitchPixels + sx];
        }
    }
}

}  // namespace d3d9standin
