// Error diffusion bookkeeping shared by the integer stores (Floyd-Steinberg,
// serpentine): shares of 7/16 to the next pixel of the row, 3/16, 5/16 and
// 1/16 to the previous, same and next pixel of the following row.
#pragma once

#include "pixel/surface_region.h"

constexpr float kDiffuseNext = 0.4375f;    // 7/16, carried along the row
constexpr float kDiffuseBehind = 0.1875f;  // 3/16, previous pixel in processing order
constexpr float kDiffuseBelow = 0.3125f;   // 5/16, this pixel
constexpr float kDiffuseAhead = 0.0625f;   // 1/16, next pixel in processing order

// Spreads one channel's error e of the pixel at x into the outgoing error row
// (entries indexed pixel + 1, so both guard entries absorb spills); step is
// +1 on left-to-right rows, -1 on right-to-left rows. Returns the carried part.
inline float SpreadError(float* outgoingChannel0, int x, int step, float e)
{
    // Entries are FloatColor, so one channel's entries are 4 floats apart.
    float* behind = outgoingChannel0 + 4 * (x - step + 1);
    float* here = outgoingChannel0 + 4 * (x + 1);
    float* ahead = outgoingChannel0 + 4 * (x + step + 1);
    *behind = *behind + e * kDiffuseBehind;
    *here = *here + e * kDiffuseBelow;
    *ahead = *ahead + e * kDiffuseAhead;
    return e * kDiffuseNext;
}
