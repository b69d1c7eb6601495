// The vectorised triangle, linear and box loops against plain references:
// bit-identical FloatColors (the destination is A32B32G32R32F, which stores
// floats as they are) for many size pairs, both edge modes and every value
// domain.
#include <gtest/gtest.h>

#include <cstring>

#include "filter_reference.h"
#include "filter_surface.h"

namespace {

// A source of the given format filled with values that exercise the domain:
// random codes, or for the float format values from -2 to 3.
FilterSurface MakeSource(uint32_t format, Size3 s, uint32_t seed)
{
    // Fill gives every format seeded content. For the float format that content is then
    // overwritten with the values below.
    FilterSurface source(format, s.w, s.h, s.d);
    source.Fill(seed);
    if (format == D3DFMT_A32B32G32R32F) {
        // A linear congruential step, wrapping mod 2^32, seeded per case, gives the float values a
        // repeatable pattern.
        uint32_t state = seed;
        for (uint32_t k = 0; k < s.d; ++k) {
            for (uint32_t j = 0; j < s.h; ++j) {
                for (uint32_t i = 0; i < s.w; ++i) {
                    float v[4];
                    for (float& c : v) {
                        state = state * 1664525u + 1013904223u;
                        // The top 24 bits divided by 2^24 give a value in [0, 1), which the code
                        // maps to [-2, 3). For example, state >> 8 = 2^23 gives 0.5 * 5 - 2 = 0.5.
                        // Values outside [0, 1] and [-1, 1] exercise every clamp.
                        c = float(state >> 8) / float(1u << 24) * 5.0f - 2.0f;
                    }
                    source.SetFloat(i, j, FloatColor{v[0], v[1], v[2], v[3]}, k);
                }
            }
        }
    }
    return source;
}

// memcmp is stricter than float ==: it tells +0 from -0 and compares NaNs by their bits. The
// ASSERT leaves the helper at the first mismatching pixel.
void ExpectSame(const std::vector<FloatColor>& have, const std::vector<FloatColor>& want, const std::string& what)
{
    ASSERT_EQ(have.size(), want.size()) << what;
    for (size_t i = 0; i < have.size(); ++i) {
        ASSERT_EQ(0, std::memcmp(&have[i], &want[i], sizeof(FloatColor)))
            << what << " at " << i << ": have " << have[i] << ", want " << want[i];
    }
}

struct ReferenceCase {
    uint32_t format;
    Size3 s;
    Size3 d;
};

// Every case in the three tests runs once for each of these four source formats. The destination
// is always the float format.
const uint32_t kFormats[] = {D3DFMT_A8R8G8B8, D3DFMT_A32B32G32R32F, D3DFMT_Q8W8V8U8, D3DFMT_V8U8};

// The cases mix downscales, upscales, near-identity sizes, one-pixel sources, and 3D boxes whose
// depth grows, shrinks or collapses to 1.
const ReferenceCase kTriangleCases[] = {
    {0, {8, 8, 1}, {1, 1, 1}}, {0, {7, 5, 1}, {3, 2, 1}},  {0, {100, 100, 1}, {60, 60, 1}}, {0, {5, 3, 1}, {13, 11, 1}},
    {0, {1, 1, 1}, {5, 4, 1}}, {0, {64, 2, 1}, {3, 9, 1}}, {0, {33, 17, 1}, {32, 16, 1}},   {0, {4, 4, 4}, {2, 3, 5}},
    {0, {6, 5, 3}, {3, 5, 1}}, {0, {1, 1, 2}, {2, 2, 1}},  {0, {128, 4, 1}, {64, 2, 1}},
};

TEST(TriangleReference, VectorLoopsMatchThePlainScatter)
{
    // Four edge settings: no mirroring, mirroring on all axes, on U only, and on V and W only.
    // Mixed settings check that each axis takes its own mode.
    const uint32_t edges[] = {0, FilterMirrorU | FilterMirrorV | FilterMirrorW, FilterMirrorU,
                              FilterMirrorV | FilterMirrorW};
    for (uint32_t format : kFormats) {
        for (const ReferenceCase& c : kTriangleCases) {
            for (uint32_t edge : edges) {
                // The seed comes from the case sizes, so each size pair sees different content.
                FilterSurface source = MakeSource(format, c.s, c.s.w * 31 + c.d.h);
                FilterSurface destination(D3DFMT_A32B32G32R32F, c.d.w, c.d.h, c.d.d);
                FilterStrategy used;
                ASSERT_EQ(Filter(destination, source, FilterTriangle | edge, &used), S_OK);
                // The 3D test must match the one ReferenceTriangle uses, or the expected strategy
                // and the reference's z handling would disagree.
                const bool threeD = c.s.d != 1 || c.d.d != 1;
                EXPECT_EQ(used, threeD ? FilterStrategy::Triangle3D : FilterStrategy::Triangle2D);
                // The domain comes from the source format's codec, so the reference clamps to the
                // same range the library applies for that source.
                const ValueDomain domain = CreateRowCodec(source.region)->Domain();
                const std::vector<FloatColor> want = ReferenceTriangle(
                    source.Load(), c.s, c.d, AxisModeOf((edge & FilterMirrorU) != 0),
                    AxisModeOf((edge & FilterMirrorV) != 0), AxisModeOf((edge & FilterMirrorW) != 0), domain, threeD);
                ExpectSame(destination.Load(), want,
                           "format " + std::to_string(format) + " " + std::to_string(c.s.w) + "x" +
                               std::to_string(c.s.h) + "x" + std::to_string(c.s.d) + " edges " + std::to_string(edge));
            }
        }
    }
}

TEST(LinearReference, VectorLoopsMatchThePlainTaps)
{
    const ReferenceCase cases[] = {
        {0, {2, 2, 1}, {4, 4, 1}},   {0, {7, 5, 1}, {3, 9, 1}}, {0, {1, 3, 1}, {4, 2, 1}},
        {0, {16, 16, 1}, {5, 5, 1}}, {0, {3, 3, 3}, {5, 2, 4}}, {0, {4, 4, 2}, {4, 4, 1}},
    };
    for (uint32_t format : kFormats) {
        for (const ReferenceCase& c : cases) {
            // Linear is checked only with every axis mirrored or none mirrored, so one mode serves
            // all three reference axes.
            for (uint32_t edge : {0u, uint32_t(FilterMirrorU | FilterMirrorV | FilterMirrorW)}) {
                FilterSurface source = MakeSource(format, c.s, c.s.w + 7 * c.d.w);
                FilterSurface destination(D3DFMT_A32B32G32R32F, c.d.w, c.d.h, c.d.d);
                ASSERT_EQ(Filter(destination, source, FilterLinear | edge), S_OK);
                const AxisMode mode = AxisModeOf(edge != 0);
                const bool threeD = c.s.d != 1 || c.d.d != 1;
                ExpectSame(destination.Load(), ReferenceLinear(source.Load(), c.s, c.d, mode, mode, mode, threeD),
                           "linear " + std::to_string(c.s.w) + "x" + std::to_string(c.s.h));
            }
        }
    }
}

TEST(BoxReference, FloatAveragesMatchThePlainSums)
{
    // The box cases cover even and odd halvings, axes of width or height 1, and depths of 2 and 5.
    const ReferenceCase cases[] = {
        {0, {8, 8, 1}, {4, 4, 1}}, {0, {7, 5, 1}, {3, 2, 1}}, {0, {1, 6, 1}, {1, 3, 1}},
        {0, {6, 1, 1}, {3, 1, 1}}, {0, {4, 4, 2}, {2, 2, 1}}, {0, {5, 1, 5}, {2, 1, 2}},
    };
    for (uint32_t format : kFormats) {
        for (const ReferenceCase& c : cases) {
            FilterSurface source = MakeSource(format, c.s, c.s.w * 3 + c.s.h);
            FilterSurface destination(D3DFMT_A32B32G32R32F, c.d.w, c.d.h, c.d.d);
            ASSERT_EQ(Filter(destination, source, FilterBox), S_OK);
            ExpectSame(destination.Load(), ReferenceBox(source.Load(), c.s, c.d),
                       "box " + std::to_string(c.s.w) + "x" + std::to_string(c.s.h) + "x" + std::to_string(c.s.d));
        }
    }
}

}  // namespace
