// The pixel rectangle (or box) a row codec reads or writes, and the colour
// value rows are converted through.
#pragma once

#include <cstdint>

#include <windows.h>

// One pixel as four single-precision channels, in this order (16 bytes).
struct FloatColor {
    float R;
    float G;
    float B;
    float A;
};
static_assert(sizeof(FloatColor) == 16, "FloatColor is four packed floats");

// The numeric range a codec's FloatColor values live in.
enum class ValueDomain : uint32_t {
    Unsigned = 1,     // all four channels in [0, 1]
    SignedColor = 2,  // R, G, B in [-1, 1]; A in [0, 1]
    SignedAll = 3,    // all four channels in [-1, 1]
    Float = 4,        // unbounded
};

// Six edges of a box of pixels; Right, Bottom and Back are exclusive.
struct RegionBox {
    uint32_t Left;
    uint32_t Top;
    uint32_t Right;
    uint32_t Bottom;
    uint32_t Front;
    uint32_t Back;
};

// A box of pixels in memory that the caller owns; codecs borrow it.
struct SurfaceRegion {
    void* Bits;                   // pixel (0, 0, 0) of Extent
    uint32_t Format;              // D3DFORMAT code
    uint32_t RowPitch;            // bytes from one row to the next (DXT: one row of blocks)
    uint32_t SlicePitch;          // bytes from one slice to the next; 0 for a 2D surface
    RegionBox Extent;             // the pixels that exist in the memory
    RegionBox Box;                // the part to read or write; must lie inside Extent
    uint32_t Dither;              // nonzero: stores add the ordered-dither offsets
    uint32_t DiffuseError;        // nonzero: stores diffuse quantisation error (Floyd-Steinberg)
    uint32_t Srgb;                // nonzero: stored values are gamma-encoded
    uint32_t ColorKey;            // A8R8G8B8 colour key; 0 means none
    const PALETTEENTRY* Palette;  // 256 entries of red, green, blue, alpha bytes, or null
};
