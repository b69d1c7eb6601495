// Packed 4:2:2 codecs: byte order per format, Y'UV conversion both ways,
// chroma interpolation at every edge rule of the span, half-covered pairs at
// odd box edges, and the row cache written back on the next row or at the end.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "test_surface.h"

namespace {

// A row-major surface of 4:2:2 words, rows holding whole pairs.
struct PairSurface {
    PairSurface(uint32_t format, uint32_t width, uint32_t height = 1)
    {
        const uint32_t rowPitch = (width + 1) / 2 * 4;
        bytes.assign(size_t(rowPitch) * height, 0);
        region = SurfaceRegion{bytes.data(),
                               format,
                               rowPitch,
                               0,
                               RegionBox{0, 0, width, height, 0, 1},
                               RegionBox{0, 0, width, height, 0, 1},
                               0,
                               0,
                               0,
                               0,
                               nullptr};
    }
    // Writes pairs of (primary0, shared0, primary1, shared1) codes in YUY2 byte order.
    void SetYuy2Row(uint32_t y, const std::vector<uint8_t>& codes)
    {
        std::memcpy(bytes.data() + size_t(y) * region.RowPitch, codes.data(), codes.size());
    }
    std::unique_ptr<RowCodec> Codec() const { return CreateRowCodec(region); }

    std::vector<uint8_t> bytes;
    SurfaceRegion region;
};

float Luma(int32_t y)
{
    return float(y - 16) * 0.00456621f;
}

// R of a Y'UV pixel, as the decoder computes it, clamped.
float RedOf(int32_t y, int32_t v)
{
    const float r = Luma(y) + float(v - 128) * 0.00625893f;
    return r < 0 ? 0 : (r > 1 ? 1 : r);
}

TEST(PackedPairCodec, VideoRangeExtremesDecodeToBlackAndWhite)
{
    PairSurface surface(D3DFMT_YUY2, 2);
    surface.SetYuy2Row(0, {235, 128, 16, 128});
    auto codec = surface.Codec();
    ASSERT_NE(codec, nullptr);
    EXPECT_EQ(codec->BytesPerPixel(), 0u);
    FloatColor row[2];
    ASSERT_EQ(codec->LoadRow(0, 0, row), S_OK);
    EXPECT_NEAR(row[0].R, 1.0f, 1e-6f);
    EXPECT_NEAR(row[0].G, 1.0f, 1e-6f);
    EXPECT_NEAR(row[0].B, 1.0f, 1e-6f);
    EXPECT_EQ(row[0].A, 1.0f);
    EXPECT_EQ(row[1], Color(0, 0, 0, 1));
}

TEST(PackedPairCodec, TwoPixelSpanUsesThePairsOwnChroma)
{
    PairSurface surface(D3DFMT_YUY2, 2);
    surface.SetYuy2Row(0, {120, 90, 130, 170});
    auto codec = surface.Codec();
    FloatColor row[2];
    ASSERT_EQ(codec->LoadRow(0, 0, row), S_OK);
    EXPECT_EQ(row[0].R, RedOf(120, 170));
    EXPECT_EQ(row[1].R, RedOf(130, 170));
}

struct ChromaCase {
    const char* name;
    int32_t y;                  // luma of every pixel, chosen so that R does not clamp
    std::vector<int32_t> v;     // V code of each pair
    std::vector<int32_t> want;  // V the odd pixels decode with, left to right
};

// The interpolated V of odd pixels, from the filter and its edge rules:
// n = 4: average, then extrapolation; n >= 6: left-narrowed tap, full taps,
// right-narrowed tap at n - 3, extrapolation at n - 1; negative sums round down.
const ChromaCase kChromaCases[] = {
    {"FourPixels", 126, {100, 140}, {120, 143}},
    {"SixPixels", 126, {100, 140, 200}, {116, 173, 204}},
    {"EightPixels", 126, {100, 140, 200, 60}, {116, 181, 134, 51}},
    {"NegativeSumRoundsDown", 235, {0, 0, 255, 0}, {-16, 143, 143, -16}},
};

TEST(PackedPairCodec, OddPixelsInterpolateChromaWithTheEdgeRules)
{
    for (const ChromaCase& c : kChromaCases) {
        SCOPED_TRACE(c.name);
        const int32_t y = c.y;
        const uint32_t n = uint32_t(c.v.size()) * 2;
        PairSurface surface(D3DFMT_YUY2, n);
        std::vector<uint8_t> codes;
        for (int32_t v : c.v) codes.insert(codes.end(), {uint8_t(y), 128, uint8_t(y), uint8_t(v)});
        surface.SetYuy2Row(0, codes);
        auto codec = surface.Codec();
        std::vector<FloatColor> row(n);
        ASSERT_EQ(codec->LoadRow(0, 0, row.data()), S_OK);
        for (uint32_t k = 0; k < c.v.size(); ++k) {
            EXPECT_EQ(row[2 * k].R, RedOf(y, c.v[k])) << "even pixel " << 2 * k;
            EXPECT_NEAR(row[2 * k + 1].R, RedOf(y, c.want[k]), 1e-6f) << "odd pixel " << 2 * k + 1;
        }
    }
}

struct LayoutCase {
    uint32_t format;
    uint8_t bytes[4];  // pixels 0 and 1 of (R, G0, B) = (10, 20, 30), G1 = 40
};

TEST(PackedPairCodec, RgbgFormatsPlaceEachByteAndShareRedAndBlue)
{
    const LayoutCase cases[] = {
        {D3DFMT_R8G8_B8G8, {20, 10, 40, 30}},
        {D3DFMT_G8R8_G8B8, {10, 20, 30, 40}},
    };
    const float k = 0.003921569f;
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(FormatName(c.format));
        PairSurface surface(c.format, 2);
        auto codec = surface.Codec();
        const FloatColor row[2] = {Color(10 * k, 20 * k, 30 * k, 1), Color(99 * k, 40 * k, 99 * k, 1)};
        ASSERT_EQ(codec->StoreRow(0, 0, row), S_OK);
        codec.reset();  // written back when the codec goes away
        EXPECT_EQ(0, std::memcmp(surface.bytes.data(), c.bytes, 4));
        auto loader = surface.Codec();
        FloatColor loaded[2];
        ASSERT_EQ(loader->LoadRow(0, 0, loaded), S_OK);
        EXPECT_EQ(loaded[0], Color(10 * k, 20 * k, 30 * k, 1));
        EXPECT_EQ(loaded[1], Color(10 * k, 40 * k, 30 * k, 1)) << "red and blue come from the pair";
    }
}

TEST(PackedPairCodec, YuvFormatsPlaceLumaAndChromaBytes)
{
    // White and black: Y 235 and 16, chroma neutral; U and V from the even pixel.
    const LayoutCase cases[] = {
        {D3DFMT_YUY2, {235, 128, 16, 128}},
        {D3DFMT_UYVY, {128, 235, 128, 16}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(FormatName(c.format));
        PairSurface surface(c.format, 2);
        auto codec = surface.Codec();
        const FloatColor row[2] = {Color(1, 1, 1, 1), Color(0, 0, 0, 1)};
        ASSERT_EQ(codec->StoreRow(0, 0, row), S_OK);
        codec.reset();
        EXPECT_EQ(0, std::memcmp(surface.bytes.data(), c.bytes, 4));
    }
    // Saturated colours give the video-range chroma extremes.
    PairSurface surface(D3DFMT_YUY2, 2);
    auto codec = surface.Codec();
    const FloatColor row[2] = {Color(0, 0, 1, 1), Color(1, 0, 0, 1)};
    codec->StoreRow(0, 0, row);
    codec.reset();
    EXPECT_EQ(surface.bytes[1], 240) << "U of blue";
    EXPECT_EQ(surface.bytes[3], 111) << "V of blue: 0.5 - 18.214 truncates to -17";
}

TEST(PackedPairCodec, StoreIntoAnOddBoxKeepsTheOtherPixelOfEachHalfPair)
{
    // Box 1..5 of a 6-wide row: pixels 0 and 5 are outside, their pairs half covered.
    for (uint32_t format : {D3DFMT_R8G8_B8G8, D3DFMT_YUY2}) {
        SCOPED_TRACE(FormatName(format));
        PairSurface surface(format, 6);
        // Grey (126, 128, 126, 128) in YUY2 order; as RGBG: G 126, R and B 128.
        for (uint32_t i = 0; i < 6; ++i) {
            surface.bytes[2 * i] = 126;
            surface.bytes[2 * i + 1] = 128;
        }
        surface.region.Box = RegionBox{1, 0, 5, 1, 0, 1};
        auto codec = surface.Codec();
        ASSERT_NE(codec, nullptr);
        EXPECT_EQ(codec->Width(), 4u);
        const FloatColor row[4] = {Color(1, 1, 1, 1), Color(1, 1, 1, 1), Color(1, 1, 1, 1), Color(1, 1, 1, 1)};
        ASSERT_EQ(codec->StoreRow(0, 0, row), S_OK);
        codec.reset();
        EXPECT_EQ(surface.bytes[0], 126) << "pixel 0 kept";
        EXPECT_EQ(surface.bytes[10], 126) << "pixel 5 kept";
        EXPECT_EQ(surface.bytes[1], 128) << "the pair's shared byte comes from pixel 0";
        EXPECT_NE(surface.bytes[2], 126) << "pixel 1 stored";
    }
}

TEST(PackedPairCodec, OddWidthLoadsAndStoresTheWholeLastPair)
{
    PairSurface surface(D3DFMT_G8R8_G8B8, 3, 2);
    std::fill(surface.bytes.begin(), surface.bytes.end(), uint8_t(77));
    auto codec = surface.Codec();
    ASSERT_NE(codec, nullptr);
    const float k = 0.003921569f;
    const FloatColor row[3] = {Color(0, 10 * k, 0, 1), Color(0, 20 * k, 0, 1), Color(50 * k, 30 * k, 60 * k, 1)};
    for (uint32_t y = 0; y < 2; ++y) ASSERT_EQ(codec->StoreRow(y, 0, row), S_OK);
    FloatColor loaded[3];
    ASSERT_EQ(codec->LoadRow(0, 0, loaded), S_OK);  // flushes row 1, reloads row 0
    EXPECT_EQ(loaded[2], Color(50 * k, 30 * k, 60 * k, 1));
    for (uint32_t y = 0; y < 2; ++y) {
        const uint8_t* p = surface.bytes.data() + y * surface.region.RowPitch;
        EXPECT_EQ(p[4], 50) << "R of the last pair, row " << y;
        EXPECT_EQ(p[5], 30) << "G of pixel 2";
        EXPECT_EQ(p[6], 60) << "B of the last pair";
        EXPECT_EQ(p[7], 77) << "G of the pixel past the edge keeps its value";
    }
    // Rows that cannot hold the last whole pair get no codec.
    surface.region.RowPitch = 6;
    EXPECT_EQ(surface.Codec(), nullptr);
}

TEST(PackedPairCodec, RowsAreWrittenBackWhenTheNextRowBecomesCurrent)
{
    PairSurface surface(D3DFMT_YUY2, 2, 2);
    auto codec = surface.Codec();
    const FloatColor white[2] = {Color(1, 1, 1, 1), Color(1, 1, 1, 1)};
    ASSERT_EQ(codec->StoreRow(0, 0, white), S_OK);
    EXPECT_EQ(surface.bytes[0], 0) << "held in the cache";
    ASSERT_EQ(codec->StoreRow(1, 0, white), S_OK);
    EXPECT_EQ(surface.bytes[0], 235) << "row 0 written back";
    EXPECT_EQ(surface.bytes[4], 0) << "row 1 still cached";
    FloatColor spare[2];
    EXPECT_EQ(codec->StoreRow(2, 0, white), E_INVALIDARG);
    EXPECT_EQ(codec->LoadRow(0, 1, spare), E_INVALIDARG);
}

TEST(PackedPairCodec, ColorKeyComparesTheDecodedValues)
{
    PairSurface surface(D3DFMT_R8G8_B8G8, 4);
    const uint8_t bytes[8] = {0xFF, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0xFF};  // green, magenta-ish pairs
    std::memcpy(surface.bytes.data(), bytes, 8);
    surface.region.ColorKey = 0xFF00FFFFu;  // R 0, G 255, B 255
    auto codec = surface.Codec();
    EXPECT_EQ(codec->PreparedColorKey(), Color(0, 1, 1, 1)) << "not quantised";
    FloatColor row[4];
    ASSERT_EQ(codec->LoadRow(0, 0, row), S_OK);
    EXPECT_EQ(row[0], Color(0, 0, 0, 0));
    EXPECT_EQ(row[1], Color(0, 0, 1, 1));
}

TEST(PackedPairCodec, EveryFormatRoundTripsASmoothRow)
{
    // Chroma (red and blue of the RGBG formats) is stored once per pair, from
    // its even pixel: the odd pixel comes back within one pixel's change of
    // the ramp (0.056) plus rounding; green and luma are per pixel.
    for (uint32_t format : {D3DFMT_YUY2, D3DFMT_UYVY, D3DFMT_R8G8_B8G8, D3DFMT_G8R8_G8B8}) {
        SCOPED_TRACE(FormatName(format));
        PairSurface surface(format, 10, 2);
        std::vector<FloatColor> row(10);
        for (uint32_t x = 0; x < 10; ++x) {
            const float t = float(x) / 9.0f;
            row[x] = Color(0.2f + 0.5f * t, 0.7f - 0.4f * t, 0.3f + 0.2f * t, 1.0f);
        }
        {
            auto codec = surface.Codec();
            ASSERT_NE(codec, nullptr);
            for (uint32_t y = 0; y < 2; ++y) ASSERT_EQ(codec->StoreRow(y, 0, row.data()), S_OK);
        }
        auto codec = surface.Codec();
        for (uint32_t y = 0; y < 2; ++y) {
            std::vector<FloatColor> loaded(10);
            ASSERT_EQ(codec->LoadRow(y, 0, loaded.data()), S_OK);
            for (uint32_t x = 0; x < 10; ++x) {
                EXPECT_NEAR(loaded[x].R, row[x].R, 0.07f) << x;
                EXPECT_NEAR(loaded[x].G, row[x].G, 0.07f) << x;
                EXPECT_NEAR(loaded[x].B, row[x].B, 0.07f) << x;
                EXPECT_EQ(loaded[x].A, 1.0f);
            }
        }
    }
}

}  // namespace
