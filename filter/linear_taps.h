// LinearTaps: the two source samples, and their weights, behind each
// destination index of one axis of the linear filter.
#pragma once

#include <cstdint>
#include <memory>

#include "filter/axis_address.h"

// One destination index: four 32-bit fields.
struct LinearTap {
    uint32_t First;
    float FirstWeight;
    uint32_t Second;
    float SecondWeight;
};
static_assert(sizeof(LinearTap) == 16, "four 32-bit fields");

// With f = source size / destination size, destination index i samples at
// t = (i + 0.5) * f + 0.5 (single precision): Second = integer part of t,
// First = Second - 1, FirstWeight = Second + 1 - t, SecondWeight = 1 - that;
// indices past an edge wrap or mirror. Null when memory runs out; both sizes
// must be nonzero.
std::unique_ptr<LinearTap[]> BuildLinearTaps(uint32_t sourceSize, uint32_t destinationSize, AxisMode mode);
