// codes -> FloatColor -> codes is the identity for every format whose store is
// exact, after X bits are cleared. Signed stores add 0.5 and truncate toward
// zero, so negative signed codes come back one nearer zero (and the most
// negative code loads like -M).
#include <gtest/gtest.h>

#include <random>

#include "pixel/codec_factory.h"
#include "pixel/codecs_packed.h"
#include "test_surface.h"

namespace {

// The word a pixel must come back as.
uint64_t Canonical(uint32_t format, uint64_t word)
{
    const PackedLayout* layout = FindPackedLayout(format);
    if (layout == nullptr) return word;  // palette and float formats keep every bit
    uint64_t out = 0;
    for (const ChannelField& field : layout->Channels) {
        if (field.Bits == 0) continue;
        const uint64_t mask = (uint64_t(1) << field.Bits) - 1;
        uint64_t code = (word >> field.Shift) & mask;
        if (field.Signed && (code >> (field.Bits - 1)) != 0) {
            // Negative codes: -M-1 loads like -M, and a store adds 0.5 before
            // truncating toward zero, so -k comes back as -(k - 1).
            int64_t value = int64_t(code) - (int64_t(1) << field.Bits);
            const int64_t most = (int64_t(1) << (field.Bits - 1)) - 1;
            if (value < -most) value = -most;
            value += 1;
            code = uint64_t(value) & mask;
        }
        out |= code << field.Shift;
    }
    return out;
}

std::vector<uint32_t> RoundTripFormats()
{
    std::vector<uint32_t> formats;
    for (const PixelFormatInfo& info : PixelFormatTable) {
        const CodecFamily family = CodecFamilyOf(info.Format);
        if (family == CodecFamily::None || family == CodecFamily::PackedPair || family == CodecFamily::Block) continue;
        if (family == CodecFamily::CxV8U8) continue;  // stores renormalise: tested on its own
        formats.push_back(info.Format);
    }
    return formats;
}

class RoundTrip : public ::testing::TestWithParam<uint32_t> {};

TEST_P(RoundTrip, CodesSurviveLoadThenStore)
{
    const uint32_t format = GetParam();
    const uint32_t bytes = FindPixelFormatInfo(format).BitsPerPixel / 8;
    // Every code of the 8- and 16-bit formats; random words plus the extremes otherwise.
    const uint32_t width = bytes <= 2 ? (1u << (8 * bytes)) : 4096;
    SurfaceBuffer surface(format, width, 2);
    std::vector<PALETTEENTRY> palette(256);
    for (int i = 0; i < 256; ++i) {
        palette[i] = PALETTEENTRY{uint8_t(i), uint8_t(255 - i), uint8_t(i * 7), uint8_t(i * 13)};
    }
    surface.region.Palette = palette.data();
    std::mt19937_64 random(format);
    for (uint32_t x = 0; x < width; ++x) {
        uint64_t word = bytes <= 2 ? x : random();
        if (bytes > 2 && x == 0) word = 0;
        if (bytes > 2 && x == 1) word = ~uint64_t(0);
        surface.SetWord(x, 0, word);
    }
    std::unique_ptr<RowCodec> codec = surface.Codec();
    ASSERT_NE(codec, nullptr);
    std::vector<FloatColor> row(width);
    ASSERT_EQ(codec->LoadRow(0, 0, row.data()), S_OK);
    ASSERT_EQ(codec->StoreRow(1, 0, row.data()), S_OK);  // an odd row: stored right to left
    int failures = 0;
    for (uint32_t x = 0; x < width && failures < 5; ++x) {
        const uint64_t want = Canonical(format, surface.Word(x, 0));
        const uint64_t have = surface.Word(x, 1);
        if (have != want) {
            ++failures;
            ADD_FAILURE() << FormatName(format) << " pixel " << x << ": have 0x" << std::hex << have << ", want 0x"
                          << want << " (loaded " << row[x] << ")";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, RoundTrip, ::testing::ValuesIn(RoundTripFormats()),
                         [](const ::testing::TestParamInfo<uint32_t>& info) { return FormatName(info.param); });

// The maximum code of every channel width loads as exactly 1 (and -M as -1).
TEST(RowCodecLoad, MaximumCodesLoadAsExactlyOne)
{
    for (uint32_t bits : {1u, 2u, 3u, 4u, 5u, 6u, 8u, 10u, 16u}) {
        const ChannelScale scale = ScaleForBits(bits, false);
        EXPECT_EQ(scale.Max * scale.InverseMax, 1.0f) << bits << " bits";
    }
    for (uint32_t bits : {5u, 8u, 10u, 16u}) {
        const ChannelScale scale = ScaleForBits(bits, true);
        EXPECT_EQ(-scale.Max * scale.InverseMax, -1.0f) << bits << " signed bits";
    }
}

}  // namespace
