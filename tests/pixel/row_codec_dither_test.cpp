// Ordered dither offsets and serpentine error diffusion.
#include <gtest/gtest.h>

#include "test_surface.h"

namespace {

// The ordered pattern n for (row, column), offsets (n + 0.5) / 16.
constexpr int kPattern[4][4] = {{15, 7, 13, 5}, {3, 11, 1, 9}, {12, 4, 14, 6}, {0, 8, 2, 10}};

// Recovers the offset each pixel used: store 100 + (2k + 1) / 64 for k = 0 ... 31
// into an 8-bit channel; a pixel with offset (n + 0.5) / 16 rounds up for
// exactly 2n + 1 of the 32 values.
TEST(OrderedDither, OffsetsFollowRowSliceAndProcessingOrder)
{
    constexpr uint32_t kWidth = 6, kHeight = 4, kDepth = 4;
    TestSurface surface(D3DFMT_A8, kWidth, kHeight, kDepth);
    surface.region.Dither = 1;
    std::unique_ptr<RowCodec> codec = surface.Codec();
    ASSERT_TRUE(codec->Dithers());
    int roundedUp[kDepth][kHeight][kWidth] = {};
    for (int k = 0; k < 32; ++k) {
        const float value = (100.0f + float(2 * k + 1) / 64.0f) / 255.0f;
        std::vector<FloatColor> row(kWidth, Color(0, 0, 0, value));
        for (uint32_t z = 0; z < kDepth; ++z) {
            for (uint32_t y = 0; y < kHeight; ++y) {
                codec->StoreRow(y, z, row.data());
                for (uint32_t x = 0; x < kWidth; ++x) {
                    const uint8_t code = *surface.Pixel(x, y, z);
                    ASSERT_TRUE(code == 100 || code == 101) << int(code);
                    roundedUp[z][y][x] += code == 101;
                }
            }
        }
    }
    for (uint32_t z = 0; z < kDepth; ++z) {
        for (uint32_t y = 0; y < kHeight; ++y) {
            for (uint32_t x = 0; x < kWidth; ++x) {
                // Odd rows run right to left; i counts pixels in processing order.
                const uint32_t i = (y & 1) ? kWidth - 1 - x : x;
                const int want = kPattern[y & 3][(i + z) & 3];
                EXPECT_EQ((roundedUp[z][y][x] - 1) / 2, want) << "pixel " << x << ", row " << y << ", slice " << z;
            }
        }
    }
}

TEST(OrderedDither, WithoutTheFlagStoresAreNearest)
{
    TestSurface surface(D3DFMT_A8, 4, 4);
    std::unique_ptr<RowCodec> codec = surface.Codec();
    EXPECT_FALSE(codec->Dithers());
    const std::vector<FloatColor> row(4, Color(0, 0, 0, 100.4f / 255.0f));
    for (uint32_t y = 0; y < 4; ++y) {
        codec->StoreRow(y, 0, row.data());
        for (uint32_t x = 0; x < 4; ++x) EXPECT_EQ(*surface.Pixel(x, y), 100);
    }
}

TEST(ErrorDiffusion, OneByOneRegionKeepsSpillsInTheGuards)
{
    TestSurface surface(D3DFMT_A8R8G8B8, 1, 1);
    surface.region.DiffuseError = 1;
    std::unique_ptr<RowCodec> codec = surface.Codec();
    ASSERT_TRUE(codec->DiffusesError());
    const FloatColor value = Color(0.3f, 0.7f, 100.4f / 255.0f, 1.0f);
    ASSERT_EQ(codec->StoreRow(0, 0, &value), S_OK);
    EXPECT_EQ(surface.Word(0), 0xFF4DB364u);  // 76.5 -> 77, 178.5 -> 179, 100.4 -> 100
    // The next store of the same row sees 5/16 of each error: 100.4 + 0.125 rounds up.
    ASSERT_EQ(codec->StoreRow(0, 0, &value), S_OK);
    EXPECT_EQ(surface.Word(0) & 0xFF, 101u);
}

// Three pixels 100.4, 100.4, 100.0 (in 1/255 units): the 7/16 share of the
// 0.4 error pushes the next pixel in processing order to 101.
TEST(ErrorDiffusion, OddRowsRunRightToLeft)
{
    struct Case {
        uint32_t y;
        float values[3];
        uint8_t want[3];
    };
    const Case cases[] = {
        {0, {100.4f, 100.4f, 100.0f}, {100, 101, 100}},
        {1, {100.4f, 100.4f, 100.0f}, {101, 100, 100}},
        {1, {100.0f, 100.4f, 100.4f}, {100, 101, 100}},
    };
    for (const Case& c : cases) {
        TestSurface surface(D3DFMT_A8, 3, 2);
        surface.region.DiffuseError = 1;
        std::unique_ptr<RowCodec> codec = surface.Codec();
        std::vector<FloatColor> row(3);
        for (int x = 0; x < 3; ++x) row[x] = Color(0, 0, 0, c.values[x] / 255.0f);
        codec->StoreRow(c.y, 0, row.data());
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(int(*surface.Pixel(x, c.y)), int(c.want[x])) << "row " << c.y << " pixel " << x;
        }
    }
}

// A flat 50% grey diffused into 1-bit alpha averages out to half the pixels set.
TEST(ErrorDiffusion, PreservesTheAverageOverAnArea)
{
    constexpr uint32_t kSize = 32;
    TestSurface surface(D3DFMT_A1R5G5B5, kSize, kSize);
    surface.region.DiffuseError = 1;
    std::unique_ptr<RowCodec> codec = surface.Codec();
    const std::vector<FloatColor> row(kSize, Color(0, 0, 0, 0.3f));
    int set = 0;
    for (uint32_t y = 0; y < kSize; ++y) {
        codec->StoreRow(y, 0, row.data());
        for (uint32_t x = 0; x < kSize; ++x) set += (surface.Word(x, y) >> 15) & 1;
    }
    EXPECT_NEAR(double(set) / (kSize * kSize), 0.3, 0.02);
}

// Errors reach the next row: 3/16 behind, 5/16 below, 1/16 ahead in the
// processing order of the row that made them (values in 1/255 units).
TEST(ErrorDiffusion, NextRowReceivesTheSpreadShares)
{
    TestSurface surface(D3DFMT_A8, 3, 2);
    surface.region.DiffuseError = 1;
    std::unique_ptr<RowCodec> codec = surface.Codec();
    // Row 0, left to right: pixel 1 leaves 0.48 (0.09 to pixel 0, 0.15 to
    // pixel 1, 0.03 to pixel 2 below, 0.21 carried); pixel 2 at 100.21 leaves 0.21.
    const std::vector<FloatColor> row0 = {Color(0, 0, 0, 100.0f / 255), Color(0, 0, 0, 100.48f / 255),
                                          Color(0, 0, 0, 100.0f / 255)};
    codec->StoreRow(0, 0, row0.data());
    for (int x = 0; x < 3; ++x) EXPECT_EQ(*surface.Pixel(x, 0), 100) << x;
    // Row 1, right to left at 100.3: pixel 2 gets 0.096 (stays 100, carries
    // 0.17); pixel 1 gets 0.19 + 0.17 and rounds up; pixel 0 ends near 100.24.
    const std::vector<FloatColor> row1(3, Color(0, 0, 0, 100.3f / 255));
    codec->StoreRow(1, 0, row1.data());
    EXPECT_EQ(*surface.Pixel(2, 1), 100);
    EXPECT_EQ(*surface.Pixel(1, 1), 101);
    EXPECT_EQ(*surface.Pixel(0, 1), 100);
}

}  // namespace
