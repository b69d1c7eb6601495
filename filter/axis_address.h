// Where an index outside 0 .. size-1 of one axis lands: wrapped (tiling) or
// mirrored (held at the edge). One helper for every filter that reaches
// past an edge.
#pragma once

#include <cstdint>

enum class AxisMode : uint32_t {
    Wrap = 0,
    Mirror = 1,
};

// The index within 0 .. size-1 that `index` addresses; size must be nonzero.
// Wrapping tiles the axis; mirroring clamps to the nearest edge, which is what
// folding back a one-pixel overreach gives.
inline uint32_t AddressAxis(int64_t index, uint32_t size, AxisMode mode)
{
    const int64_t n = int64_t(size);
    if (index >= 0 && index < n) return uint32_t(index);
    if (mode == AxisMode::Mirror) return index < 0 ? 0u : size - 1u;
    int64_t wrapped = index % n;
    if (wrapped < 0) wrapped += n;
    return uint32_t(wrapped);
}

inline AxisMode AxisModeOf(bool mirror)
{
    return mirror ? AxisMode::Mirror : AxisMode::Wrap;
}
