// Plain reference versions of the resampling filters, written straight from
// their definitions with one scalar operation per channel, for comparison
// with the library's vectorised loops. Inputs and outputs are whole boxes of
// FloatColor in row order (slice, row, column).
#pragma once

#include <cstdint>
#include <vector>

#include "filter/axis_address.h"
#include "filter/linear_taps.h"
#include "filter/triangle_weights.h"
#include "pixel/surface_region.h"

// Dimensions of a box in pixels, with d as the slice count; the callers pass d = 1 for 2D jobs,
// and every function here indexes pixels as (slice * h + row) * w + column.
struct Size3 {
    uint32_t w, h, d;
};

// Alpha is scaled along with the colour channels, so a weighted sum treats all four channels
// alike.
inline FloatColor ScaledColor(const FloatColor& c, float s)
{
    return FloatColor{c.R * s, c.G * s, c.B * s, c.A * s};
}
// The references build every sum in a fixed order because float addition is not associative, and
// the comparison against the library is bit-for-bit.
inline FloatColor Sum(const FloatColor& a, const FloatColor& b)
{
    return FloatColor{a.R + b.R, a.G + b.G, a.B + b.B, a.A + b.A};
}

// Applies the lower bound first, then the upper one, so ClampValue(1.5, 0, 1) gives 1. A NaN input
// fails the v > low test and comes out as low.
inline float ClampValue(float v, float low, float high)
{
    v = v > low ? v : low;
    return v < high ? v : high;
}

// Unsigned keeps all four channels in [0, 1]. SignedColor keeps R, G and B in [-1, 1] but alpha in
// [0, 1]. SignedAll keeps all four in [-1, 1]. Float and any value outside the switch pass through
// unchanged.
inline FloatColor ClampToDomain(const FloatColor& c, ValueDomain domain)
{
    switch (domain) {
    case ValueDomain::Unsigned:
        return FloatColor{ClampValue(c.R, 0, 1), ClampValue(c.G, 0, 1), ClampValue(c.B, 0, 1), ClampValue(c.A, 0, 1)};
    case ValueDomain::SignedColor:
        return FloatColor{ClampValue(c.R, -1, 1), ClampValue(c.G, -1, 1), ClampValue(c.B, -1, 1),
                          ClampValue(c.A, 0, 1)};
    case ValueDomain::SignedAll:
        return FloatColor{ClampValue(c.R, -1, 1), ClampValue(c.G, -1, 1), ClampValue(c.B, -1, 1),
                          ClampValue(c.A, -1, 1)};
    case ValueDomain::Float: break;
    }
    return c;
}

// Scatter of every source pixel through the three axis tables; per
// destination pixel the contributions arrive by source slice, source row,
// slice entry, row entry, source column, column entry.
inline std::vector<FloatColor> ReferenceTriangle(const std::vector<FloatColor>& source, Size3 s, Size3 d,
                                                 AxisMode modeX, AxisMode modeY, AxisMode modeZ, ValueDomain domain,
                                                 bool threeD)
{
    // Each table is built from its own source length, destination length and edge mode, so the
    // three axes can differ in both size and mode.
    TriangleWeights x, y, z;
    x.Build(s.w, d.w, modeX);
    y.Build(s.h, d.h, modeY);
    z.Build(s.d, d.d, modeZ);
    // The output starts at zero because the scatter only ever adds to a destination pixel. A
    // destination pixel that no entry names stays 0 before the clamp.
    std::vector<FloatColor> out(size_t(d.w) * d.h * d.d, FloatColor{0, 0, 0, 0});
    for (uint32_t k = 0; k < s.d; ++k) {
        for (uint32_t j = 0; j < s.h; ++j) {
            for (uint32_t nz = 0; nz < (threeD ? z.EntryCount(k) : 1u); ++nz) {
                const TriangleWeights::Entry ez = threeD ? z.EntryAt(k, nz) : TriangleWeights::Entry{0, 1.0f};
                for (uint32_t ny = 0; ny < y.EntryCount(j); ++ny) {
                    const TriangleWeights::Entry ey = y.EntryAt(j, ny);
                    for (uint32_t i = 0; i < s.w; ++i) {
                        const FloatColor& pixel = source[(size_t(k) * s.h + j) * s.w + i];
                        for (uint32_t nx = 0; nx < x.EntryCount(i); ++nx) {
                            const TriangleWeights::Entry ex = x.EntryAt(i, nx);
                            // The product is formed as x times y, then times z. Changing this
                            // order changes the rounding and breaks the bit-identical match.
                            float w = ex.Weight * ey.Weight;
                            if (threeD) w = w * ez.Weight;
                            FloatColor& acc =
                                out[(size_t(ez.Destination) * d.h + ey.Destination) * d.w + ex.Destination];
                            acc = Sum(acc, ScaledColor(pixel, w));
                        }
                    }
                }
            }
        }
    }
    // Clamping runs only after every contribution has been added, so partial sums may leave the
    // domain on the way.
    for (FloatColor& c : out) c = ClampToDomain(c, domain);
    return out;
}

// wy0 * (wx0 * a + wx1 * b) + wy1 * (wx0 * c + wx1 * d), and over z in 3D.
inline std::vector<FloatColor> ReferenceLinear(const std::vector<FloatColor>& source, Size3 s, Size3 d, AxisMode modeX,
                                               AxisMode modeY, AxisMode modeZ, bool threeD)
{
    // Each tap gives, per destination index, two source indices (First, Second) and their weights.
    // tz is built even in 2D, but only the 3D branch reads it.
    std::unique_ptr<LinearTap[]> tx = BuildLinearTaps(s.w, d.w, modeX);
    std::unique_ptr<LinearTap[]> ty = BuildLinearTaps(s.h, d.h, modeY);
    std::unique_ptr<LinearTap[]> tz = BuildLinearTaps(s.d, d.d, modeZ);
    auto at = [&](uint32_t i, uint32_t j, uint32_t k) { return source[(size_t(k) * s.h + j) * s.w + i]; };
    // Blends along x within source rows y.First and y.Second, then blends those two results by the
    // y weights. This is the order given in the comment above the function.
    auto plane = [&](uint32_t k, const LinearTap& x, const LinearTap& y) {
        const FloatColor top = Sum(ScaledColor(at(x.First, y.First, k), x.FirstWeight),
                                   ScaledColor(at(x.Second, y.First, k), x.SecondWeight));
        const FloatColor bottom = Sum(ScaledColor(at(x.First, y.Second, k), x.FirstWeight),
                                      ScaledColor(at(x.Second, y.Second, k), x.SecondWeight));
        return Sum(ScaledColor(top, y.FirstWeight), ScaledColor(bottom, y.SecondWeight));
    };
    std::vector<FloatColor> out;
    for (uint32_t k = 0; k < d.d; ++k) {
        for (uint32_t j = 0; j < d.h; ++j) {
            for (uint32_t i = 0; i < d.w; ++i) {
                if (threeD) {
                    // In 3D, the planes at the two z taps are blended by the z weights. In 2D only
                    // slice 0 is read, and no z step is applied.
                    out.push_back(Sum(ScaledColor(plane(tz[k].First, tx[i], ty[j]), tz[k].FirstWeight),
                                      ScaledColor(plane(tz[k].Second, tx[i], ty[j]), tz[k].SecondWeight)));
                } else {
                    // Pixels are appended in slice, row, column order, so the output has the same
                    // layout as the source and as the library's destination.
                    out.push_back(plane(0, tx[i], ty[j]));
                }
            }
        }
    }
    return out;
}

// 2 x 2 (x 2) averages, ((a + b) + c) + d times 0.25 (sum of eight times
// 0.125), a size of 1 reusing its only pixel.
inline std::vector<FloatColor> ReferenceBox(const std::vector<FloatColor>& source, Size3 s, Size3 d)
{
    // On an axis of size 1, both taps read index 0. Otherwise destination i reads 2i and 2i + 1.
    // For example, a 7-wide source to a 3-wide destination reads columns 0–1, 2–3 and 4–5, and
    // column 6 is never read.
    auto pick = [](uint32_t i, uint32_t size, uint32_t second) { return size == 1 ? 0u : 2 * i + second; };
    std::vector<FloatColor> out;
    // A depth other than 1 on either side makes the job 3D, matching the rule the tests use to
    // pick Triangle3D and Box3D.
    const bool threeD = d.d != 1 || s.d != 1;
    for (uint32_t k = 0; k < d.d; ++k) {
        for (uint32_t j = 0; j < d.h; ++j) {
            for (uint32_t i = 0; i < d.w; ++i) {
                FloatColor sum{0, 0, 0, 0};
                bool first = true;
                for (uint32_t dz = 0; dz < (threeD ? 2u : 1u); ++dz) {
                    for (uint32_t dy = 0; dy < 2; ++dy) {
                        for (uint32_t dx = 0; dx < 2; ++dx) {
                            const uint32_t z = threeD ? 2 * k + dz : 0;
                            const FloatColor& p = source[(size_t(z) * s.h + pick(j, s.h, dy)) * s.w + pick(i, s.w, dx)];
                            // The first pixel is taken as it is rather than added to zero, so the
                            // sum is exactly ((a + b) + c) + d.
                            sum = first ? p : Sum(sum, p);
                            first = false;
                        }
                    }
                }
                // In 3D the sum has eight terms and is scaled by 0.125; in 2D it has four terms
                // and is scaled by 0.25.
                out.push_back(ScaledColor(sum, threeD ? 0.125f : 0.25f));
            }
        }
    }
    return out;
}
