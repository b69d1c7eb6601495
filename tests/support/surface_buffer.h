// SurfaceBuffer: zeroed memory for a width x height x depth surface of any
// format of the pixel table, and the SurfaceRegion that covers all of it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "pixel/row_codec.h"
#include "pixel/surface_region.h"

struct SurfaceBuffer {
    // Rows of whole 4 x 4 blocks for DXT (DxtBlockBytes), of BitsPerPixel / 8
    // bytes per pixel for every other format.
    SurfaceBuffer(uint32_t format, uint32_t width, uint32_t height = 1, uint32_t depth = 1);

    // The codec of `region` as it stands.
    std::unique_ptr<RowCodec> Codec() const { return CreateRowCodec(region); }

    // First byte of pixel (x, y, z); per-pixel formats only.
    uint8_t* Pixel(uint32_t x, uint32_t y = 0, uint32_t z = 0);
    // First byte of block (bx, by) of slice z; DXT formats only.
    uint8_t* Block(uint32_t bx, uint32_t by, uint32_t z = 0);
    // The pixel's bytes (up to 8) as a little-endian word, and back.
    uint64_t Word(uint32_t x, uint32_t y = 0, uint32_t z = 0);
    void SetWord(uint32_t x, uint32_t y, uint64_t word, uint32_t z = 0);
    // Every byte from a linear congruential generator started at `seed`.
    void Fill(uint32_t seed);

    std::vector<uint8_t> bytes;
    uint32_t bytesPerPixel;  // 0 for DXT
    uint32_t blockBytes;     // bytes per DXT block, 0 for other formats
    uint32_t rowPitch;       // bytes per row (DXT: per row of blocks)
    uint32_t rows;           // rows per slice (DXT: rows of blocks)
    SurfaceRegion region;    // Bits, Format, pitches, Extent = Box = the whole surface; nothing else set
};
