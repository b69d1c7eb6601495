/*
 * Precomputes, for every destination index of one axis, the two neighbouring source samples and
 * their weights that the linear filter blends.
 */
#include "filter/linear_taps.h"

#include "filter/filter_job.h"

std::unique_ptr<LinearTap[]> BuildLinearTaps(uint32_t sourceSize, uint32_t destinationSize, AxisMode mode)
{
    std::unique_ptr<LinearTap[]> taps = TryAllocate<LinearTap>(destinationSize);
    if (!taps) return nullptr;
    const float f = float(sourceSize) / float(destinationSize);
    for (uint32_t i = 0; i < destinationSize; ++i) {
        const float centre = float(i) + 0.5f;
        const float scaled = centre * f;
        const float t = scaled + 0.5f;
        // With source 4, destination 2 and i = 0: t = 1.5, Second = 1, First = 0, and both weights
        // are 0.5.
        const int64_t second = int64_t(t);  // t > 0: the integer part
        const float firstWeight = float(second + 1) - t;
        taps[i] = LinearTap{AddressAxis(second - 1, sourceSize, mode), firstWeight,
                            AddressAxis(second, sourceSize, mode), 1.0f - firstWeight};
    }
    return taps;
}
