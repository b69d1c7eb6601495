// Small BMP files built in memory for the device-texture tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// One pixel as the bitmap stores it.
struct Bgr {
    uint8_t b, g, r;
    bool operator==(const Bgr& o) const { return b == o.b && g == o.g && r == o.r; }
};

// An image, rows from the top.
using BgrRows = std::vector<std::vector<Bgr>>;

// An uncompressed bitmap of `image` in `bitCount` bits per pixel (1, 4, 8, 16,
// 24 or 32), rows padded to four bytes, bottom-up unless `topDown`. For 8 bits
// and less the palette holds the image's distinct colours in order of first
// appearance, then black up to `paletteEntries` (0: the bit count's maximum);
// its size is written as the colours used only when paletteEntries is not 0.
std::vector<uint8_t> EncodeBitmap(const BgrRows& image, int bitCount, bool topDown = false, int paletteEntries = 0);

// A 24-bit bitmap whose pixel (x, y from the top) is colour(x, y).
template <typename ColorOf>
std::vector<uint8_t> EncodeBitmap24(int width, int height, ColorOf colour)
{
    BgrRows rows(height, std::vector<Bgr>(width));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) rows[y][x] = colour(x, y);
    return EncodeBitmap(rows, 24);
}
