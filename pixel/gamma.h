// Gamma curves of exponent 1.1 as 256-entry tables with linear interpolation.
#pragma once

#include "pixel/surface_region.h"

constexpr int kGammaTableSize = 256;

// Entry k = (k / 254)^(1/1.1) (encode) or (k / 254)^1.1 (decode) for k < 255;
// entry 255 is 1.0, a guard for interpolation at the top.
const float* GammaEncodeTable();
const float* GammaDecodeTable();

// x -> table lookup at t = 254 * sqrt(x) (encode) or 254 * x^2 (decode),
// interpolated linearly. Values below 0 (and NaN) give entry 0, values above
// 1 give 1, so the lookup never leaves the table.
float GammaEncodeValue(float x);
float GammaDecodeValue(float x);

// The square pair used when both sides of a conversion are gamma-encoded:
// sqrt(x) and x^2 (negative values and NaN encode to 0).
float SquareEncodeValue(float x);
inline float SquareDecodeValue(float x)
{
    return x * x;
}
