// Ordered dither offsets and serpentine error diffusion.
#include <gtest/gtest.h>

#include <random>

#include "pixel/codecs_packed.h"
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
    SurfaceBuffer surface(D3DFMT_A8, kWidth, kHeight, kDepth);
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
    SurfaceBuffer surface(D3DFMT_A8, 4, 4);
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
    SurfaceBuffer surface(D3DFMT_A8R8G8B8, 1, 1);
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
        SurfaceBuffer surface(D3DFMT_A8, 3, 2);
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
    SurfaceBuffer surface(D3DFMT_A1R5G5B5, kSize, kSize);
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
    SurfaceBuffer surface(D3DFMT_A8, 3, 2);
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

// The store procedure written out literally, independent of the codecs: one
// ErrorRow of width + 2 entries that each store first adds into its row and
// clears, luminance before that, serpentine order, offsets from the table row
// (y mod 4) shifted by (z mod 4), v = (c + value) * M, q = trunc(v + d),
// e = (v - q) * (1/M) spread 3/16, 5/16, 1/16 and carried 7/16, then the clamp.
class LiteralStore {
public:
    LiteralStore(const PackedLayout& layout, uint32_t width, bool dither, bool diffuse)
        : m_layout(layout), m_width(width), m_dither(dither), m_diffuse(diffuse), m_errors(width + 2)
    {}

    void Store(uint8_t* out, uint32_t y, uint32_t z, const FloatColor* in)
    {
        std::vector<FloatColor> row(in, in + m_width);
        if (m_layout.Luminance) {
            for (FloatColor& c : row) {
                float l = 0.2125f * c.R;
                l = l + 0.7154f * c.G;
                c.R = l + 0.0721f * c.B;
            }
        }
        if (m_diffuse) {
            for (uint32_t x = 0; x < m_width; ++x) {
                for (int ch = 0; ch < 4; ++ch) Channel(row[x], ch) = Channel(row[x], ch) + Channel(m_errors[x + 1], ch);
            }
            for (FloatColor& e : m_errors) e = FloatColor{0, 0, 0, 0};
        }
        const int step = (y & 1) ? -1 : 1;
        int x = (y & 1) ? int(m_width) - 1 : 0;
        float carried[4] = {0, 0, 0, 0};
        for (uint32_t i = 0; i < m_width; ++i, x += step) {
            const float d = m_dither ? kOrdered[y & 3][(i + z) & 3] : 0.5f;
            uint64_t word = 0;
            for (int ch = 0; ch < 4; ++ch) {
                const ChannelField& field = m_layout.Channels[ch];
                if (field.Bits == 0) continue;
                const uint32_t max = field.Signed ? (1u << (field.Bits - 1)) - 1 : (1u << field.Bits) - 1;
                const float v =
                    max == 1 ? carried[ch] + Channel(row[x], ch) : (carried[ch] + Channel(row[x], ch)) * float(max);
                const int32_t q = int32_t(v + d);  // the test values stay far inside int32
                if (m_diffuse) {
                    const float e = (v - float(q)) * InverseMax(max);
                    Channel(m_errors[x - step + 1], ch) += e * 0.1875f;
                    Channel(m_errors[x + 1], ch) += e * 0.3125f;
                    Channel(m_errors[x + step + 1], ch) += e * 0.0625f;
                    carried[ch] = e * 0.4375f;
                }
                const int32_t lowest = field.Signed ? -int32_t(max) : 0;
                const int32_t code = q < lowest ? lowest : q > int32_t(max) ? int32_t(max) : q;
                word |= (uint64_t(uint32_t(code)) & ((uint64_t(1) << field.Bits) - 1)) << field.Shift;
            }
            for (uint32_t b = 0; b < m_layout.Bytes; ++b)
                out[size_t(x) * m_layout.Bytes + b] = uint8_t(word >> (8 * b));
        }
    }

private:
    static float& Channel(FloatColor& c, int ch) { return ch == 0 ? c.R : ch == 1 ? c.G : ch == 2 ? c.B : c.A; }

    static float InverseMax(uint32_t max)
    {
        switch (max) {
        case 1: return 1.0f;
        case 3: return 0.33333334f;
        case 7: return 0.14285715f;
        case 15: return 0.06666667f;
        case 31: return 0.032258064f;
        case 63: return 0.015873017f;
        case 127: return 0.007874016f;
        case 255: return 0.003921569f;
        case 511: return 0.0019569471f;
        case 1023: return 0.0009775171f;
        case 32767: return 0.00003051851f;
        case 65535: return 0.000015259022f;
        default: ADD_FAILURE() << "no constant for M = " << max; return 0.0f;
        }
    }

    static constexpr float kOrdered[4][4] = {{0.96875f, 0.46875f, 0.84375f, 0.34375f},
                                             {0.21875f, 0.71875f, 0.09375f, 0.59375f},
                                             {0.78125f, 0.28125f, 0.90625f, 0.40625f},
                                             {0.03125f, 0.53125f, 0.15625f, 0.65625f}};

    const PackedLayout& m_layout;
    uint32_t m_width;
    bool m_dither;
    bool m_diffuse;
    std::vector<FloatColor> m_errors;
};

std::vector<const PackedLayout*> PackedLayouts()
{
    std::vector<const PackedLayout*> layouts;
    for (auto rows : {RgbLayouts, LuminanceLayouts, SignedLayouts}) {
        size_t count = 0;
        const PackedLayout* table = rows(&count);
        for (size_t i = 0; i < count; ++i) layouts.push_back(&table[i]);
    }
    return layouts;
}

class LiteralStoreProcedure : public ::testing::TestWithParam<const PackedLayout*> {};

// Every packed layout, with and without dither and diffusion, over rows of
// both parities and two slices (the error row runs on across slices), with
// values in and beyond each domain: the bytes of the literal procedure.
TEST_P(LiteralStoreProcedure, StoresGiveTheSameBytes)
{
    const PackedLayout& layout = *GetParam();
    std::mt19937 random(layout.Format);
    std::uniform_real_distribution<float> value(-1.3f, 1.3f);
    for (uint32_t width : {1u, 5u, 8u, 13u}) {
        for (int options = 0; options < 4; ++options) {
            const bool dither = (options & 1) != 0, diffuse = (options & 2) != 0;
            constexpr uint32_t kHeight = 5, kDepth = 2;
            SurfaceBuffer surface(layout.Format, width, kHeight, kDepth);
            surface.region.Dither = dither;
            surface.region.DiffuseError = diffuse;
            std::unique_ptr<RowCodec> codec = surface.Codec();
            ASSERT_NE(codec, nullptr);
            LiteralStore literal(layout, width, dither, diffuse);
            std::vector<uint8_t> want(surface.bytes.size());
            for (uint32_t z = 0; z < kDepth; ++z) {
                for (uint32_t y = 0; y < kHeight; ++y) {
                    std::vector<FloatColor> row(width);
                    for (FloatColor& c : row) c = Color(value(random), value(random), value(random), value(random));
                    ASSERT_EQ(codec->StoreRow(y, z, row.data()), S_OK);
                    literal.Store(want.data() + (surface.Pixel(0, y, z) - surface.bytes.data()), y, z, row.data());
                }
            }
            ASSERT_EQ(surface.bytes, want)
                << FormatName(layout.Format) << " width " << width << " dither " << dither << " diffuse " << diffuse;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, LiteralStoreProcedure, ::testing::ValuesIn(PackedLayouts()),
                         [](const ::testing::TestParamInfo<const PackedLayout*>& info) {
                             return FormatName(info.param->Format);
                         });

}  // namespace
