// FilterRegion against hostile regions and values: empty boxes without
// memory, extents whose rows or slices overlap or cannot be addressed, float
// and half pixels holding NaN, infinities and values above 1 through the
// gamma tables, and signed formats at their most negative code. The first
// cases replay inputs the fuzz target found (tests/fuzz/filter_region/).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "filter_surface.h"
#include "pixel/gamma.h"

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

constexpr uint32_t kAllTypes[] = {FilterNone, FilterPoint, FilterLinear, FilterTriangle, FilterBox};

SurfaceRegion Region(void* bits, uint32_t format, uint32_t rowPitch, uint32_t slicePitch, RegionBox extent,
                     RegionBox box)
{
    return SurfaceRegion{bits, format, rowPitch, slicePitch, extent, box, 0, 0, 0, 0, nullptr};
}

// A box with rows but no columns, and no memory behind it, on either side.
TEST(FilterHostileRegions, EmptyBoxWithoutMemoryIsNeverAddressed)
{
    const uint32_t formats[] = {D3DFMT_A8R8G8B8, D3DFMT_R5G6B5, D3DFMT_A32B32G32R32F, D3DFMT_DXT1, D3DFMT_P8};
    for (uint32_t format : formats) {
        for (uint32_t type : kAllTypes) {
            SCOPED_TRACE(::testing::Message() << "format " << format << " filter " << type);
            FilterSurface full(D3DFMT_A8R8G8B8, 4, 4);
            full.Fill(3);
            SurfaceRegion empty =
                Region(nullptr, format, 64, 0, RegionBox{2, 1, 9, 30, 0, 1}, RegionBox{5, 2, 5, 29, 0, 1});
            const HRESULT intoEmpty = FilterRegion(empty, full.region, type | FilterDitherDiffusion);
            EXPECT_TRUE(intoEmpty == S_OK || intoEmpty == E_FAIL) << intoEmpty;
            const std::vector<uint8_t> before = full.bytes;
            const HRESULT fromEmpty = FilterRegion(full.region, empty, type);
            EXPECT_TRUE(fromEmpty == S_OK || fromEmpty == E_FAIL) << fromEmpty;
            if (fromEmpty == E_FAIL) {
                EXPECT_EQ(full.bytes, before);
            }
            // Both sides empty and alike: the raw copy moves nothing (or the
            // region is refused where its pitch cannot hold a row).
            SurfaceRegion alsoEmpty = empty;
            const HRESULT bothEmpty = FilterRegion(alsoEmpty, empty, type);
            EXPECT_TRUE(bothEmpty == S_OK || bothEmpty == E_FAIL) << bothEmpty;
        }
    }
}

// Regions that describe memory that cannot exist are refused before any
// byte is touched.
TEST(FilterHostileRegions, OverlappingOrUnaddressableExtentsAreRefused)
{
    struct Case {
        const char* name;
        uint32_t format;
        uint32_t rowPitch;
        uint32_t slicePitch;
        RegionBox extent;
    };
    const Case cases[] = {
        {"rows overlap", D3DFMT_A8R8G8B8, 12, 0, {0, 0, 4, 4, 0, 1}},
        {"pitch zero", D3DFMT_R5G6B5, 0, 0, {0, 0, 2, 2, 0, 1}},
        {"DXT block rows overlap", D3DFMT_DXT5, 16, 0, {0, 0, 8, 8, 0, 1}},
        {"slices overlap", D3DFMT_L8, 4, 8, {0, 0, 4, 4, 0, 2}},
        {"huge box, small pitch", D3DFMT_A8R8G8B8, 16, 0, {0, 0, 0xFFFFFFF0u, 0xFFFFFFF0u, 0, 1}},
        {"row bytes past 32 bits", D3DFMT_A32B32G32R32F, 0xFFFFFFFFu, 0, {0, 0, 0x10000000u, 1, 0, 1}},
        {"16-bit height times pitch", D3DFMT_A8R8G8B8, 0x40000, 0, {0, 0, 0x10000u, 0x10000u, 0, 2}},
        {"slices past addressing", D3DFMT_A8R8G8B8, 16, 0xFFFFFFFFu, {0, 0, 4, 1, 0, 0xFFFFFFFFu}},
        {"last slice and row past addressing",
         D3DFMT_A8R8G8B8,
         0xFFFFFFFFu,
         0xFFFFFFFFu,
         {0, 0, 1, 0xFFFFFFFFu, 0xFFFFFFFEu, 0xFFFFFFFFu}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FilterSurface small(D3DFMT_A8R8G8B8, 4, 4);
        small.Fill(9);
        const std::vector<uint8_t> before = small.bytes;
        std::vector<uint8_t> tiny(64, 0x5A);
        // Only the extent's first pixel is in the box: a codec that accepted
        // the region would address it through the pitches.
        const RegionBox& e = c.extent;
        SurfaceRegion hostile = Region(tiny.data(), c.format, c.rowPitch, c.slicePitch, e,
                                       RegionBox{e.Left, e.Top, e.Left + 1, e.Top + 1, e.Front, e.Front + 1});
        for (uint32_t type : kAllTypes) {
            EXPECT_EQ(FilterRegion(hostile, small.region, type), E_FAIL) << "as destination, filter " << type;
            EXPECT_EQ(FilterRegion(small.region, hostile, type), E_FAIL) << "as source, filter " << type;
        }
        EXPECT_EQ(small.bytes, before);
        EXPECT_EQ(tiny, std::vector<uint8_t>(64, 0x5A));
    }
}

// A single row or slice needs no pitch; tight pitches are fine.
TEST(FilterHostileRegions, SingleRowsNeedNoPitch)
{
    FilterSurface source(D3DFMT_A8R8G8B8, 4, 1);
    source.Fill(5);
    source.region.RowPitch = 0;
    FilterSurface destination(D3DFMT_A8R8G8B8, 4, 1);
    destination.region.RowPitch = 0;
    ASSERT_EQ(FilterRegion(destination.region, source.region, FilterPoint), S_OK);
    EXPECT_EQ(destination.bytes, source.bytes);
}

// Every non-finite or out-of-range float goes through the gamma tables into
// an 8-bit store without leaving the tables; the byte is what the clamped
// value gives.
TEST(FilterHostileValues, FloatAndHalfExtremesThroughGamma)
{
    const float values[] = {kNaN,
                            -kNaN,
                            kInf,
                            -kInf,
                            2.0f,
                            1e30f,
                            -1e30f,
                            -0.0f,
                            1.0000001f,
                            std::numeric_limits<float>::denorm_min(),
                            std::numeric_limits<float>::max()};
    const uint32_t count = sizeof(values) / sizeof(values[0]);
    for (uint32_t flags : {0u + FilterSrgbOut, 0u + FilterSrgbIn, 0u + (FilterSrgbIn | FilterSrgbOut), 0u}) {
        for (uint32_t type : {FilterPoint, FilterTriangle}) {
            SCOPED_TRACE(::testing::Message() << "flags " << flags << " filter " << type);
            FilterSurface source(D3DFMT_A32B32G32R32F, count, 1);
            for (uint32_t x = 0; x < count; ++x) {
                source.SetFloat(x, 0, FloatColor{values[x], values[x], values[x], values[x]});
            }
            FilterSurface destination(D3DFMT_A8R8G8B8, count, 1);
            ASSERT_EQ(FilterRegion(destination.region, source.region, type | flags), S_OK);
            for (uint32_t x = 0; x < count; ++x) {
                const uint32_t word = static_cast<uint32_t>(destination.Word(x));
                const uint32_t blue = word & 0xFF;
                // Channels of one pixel hold one value, so they agree.
                EXPECT_EQ((word >> 8) & 0xFF, blue) << x;
                if (values[x] >= 1.0f) {
                    EXPECT_EQ(blue, 255u) << x;
                } else if (values[x] <= 0.0f) {
                    EXPECT_EQ(blue, 0u) << x;
                }
            }
        }
    }
    // The same values as halves: infinities, NaNs and the largest half.
    const uint16_t halves[] = {0x7C00, 0xFC00, 0x7E00, 0xFE00, 0x7BFF, 0xFBFF, 0x3C01, 0x0001};
    const uint32_t halfCount = sizeof(halves) / sizeof(halves[0]);
    FilterSurface halfSource(D3DFMT_A16B16G16R16F, halfCount, 1);
    for (uint32_t x = 0; x < halfCount; ++x) {
        const uint64_t h = halves[x];
        halfSource.SetWord(x, 0, h | h << 16 | h << 32 | h << 48);
    }
    for (uint32_t destinationFormat : {D3DFMT_A8R8G8B8, D3DFMT_A2R10G10B10, D3DFMT_A16B16G16R16, D3DFMT_L8}) {
        FilterSurface destination(destinationFormat, halfCount, 1);
        EXPECT_EQ(FilterRegion(destination.region, halfSource.region, FilterPoint | FilterSrgbIn | FilterSrgbOut), S_OK)
            << destinationFormat;
    }
}

TEST(FilterHostileValues, GammaLookupsStayInsideTheirTables)
{
    const float values[] = {kNaN, kInf, -kInf, 2.0f, -2.0f, 1.0f, 0.0f, 1e-45f, 0.99999994f, 1e38f};
    for (float v : values) {
        for (float (*curve)(float) : {GammaEncodeValue, GammaDecodeValue, SquareEncodeValue}) {
            const float out = curve(v);
            EXPECT_FALSE(std::isnan(out)) << v;
            EXPECT_GE(out, 0.0f) << v;
            if (curve != SquareEncodeValue) {
                EXPECT_LE(out, 1.0f) << v;
            }
        }
    }
}

// The most negative code of each signed channel loads as -1 (or just below
// it when the code has no positive twin) and never as NaN; stored back it
// keeps within the format.
TEST(FilterHostileValues, SignedFormatsAtTheirMostNegativeCode)
{
    struct Case {
        uint32_t format;
        uint64_t word;  // every signed channel at its most negative code
    };
    const Case cases[] = {
        {D3DFMT_V8U8, 0x8080},
        {D3DFMT_Q8W8V8U8, 0x80808080},
        {D3DFMT_V16U16, 0x80008000},
        {D3DFMT_Q16W16V16U16, 0x8000800080008000ull},
        {D3DFMT_A2W10V10U10, 0x20080200},
        {D3DFMT_L6V5U5, 0x0210},
        {D3DFMT_X8L8V8U8, 0x00008080},
        {D3DFMT_CxV8U8, 0x8080},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "format " << c.format);
        FilterSurface source(c.format, 2, 2);
        for (uint32_t y = 0; y < 2; ++y) {
            for (uint32_t x = 0; x < 2; ++x) source.SetWord(x, y, c.word);
        }
        for (const FloatColor& p : source.Load()) {
            for (float v : {p.R, p.G, p.B, p.A}) {
                EXPECT_FALSE(std::isnan(v));
                EXPECT_GE(v, -1.0f);
                EXPECT_LE(v, 1.0f);
            }
        }
        for (uint32_t destinationFormat : {D3DFMT_A8R8G8B8, D3DFMT_Q16W16V16U16, D3DFMT_A32B32G32R32F}) {
            FilterSurface destination(destinationFormat, 1, 1);
            EXPECT_EQ(FilterRegion(destination.region, source.region, FilterBox | FilterDither), S_OK)
                << destinationFormat;
        }
    }
}

}  // namespace
