// The strategies FilterRegion tries, and a variant of FilterRegion that
// tells which of them did the job (for tests and diagnostics).
#pragma once

#include <cstdint>

#include <windows.h>

#include "pixel/surface_region.h"

// In the order they are tried.
enum class FilterStrategy : uint32_t {
    NoneAccepted = 0,  // the call failed before or after trying them all
    RawCopy = 1,
    SameSize = 2,
    NoScaling = 3,  // filter type FilterNone
    Point = 4,
    Box2D = 5,
    Box3D = 6,
    Linear2D = 7,
    Linear3D = 8,
    Triangle2D = 9,
    Triangle3D = 10,
};

// FilterRegion, storing the strategy that completed the job into *used
// (NoneAccepted when the result is a failure). used may be null.
HRESULT FilterRegionWithStrategy(SurfaceRegion& destination, SurfaceRegion& source, uint32_t flags,
                                 FilterStrategy* used);
