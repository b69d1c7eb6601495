// The host's BMP files as the plug-in reads them: uncompressed bitmaps of 1,
// 4, 8, 16, 24 or 32 bits per pixel, bottom-up or top-down, rows padded to
// four bytes as the format lays them out. Everything else is refused.
#pragma once

#include "imagefile/read_result.h"

#include <cstdint>

// The widest and tallest bitmap accepted: far beyond any texture a device can
// hold, and small enough that the 32-bit image built from it stays below 2 GB.
constexpr uint32_t kMaxBitmapSide = 16384;

// Where a validated bitmap's pixels lie in its file buffer. Every row lies
// wholly inside the buffer, and the palette too.
struct HostBitmap {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bitCount = 0;
    bool topDown = false;              // negative height: the first row is the top
    const uint8_t* pixels = nullptr;   // the first row in the file
    uint32_t stride = 0;               // bytes per row, padding included
    const uint8_t* palette = nullptr;  // blue, green, red, reserved per entry
    uint32_t paletteEntries = 0;       // 0 above 8 bits per pixel
};

// Validates the headers of `size` bytes at `file` and fills `bitmap`:
// Truncated when the headers, palette or rows reach beyond the buffer, Bad for
// a zero or negative width, a zero height or a palette larger than the bit
// count allows, Unsupported for compression, core headers, other bit counts
// and sides above kMaxBitmapSide.
ReadResult ReadHostBitmap(const uint8_t* file, uint32_t size, HostBitmap* bitmap);

// Writes row `row` (0 = first in the file) as `bitmap.width` pixels of blue,
// green, red to `bgr`. Palette indices beyond the palette read as black.
void ReadHostBitmapRow(const HostBitmap& bitmap, uint32_t row, uint8_t* bgr);
