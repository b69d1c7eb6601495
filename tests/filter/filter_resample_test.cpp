// The resampling strategies on small fixtures: box halving and its packed
// fast path, the fall-through to the triangle filter, equal weights of a
// full reduction, linear and triangle edges (wrap and mirror).
#include <gtest/gtest.h>

#include <cmath>

#include "filter_reference.h"
#include "filter_surface.h"

namespace {

TEST(BoxFilter, OddSourceLosesItsLastColumnAndRow)
{
    FilterSurface source(D3DFMT_A32B32G32R32F, 7, 5);
    for (uint32_t y = 0; y < 5; ++y) {
        for (uint32_t x = 0; x < 7; ++x) {
            const bool ignored = x == 6 || y == 4;
            const float v = ignored ? 1000.0f : float(x + 10 * y);
            source.SetFloat(x, y, FloatColor{v, 1.0f, -v, 0.5f});
        }
    }
    FilterSurface destination(D3DFMT_A32B32G32R32F, 3, 2);
    ASSERT_EQ(Filter(destination, source, FilterBox), S_OK);
    for (uint32_t j = 0; j < 2; ++j) {
        for (uint32_t i = 0; i < 3; ++i) {
            const float a = float(2 * i + 20 * j);
            const float want = (((a + (a + 1)) + (a + 10)) + (a + 11)) * 0.25f;
            EXPECT_EQ(destination.Float(i, j), (FloatColor{want, 1.0f, -want, 0.5f})) << i << ", " << j;
        }
    }
}

TEST(BoxFilter, OtherRatiosAreTriangleFiltered)
{
    FilterSurface source(D3DFMT_A8R8G8B8, 100, 100);
    source.Fill(21);
    FilterSurface boxed(D3DFMT_A8R8G8B8, 60, 60);
    FilterSurface triangled(D3DFMT_A8R8G8B8, 60, 60);
    ASSERT_EQ(Filter(boxed, source, FilterBox), S_OK);
    ASSERT_EQ(Filter(triangled, source, FilterTriangle), S_OK);
    EXPECT_EQ(boxed.bytes, triangled.bytes);
}

TEST(BoxFilter, ThreeDimensionsAverageEightPixels)
{
    FilterSurface source(D3DFMT_L8, 2, 2, 2);
    source.bytes = {0, 40, 80, 120, 160, 200, 240, 255};
    FilterSurface destination(D3DFMT_L8, 1, 1, 1);
    FilterStrategy used;
    ASSERT_EQ(Filter(destination, source, FilterBox, &used), S_OK);
    EXPECT_EQ(used, FilterStrategy::Box3D);
    EXPECT_EQ(destination.bytes[0], 137) << "1095 / 8 = 136.875 rounds to 137";
}

// Every format of the packed fast path: the packed integer average against
// the FloatColor path (loads, ((a + b) + c) + d times 0.25, nearest store),
// with sizes even and odd. The packed path rounds exact halves up; the float
// path agrees everywhere except at some exact halves of 5-bit channels (1/31
// is a shade low in single precision) and of luminance (its three weights add
// up to a shade below 1), where it lands one code lower.
class BoxFastPath : public testing::TestWithParam<uint32_t> {};

TEST_P(BoxFastPath, MatchesTheFloatPath)
{
    const uint32_t format = GetParam();
    const PixelFormatInfo& info = FindPixelFormatInfo(format);
    const uint32_t bits[4] = {info.RedBits, info.GreenBits, info.BlueBits, info.AlphaBits};
    const uint32_t sizes[][2] = {{16, 16}, {9, 7}, {2, 2}, {34, 6}};
    for (const auto& size : sizes) {
        const Size3 s{size[0], size[1], 1};
        const Size3 d{size[0] / 2, size[1] / 2, 1};
        FilterSurface source(format, s.w, s.h);
        source.Fill(size[0] * 100 + size[1]);
        FilterSurface fast(format, d.w, d.h);
        ASSERT_EQ(Filter(fast, source, FilterBox), S_OK);

        // The float path, through the codecs directly.
        FilterSurface general(format, d.w, d.h);
        std::unique_ptr<RowCodec> store = CreateRowCodec(general.region);
        const std::vector<FloatColor> loaded = source.Load();
        const std::vector<FloatColor> averaged = ReferenceBox(loaded, s, d);
        for (uint32_t y = 0; y < d.h; ++y) store->StoreRow(y, 0, averaged.data() + size_t(y) * d.w);

        // Compared as codes of the loaded channels, so that X bits (left to
        // the 32-bit routine) do not count.
        const std::vector<FloatColor> have = fast.Load();
        const std::vector<FloatColor> want = general.Load();
        auto channel = [](const FloatColor& c, int k) { return (&c.R)[k]; };
        for (uint32_t j = 0; j < d.h; ++j) {
            for (uint32_t i = 0; i < d.w; ++i) {
                const size_t at = size_t(j) * d.w + i;
                for (int k = 0; k < 4; ++k) {
                    if (bits[k] == 0) {
                        ASSERT_EQ(channel(have[at], k), channel(want[at], k));
                        continue;
                    }
                    const float m = float((1u << bits[k]) - 1u);
                    auto code = [&](float v) { return int(std::floor(v * m + 0.5f)); };
                    const int sum = code(channel(loaded[2 * j * s.w + 2 * i], k)) +
                                    code(channel(loaded[2 * j * s.w + 2 * i + 1], k)) +
                                    code(channel(loaded[(2 * j + 1) * s.w + 2 * i], k)) +
                                    code(channel(loaded[(2 * j + 1) * s.w + 2 * i + 1], k));
                    const int packed = code(channel(have[at], k));
                    const int floatPath = code(channel(want[at], k));
                    ASSERT_EQ(packed, (sum + 2) >> 2)
                        << size[0] << "x" << size[1] << " pixel " << at << " channel " << k;
                    const bool tie = sum % 4 == 2;
                    ASSERT_TRUE(floatPath == packed || (tie && floatPath == packed - 1))
                        << size[0] << "x" << size[1] << " pixel " << at << " channel " << k << ": packed " << packed
                        << ", float path " << floatPath << ", sum " << sum;
                }
            }
        }
    }
}

const uint32_t kFastPathFormats[] = {
    D3DFMT_A8R8G8B8, D3DFMT_A8B8G8R8, D3DFMT_X8R8G8B8, D3DFMT_X8B8G8R8, D3DFMT_R5G6B5,
    D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4, D3DFMT_R3G3B2,   D3DFMT_A8,
    D3DFMT_L8,       D3DFMT_A8R3G3B2, D3DFMT_X4R4G4B4, D3DFMT_A8L8,     D3DFMT_A4L4,
};

INSTANTIATE_TEST_SUITE_P(Filter, BoxFastPath, testing::ValuesIn(kFastPathFormats),
                         [](const testing::TestParamInfo<uint32_t>& info) {
                             return "Format" + std::to_string(info.param);
                         });

TEST(BoxFastPathFormats, ExactHalvesRoundUpOnPackedCodes)
{
    // Blue codes 0, 0, 1, 17 of R5G6B5 sum to 18: an average of exactly 4.5.
    // The packed average gives 5; the float path (into a float destination,
    // so no fast path) lands a shade below 4.5 and would store 4.
    FilterSurface source(D3DFMT_R5G6B5, 2, 2);
    source.SetWord(0, 0, 0);
    source.SetWord(1, 0, 0);
    source.SetWord(0, 1, 1);
    source.SetWord(1, 1, 17);
    FilterSurface fast(D3DFMT_R5G6B5, 1, 1);
    ASSERT_EQ(Filter(fast, source, FilterBox), S_OK);
    EXPECT_EQ(fast.Word(0, 0), 5u);
    FilterSurface floats(D3DFMT_A32B32G32R32F, 1, 1);
    ASSERT_EQ(Filter(floats, source, FilterBox), S_OK);
    EXPECT_LT(floats.Float(0, 0).B * 31.0f + 0.5f, 5.0f);
}

TEST(BoxFastPathFormats, DitherTakesTheFloatPath)
{
    // A flat 5-bit blue of code 10 next to 11 averages to 10.5: the packed
    // path rounds every pixel to 11; with ordered dither the float path's
    // thresholds give a mixture.
    FilterSurface source(D3DFMT_R5G6B5, 8, 8);
    for (uint32_t y = 0; y < 8; ++y) {
        for (uint32_t x = 0; x < 8; ++x) source.SetWord(x, y, x % 2 == 0 ? 10 : 11);
    }
    FilterSurface plain(D3DFMT_R5G6B5, 4, 4);
    FilterSurface dithered(D3DFMT_R5G6B5, 4, 4);
    ASSERT_EQ(Filter(plain, source, FilterBox), S_OK);
    ASSERT_EQ(Filter(dithered, source, FilterBox | FilterDither), S_OK);
    bool mixed = false;
    for (uint32_t y = 0; y < 4; ++y) {
        for (uint32_t x = 0; x < 4; ++x) {
            EXPECT_EQ(plain.Word(x, y), 11u);
            mixed = mixed || dithered.Word(x, y) == 10u;
        }
    }
    EXPECT_TRUE(mixed);
}

TEST(TriangleFilter, FullReductionWeighsAllPixelsEqually)
{
    for (uint32_t mirror : {0u, uint32_t(FilterMirrorU | FilterMirrorV)}) {
        FilterSurface source(D3DFMT_L8, 8, 8);
        uint32_t total = 0;
        for (uint32_t i = 0; i < 64; ++i) {
            source.bytes[i] = uint8_t(i * 3 + (i % 5) * 11);
            total += source.bytes[i];
        }
        FilterSurface destination(D3DFMT_A32B32G32R32F, 1, 1);
        ASSERT_EQ(Filter(destination, source, FilterTriangle | mirror), S_OK);
        EXPECT_NEAR(destination.Float(0, 0).R, float(total) / 64.0f / 255.0f, 1e-6f);
        FilterSurface l8(D3DFMT_L8, 1, 1);
        ASSERT_EQ(Filter(l8, source, FilterTriangle | mirror), S_OK);
        EXPECT_EQ(l8.bytes[0], uint8_t(std::floor(float(total) / 64.0f + 0.5f)));
    }
}

TEST(TriangleFilter, WrapTilesAndMirrorHoldsTheEdges)
{
    // One bright pixel at the left edge of a 4-pixel row, doubled to 8.
    FilterSurface source(D3DFMT_A32B32G32R32F, 4, 1);
    source.SetFloat(0, 0, FloatColor{1, 1, 1, 1});
    FilterSurface wrapped(D3DFMT_A32B32G32R32F, 8, 1);
    FilterSurface mirrored(D3DFMT_A32B32G32R32F, 8, 1);
    ASSERT_EQ(Filter(wrapped, source, FilterTriangle), S_OK);
    ASSERT_EQ(Filter(mirrored, source, FilterTriangle | FilterMirrorU), S_OK);
    EXPECT_GT(wrapped.Float(7).R, 0.0f) << "the right edge sees the left pixel across the seam";
    EXPECT_EQ(mirrored.Float(7).R, 0.0f);
    EXPECT_EQ(mirrored.Float(0).R, 1.0f);
    EXPECT_LT(wrapped.Float(0).R, 1.0f);
}

TEST(LinearFilter, TwoToFourMixesAcrossTheSeamUnlessMirrored)
{
    FilterSurface source(D3DFMT_A32B32G32R32F, 2, 1);
    source.SetFloat(0, 0, FloatColor{0, 0, 0, 1});
    source.SetFloat(1, 0, FloatColor{1, 1, 1, 1});
    FilterSurface wrapped(D3DFMT_A32B32G32R32F, 4, 1);
    FilterSurface mirrored(D3DFMT_A32B32G32R32F, 4, 1);
    ASSERT_EQ(Filter(wrapped, source, FilterLinear), S_OK);
    ASSERT_EQ(Filter(mirrored, source, FilterLinear | FilterMirrorU), S_OK);
    EXPECT_EQ(wrapped.Float(0).R, 0.25f) << "a quarter of pixel 1, wrapped in from the right";
    EXPECT_EQ(mirrored.Float(0).R, 0.0f) << "pixel 0 alone";
    EXPECT_EQ(wrapped.Float(1).R, 0.25f);
    EXPECT_EQ(wrapped.Float(2).R, 0.75f);
    EXPECT_EQ(wrapped.Float(3).R, 0.75f);
    EXPECT_EQ(mirrored.Float(3).R, 1.0f);
}

TEST(TriangleFilter, ClampsToTheSourceDomainBeforeStoring)
{
    // A float source overshooting [0, 1] keeps its values; an 8-bit source
    // cannot overshoot but a signed one keeps its negative range.
    FilterSurface source(D3DFMT_A32B32G32R32F, 2, 2);
    for (uint32_t i = 0; i < 4; ++i) source.SetFloat(i % 2, i / 2, FloatColor{3.0f, -2.0f, 0.5f, 1.0f});
    FilterSurface destination(D3DFMT_A32B32G32R32F, 1, 1);
    ASSERT_EQ(Filter(destination, source, FilterTriangle), S_OK);
    EXPECT_EQ(destination.Float(0, 0), (FloatColor{3.0f, -2.0f, 0.5f, 1.0f}));

    FilterSurface signedSource(D3DFMT_Q8W8V8U8, 2, 2);
    for (uint32_t i = 0; i < 4; ++i) signedSource.SetWord(i % 2, i / 2, 0x81818181u);  // -127 everywhere
    ASSERT_EQ(Filter(destination, signedSource, FilterTriangle), S_OK);
    EXPECT_EQ(destination.Float(0, 0), (FloatColor{-1.0f, -1.0f, -1.0f, -1.0f}));
}

TEST(TriangleFilter, BothSidesGammaEncodedUseTheSquarePair)
{
    // Resizing with sRGB in and out averages in linear light (square pair):
    // the mean of black and white stores as sqrt(0.5), not 0.5.
    FilterSurface source(D3DFMT_A8R8G8B8, 2, 1);
    source.SetWord(0, 0, 0xFF000000u);
    source.SetWord(1, 0, 0xFFFFFFFFu);
    FilterSurface destination(D3DFMT_A8R8G8B8, 1, 1);
    ASSERT_EQ(Filter(destination, source, FilterBox | FilterSrgbIn | FilterSrgbOut), S_OK);
    EXPECT_NEAR(double(destination.Word(0, 0) & 0xFF), std::sqrt(0.5) * 255.0, 1.0);
    EXPECT_EQ(destination.Word(0, 0) >> 24, 0xFFu) << "alpha carries no gamma";
    FilterSurface plain(D3DFMT_A8R8G8B8, 1, 1);
    ASSERT_EQ(Filter(plain, source, FilterBox), S_OK);
    EXPECT_EQ(plain.Word(0, 0), 0xFF808080u);
}

}  // namespace
