// Sub-pixel fixed point for triangle coverage: positions snap to 28.4, edge
// functions are exact integers, and the top-left fill rule is one bias.
#pragma once

#include <cmath>
#include <cstdint>

namespace d3d9standin {

constexpr int kSubPixelBits = 4;
constexpr int64_t kSubPixelScale = int64_t(1) << kSubPixelBits;  // 16 steps per pixel

// Rounds a pixel coordinate to the nearest 1/16 pixel. The caller keeps
// |value| within the guard band, so the result fits 28.4 comfortably.
inline int64_t SnapToFixed(float value)
{
    return std::llround(double(value) * double(kSubPixelScale));
}

// Top-left fill rule for an edge (dx, dy) = end - start of a triangle wound
// clockwise on screen (y down, interior to the right of the edge). A pixel
// centre exactly on the edge belongs to the triangle only when the edge is a
// top edge (horizontal, interior below) or a left edge (going up). Returns
// the bias added to the edge function before the ">= 0" test: 0 keeps the
// centres on the edge, -1 drops them (edge values are integers).
inline int64_t TopLeftBias(int64_t dx, int64_t dy)
{
    const bool topEdge = dy == 0 && dx > 0;
    const bool leftEdge = dy < 0;
    return topEdge || leftEdge ? 0 : -1;
}

}  // namespace d3d9standin
