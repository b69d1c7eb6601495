// The whole-row fast paths of the byte formats must give exactly what the
// plain per-channel quantiser gives, for every row parity, dither offset and
// row length (tails included).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "pixel/quantize.h"
#include "test_surface.h"

namespace {

struct ByteFormat {
    uint32_t format;
    int shift[4];  // byte positions of R, G, B, A; -1 when absent
};

const ByteFormat kByteFormats[] = {
    {D3DFMT_A8R8G8B8, {16, 8, 0, 24}},
    {D3DFMT_X8R8G8B8, {16, 8, 0, -1}},
    {D3DFMT_A8B8G8R8, {0, 8, 16, 24}},
    {D3DFMT_X8B8G8R8, {0, 8, 16, -1}},
};

constexpr float kDither[4][4] = {{0.96875f, 0.46875f, 0.84375f, 0.34375f},
                                 {0.21875f, 0.71875f, 0.09375f, 0.59375f},
                                 {0.78125f, 0.28125f, 0.90625f, 0.40625f},
                                 {0.03125f, 0.53125f, 0.15625f, 0.65625f}};

float Channel(const FloatColor& c, int i)
{
    const float values[4] = {c.R, c.G, c.B, c.A};
    return values[i];
}

class FastPath : public ::testing::TestWithParam<ByteFormat> {};

TEST_P(FastPath, LoadMatchesThePlainScale)
{
    const ByteFormat& f = GetParam();
    for (uint32_t width : {1u, 4u, 7u, 64u, 67u}) {
        TestSurface surface(f.format, width);
        for (size_t i = 0; i < surface.bytes.size(); ++i) surface.bytes[i] = uint8_t(i * 97 + 13);
        std::unique_ptr<RowCodec> codec = surface.Codec();
        std::vector<FloatColor> row(width);
        codec->LoadRow(0, 0, row.data());
        for (uint32_t x = 0; x < width; ++x) {
            const uint64_t word = surface.Word(x);
            for (int c = 0; c < 4; ++c) {
                const float want = f.shift[c] < 0 ? 1.0f : float((word >> f.shift[c]) & 0xFF) * 0.003921569f;
                ASSERT_EQ(Channel(row[x], c), want) << FormatName(f.format) << " width " << width << " pixel " << x;
            }
        }
    }
}

TEST_P(FastPath, StoreMatchesThePlainQuantiser)
{
    const ByteFormat& f = GetParam();
    std::mt19937 random(7);
    std::uniform_real_distribution<float> spread(-0.2f, 1.2f);
    const ChannelScale scale = ScaleForBits(8, false);
    for (uint32_t width : {1u, 3u, 4u, 9u, 66u}) {
        for (uint32_t dither : {0u, 1u}) {
            TestSurface surface(f.format, width, 4, 2);
            surface.region.Dither = dither;
            std::unique_ptr<RowCodec> codec = surface.Codec();
            std::vector<FloatColor> row(width);
            for (uint32_t x = 0; x < width; ++x) {
                row[x] = Color(spread(random), spread(random), spread(random), spread(random));
                if (x % 5 == 1) row[x].G = float(x % 256) / 255.0f;  // exact codes and half-way points
                if (x % 7 == 2) row[x].R = (float(x % 256) + 0.5f) / 255.0f;
                if (x % 11 == 3) row[x].B = std::numeric_limits<float>::quiet_NaN();
            }
            for (uint32_t z = 0; z < 2; ++z) {
                for (uint32_t y = 0; y < 4; ++y) {
                    codec->StoreRow(y, z, row.data());
                    for (uint32_t x = 0; x < width; ++x) {
                        const uint32_t i = (y & 1) ? width - 1 - x : x;
                        const float d = dither ? kDither[y & 3][(i + z) & 3] : 0.5f;
                        uint64_t want = 0;
                        for (int c = 0; c < 4; ++c) {
                            if (f.shift[c] < 0) continue;
                            want |= uint64_t(QuantizeNearest(Channel(row[x], c), d, scale)) << f.shift[c];
                        }
                        ASSERT_EQ(surface.Word(x, y, z), want) << FormatName(f.format) << " width " << width
                                                                << " pixel " << x << " row " << y << " slice " << z;
                    }
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, FastPath, ::testing::ValuesIn(kByteFormats),
                         [](const ::testing::TestParamInfo<ByteFormat>& info) { return FormatName(info.param.format); });

}  // namespace
