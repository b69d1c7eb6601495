// A DXT surface of whole 4 x 4 blocks in memory and its region, for the block
// codec tests.
#pragma once

#include <cstdint>
#include <vector>

#include "pixel/pixel_format.h"
#include "pixel/row_codec.h"

struct DxtSurface {
    DxtSurface(uint32_t format, uint32_t width, uint32_t height, uint32_t depth = 1)
    {
        // DXT1 blocks take 8 bytes and every other format here takes 16, so DXT2 through DXT5 all
        // share the 16-byte layout.
        blockBytes = format == D3DFMT_DXT1 ? 8 : 16;
        // Rounds up, so a partial block still gets a whole block. For example, width 5 gives 2
        // block columns, and height 1 gives 1 block row.
        blockColumns = (width + 3) / 4;
        const uint32_t blockRows = (height + 3) / 4;
        const uint32_t rowPitch = blockColumns * blockBytes;
        const uint32_t slicePitch = rowPitch * blockRows;
        // region.Data points into this vector, so `bytes` must not be resized or reassigned once
        // the constructor has run.
        bytes.assign(size_t(slicePitch) * depth, 0);
        region = SurfaceRegion{bytes.data(),
                               format,
                               rowPitch,
                               depth > 1 ? slicePitch : 0,
                               RegionBox{0, 0, width, height, 0, depth},
                               RegionBox{0, 0, width, height, 0, depth},
                               0,
                               0,
                               0,
                               0,
                               nullptr};
    }
    uint8_t* Block(uint32_t bx, uint32_t by, uint32_t z = 0)
    {
        // SlicePitch is 0 for a single slice, so z contributes nothing unless depth > 1. The
        // offset is in bytes: slices, then block rows, then blocks within the row.
        return bytes.data() + size_t(z) * (region.SlicePitch) + size_t(by) * region.RowPitch + size_t(bx) * blockBytes;
    }
    void Fill(uint32_t seed)
    {
        for (uint8_t& b : bytes) {
            // A linear congruential step, so a given seed always yields the same bytes. Only the
            // top byte is kept because the low bits of such a generator repeat with short periods.
            seed = seed * 1664525u + 1013904223u;
            b = uint8_t(seed >> 24);
        }
    }

    std::vector<uint8_t> bytes;
    // 8 or 16, as chosen in the constructor.
    uint32_t blockBytes;
    // Blocks per row, including a partial block at the right edge.
    uint32_t blockColumns;
    SurfaceRegion region;
};
