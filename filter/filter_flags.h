// FilterFlags: the word that chooses a resampling filter and its options.
#pragma once

#include <cstdint>

// The low byte selects the filter; the higher bits are options. Combined
// values travel as uint32_t (the texture calls take them as DWORD).
enum FilterFlags : uint32_t {
    FilterNone = 1,                    // no scaling: copy the overlap, clear the rest
    FilterPoint = 2,                   // nearest sample, 16.16 fixed-point stepping
    FilterLinear = 3,                  // two taps per axis
    FilterTriangle = 4,                // area-weighted tent
    FilterBox = 5,                     // 2:1 averaging; other ratios go to the triangle filter
    FilterMirrorU = 0x10000,           // mirror instead of wrap at the left and right edges
    FilterMirrorV = 0x20000,           // ... at the top and bottom edges
    FilterMirrorW = 0x40000,           // ... at the front and back
    FilterDither = 0x80000,            // ordered dither on stores
    FilterDitherDiffusion = 0x100000,  // error diffusion on stores
    FilterSrgbIn = 0x200000,           // source values are gamma-encoded
    FilterSrgbOut = 0x400000,          // destination values are gamma-encoded
};

// The filter selected by a flag word (its low byte).
constexpr uint32_t FilterType(uint32_t flags)
{
    return flags & 0xFFu;
}
