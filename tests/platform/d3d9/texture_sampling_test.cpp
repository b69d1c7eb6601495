// Texel decoders per format and the sampler: addressing, point and
// bilinear filters, unsupported formats and invalid views.
#include "pipeline_test_support.h"
#include "platform/d3d9/pipeline/pixel_pipeline.h"
#include "platform/d3d9/pipeline/texture_sampling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace d3d9standin {
namespace {

// --- Texel decoders and sampling ----------------------------------------------

TextureLevelView LevelOf(const std::vector<uint8_t>& bytes, int width, int height, int pitch)
{
    // The view keeps the vector's data pointer, so it is valid only while bytes lives and is not
    // resized.
    return TextureLevelView{bytes.data(), width, height, pitch};
}

TEST(TexelDecode, OneTexelPerFormat)
{
    struct Case {
        const char* name;
        D3DFORMAT format;
        std::vector<uint8_t> bytes;  // texel (0, 0), little-endian as stored
        uint32_t want;
    } cases[] = {
        {"A8R8G8B8", D3DFMT_A8R8G8B8, {0x44, 0x33, 0x22, 0x11}, 0x11223344},
        {"X8R8G8B8", D3DFMT_X8R8G8B8, {0x44, 0x33, 0x22, 0x11}, 0xFF223344},
        {"A8B8G8R8", D3DFMT_A8B8G8R8, {0x44, 0x33, 0x22, 0x11}, 0x11443322},
        {"X8B8G8R8", D3DFMT_X8B8G8R8, {0x44, 0x33, 0x22, 0x11}, 0xFF443322},
        {"R8G8B8", D3DFMT_R8G8B8, {0x33, 0x22, 0x11}, 0xFF112233},
        {"R5G6B5 red", D3DFMT_R5G6B5, {0x00, 0xF8}, 0xFFFF0000},
        {"R5G6B5 green", D3DFMT_R5G6B5, {0xE0, 0x07}, 0xFF00FF00},
        {"R5G6B5 mid", D3DFMT_R5G6B5, {0x10, 0x84}, 0xFF848284},
        {"X1R5G5B5", D3DFMT_X1R5G5B5, {0x1F, 0x00}, 0xFF0000FF},
        {"A1R5G5B5 transparent", D3DFMT_A1R5G5B5, {0x00, 0x7C}, 0x00FF0000},
        {"A1R5G5B5 opaque", D3DFMT_A1R5G5B5, {0xE0, 0x83}, 0xFF00FF00},
        {"A4R4G4B4", D3DFMT_A4R4G4B4, {0x21, 0x84}, 0x88442211},
        {"X4R4G4B4", D3DFMT_X4R4G4B4, {0x21, 0x84}, 0xFF442211},
        {"R3G3B2", D3DFMT_R3G3B2, {0xE3}, 0xFFFF00FF},
        {"A8R3G3B2", D3DFMT_A8R3G3B2, {0x1C, 0x40}, 0x4000FF00},
        {"A8", D3DFMT_A8, {0x7F}, 0x7F000000},
        {"L8", D3DFMT_L8, {0x5A}, 0xFF5A5A5A},
        {"A8L8", D3DFMT_A8L8, {0x5A, 0x80}, 0x805A5A5A},
        {"A4L4", D3DFMT_A4L4, {0x3C}, 0x33CCCCCC},
        {"L16", D3DFMT_L16, {0xFF, 0xFF}, 0xFFFFFFFF},
        {"A2R10G10B10", D3DFMT_A2R10G10B10, {0x00, 0x00, 0xF0, 0xBF}, 0xAAFF0000},
        {"A2B10G10R10", D3DFMT_A2B10G10R10, {0xFF, 0x03, 0x00, 0xC0}, 0xFFFF0000},
        {"G16R16", D3DFMT_G16R16, {0xFF, 0xFF, 0x00, 0x00}, 0xFFFF00FF},
        {"A16B16G16R16", D3DFMT_A16B16G16R16, {0xFF, 0xFF, 0, 0, 0, 0x80, 0xFF, 0xFF}, 0xFFFF0080},
        {"R16F one", D3DFMT_R16F, {0x00, 0x3C}, 0xFFFFFFFF},
        {"R16F half", D3DFMT_R16F, {0x00, 0x38}, 0xFF80FFFF},
        {"G16R16F", D3DFMT_G16R16F, {0x00, 0x00, 0x00, 0x3C}, 0xFF00FFFF},
        {"A16B16G16R16F", D3DFMT_A16B16G16R16F, {0, 0x3C, 0, 0xBC, 0, 0x38, 0, 0x3C}, 0xFFFF0080},
        {"R32F above one", D3DFMT_R32F, {0x00, 0x00, 0x00, 0x40}, 0xFFFFFFFF},
        {"G32R32F", D3DFMT_G32R32F, {0, 0, 0, 0, 0, 0, 0x80, 0x3F}, 0xFF00FFFF},
        {"A32B32G32R32F", D3DFMT_A32B32G32R32F, {0, 0, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0x3F, 0, 0, 0, 0}, 0x00FF0080},
        {"P8 without palette", D3DFMT_P8, {0x07}, 0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A 1x1 level whose pitch equals the texel's byte size.
        const TextureLevelView level = LevelOf(c.bytes, 1, 1, int(c.bytes.size()));
        // CanDecodeFormat must report every listed format as decodable, matching DecodeTexel's
        // successful result.
        EXPECT_TRUE(CanDecodeFormat(c.format));
        EXPECT_EQ(DecodeTexel(c.format, level, 0, 0), c.want);
    }
}

TEST(TexelDecode, R5G6B5AllValuesWidenByBitReplication)
{
    // All 65536 16-bit values are checked. ASSERT stops at the first mismatch instead of reporting
    // thousands.
    for (uint32_t value = 0; value < 65536; ++value) {
        const std::vector<uint8_t> bytes = {uint8_t(value), uint8_t(value >> 8)};
        const uint32_t texel = DecodeTexel(D3DFMT_R5G6B5, LevelOf(bytes, 1, 1, 2), 0, 0);
        const uint32_t r5 = value >> 11, g6 = (value >> 5) & 63, b5 = value & 31;
        // Each channel widens by repeating its top bits in the low bits. A 5-bit 31 becomes (31 <<
        // 3) | (31 >> 2) = 248 | 7 = 255, and 16 becomes 128 | 4 = 132. A 6-bit 63 becomes 252 | 3
        // = 255. So zero stays 0 and full scale reaches 255.
        const uint32_t want =
            0xFF000000u | (((r5 << 3) | (r5 >> 2)) << 16) | (((g6 << 2) | (g6 >> 4)) << 8) | ((b5 << 3) | (b5 >> 2));
        ASSERT_EQ(texel, want) << "value " << value;
    }
}

TEST(TexelDecode, Dxt1BothColourModes)
{
    // Two blocks side by side. Left: c0 red > c1 blue, four opaque colours.
    // Right: c0 blue <= c1 red, three colours and transparent black. The top
    // row of each block uses indices 0, 1, 2, 3.
    const std::vector<uint8_t> bytes = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0, 0, 0, 0x1F, 0x00, 0x00, 0xF8, 0xE4, 0, 0, 0};
    // Two 8-byte DXT1 blocks side by side make an 8x4 level whose single block row is 16 bytes.
    const TextureLevelView level = LevelOf(bytes, 8, 4, 16);
    const uint32_t want[8] = {0xFFFF0000, 0xFF0000FF, 0xFFAA0055, 0xFF5500AA,
                              0xFF0000FF, 0xFFFF0000, 0xFF7F007F, 0x00000000};
    // x 0 to 3 reads the left block's top row, and x 4 to 7 reads the right block's.
    for (int x = 0; x < 8; ++x) EXPECT_EQ(DecodeTexel(D3DFMT_DXT1, level, x, 0), want[x]) << "x " << x;
    EXPECT_EQ(DecodeTexel(D3DFMT_DXT1, level, 3, 3), 0xFFFF0000u);  // index 0 below
}

TEST(TexelDecode, Dxt3AndDxt5Alpha)
{
    // Colour block: c0 white, c1 black, all indices 0 (white); always four colours.
    const uint8_t colour[8] = {0xFF, 0xFF, 0x00, 0x00, 0, 0, 0, 0};
    std::vector<uint8_t> dxt3 = {0x5F, 0, 0, 0, 0, 0, 0, 0};
    dxt3.insert(dxt3.end(), colour, colour + 8);
    // One 16-byte block, alpha bytes first and the colour block after, makes a 4x4 level with a
    // 16-byte pitch.
    const TextureLevelView level3 = LevelOf(dxt3, 4, 4, 16);
    EXPECT_EQ(DecodeTexel(D3DFMT_DXT3, level3, 0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(DecodeTexel(D3DFMT_DXT3, level3, 1, 0), 0x55FFFFFFu);
    EXPECT_EQ(DecodeTexel(D3DFMT_DXT3, level3, 2, 0), 0x00FFFFFFu);

    struct Case {
        uint8_t a0, a1;
        uint32_t wantCode2, wantCode7;
    } cases[] = {{255, 0, 218, 36}, {0, 255, 51, 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "a0 " << int(c.a0) << ", a1 " << int(c.a1));
        // Texel 0 has code 2, texel 1 code 7.
        std::vector<uint8_t> dxt5 = {c.a0, c.a1, 0x3A, 0, 0, 0, 0, 0};
        dxt5.insert(dxt5.end(), colour, colour + 8);
        const TextureLevelView level5 = LevelOf(dxt5, 4, 4, 16);
        EXPECT_EQ(DecodeTexel(D3DFMT_DXT5, level5, 0, 0), (c.wantCode2 << 24) | 0xFFFFFFu);
        EXPECT_EQ(DecodeTexel(D3DFMT_DXT5, level5, 1, 0), (c.wantCode7 << 24) | 0xFFFFFFu);
        // Texel 2 has code 0, which decodes to a0 itself in both orderings.
        EXPECT_EQ(DecodeTexel(D3DFMT_DXT5, level5, 2, 0), (uint32_t(c.a0) << 24) | 0xFFFFFFu);
    }
}

TEST(TexelDecode, HalfFloats)
{
    EXPECT_EQ(HalfToFloat(0x0000), 0.0f);
    EXPECT_EQ(HalfToFloat(0x3C00), 1.0f);
    EXPECT_EQ(HalfToFloat(0xC000), -2.0f);
    // 0x7BFF is the largest finite half, 65504; 0x7C00 is infinity and 0x7E00 a NaN.
    EXPECT_EQ(HalfToFloat(0x7BFF), 65504.0f);
    EXPECT_EQ(HalfToFloat(0x0001), std::ldexp(1.0f, -24));  // smallest subnormal
    EXPECT_TRUE(std::isinf(HalfToFloat(0x7C00)));
    EXPECT_TRUE(std::isnan(HalfToFloat(0x7E00)));
}

TEST(TextureSampling, UnsupportedFormatSamplesMagenta)
{
    const std::vector<uint8_t> bytes(4, 0);
    const TextureLevelView level = LevelOf(bytes, 1, 1, 4);
    const TextureView view{D3DFMT_V16U16, 1, &level};
    RasterState state;
    EXPECT_FALSE(CanDecodeFormat(D3DFMT_V16U16));
    const TextureSampler sampler(&view, state);
    // V16U16 is outside the decodable set. The sampler and DecodeTexel both return
    // kUnsupportedTexel instead of failing.
    EXPECT_EQ(sampler.Sample(0.5f, 0.5f, 0.0f), kUnsupportedTexel);
    EXPECT_EQ(DecodeTexel(D3DFMT_V16U16, level, 0, 0), kUnsupportedTexel);
}

TEST(TextureSampling, UnsupportedFormatWarnsOncePerFormat)
{
    // Q16W16V16U16 is used by no other test, so its first warning is ours.
    const std::vector<uint8_t> bytes(8, 0);
    const TextureLevelView level = LevelOf(bytes, 1, 1, 8);
    const TextureView view{D3DFMT_Q16W16V16U16, 1, &level};
    RasterState state;
    // The warning is captured from stderr. It is expected only once per format for the whole
    // process, so three samplers must print the format's numeric code exactly once.
    testing::internal::CaptureStderr();
    for (int i = 0; i < 3; ++i) {
        const TextureSampler sampler(&view, state);
        EXPECT_EQ(sampler.Sample(0.5f, 0.5f, 0.0f), kUnsupportedTexel);
    }
    const std::string printed = testing::internal::GetCapturedStderr();
    const std::string code = std::to_string(unsigned(D3DFMT_Q16W16V16U16));
    const size_t first = printed.find(code);
    ASSERT_NE(first, std::string::npos) << printed;
    // After the first match, searching again from just past it must find nothing.
    EXPECT_EQ(printed.find(code, first + code.size()), std::string::npos) << printed;
}

// With size 4, AddressTexel returns an index from 0 to 3, or -1 for a border fetch. Wrap keeps a
// non-negative remainder, so -9 gives 3. Mirror repeats every 8: 4 gives 3, 7 and 8 give 0, -1
// gives 0, and -5 gives 3. MirrorOnce reflects about 0 and then clamps: -2 gives 1 and 6 gives 3.
TEST(TextureSampling, AddressModes)
{
    struct Case {
        uint32_t mode;
        int index, want;
    } cases[] = {
        {D3DTADDRESS_WRAP, 3, 3},    {D3DTADDRESS_WRAP, 4, 0},        {D3DTADDRESS_WRAP, -1, 3},
        {D3DTADDRESS_WRAP, -9, 3},   {D3DTADDRESS_CLAMP, -5, 0},      {D3DTADDRESS_CLAMP, 9, 3},
        {D3DTADDRESS_MIRROR, 4, 3},  {D3DTADDRESS_MIRROR, 7, 0},      {D3DTADDRESS_MIRROR, 8, 0},
        {D3DTADDRESS_MIRROR, -1, 0}, {D3DTADDRESS_MIRROR, -5, 3},     {D3DTADDRESS_BORDER, 4, -1},
        {D3DTADDRESS_BORDER, 2, 2},  {D3DTADDRESS_MIRRORONCE, -2, 1}, {D3DTADDRESS_MIRRORONCE, 6, 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AddressTexel(c.index, 4, c.mode), c.want) << "mode " << c.mode << ", index " << c.index;
    }
}

TEST(TextureSampling, BilinearAndPointFilters)
{
    // 2x2: black, white / white, black.
    TestTexture texture(D3DFMT_X8R8G8B8, 2, 2, 4);
    texture.Set32(0, 1, 0, 0xFFFFFF);
    texture.Set32(0, 0, 1, 0xFFFFFF);
    RasterState state;
    state.addressU = state.addressV = D3DTADDRESS_CLAMP;
    state.magFilter = state.minFilter = D3DTEXF_LINEAR;
    const TextureSampler linear(&texture.view, state);
    // Coordinates are normalised, so on 2 texels the centres sit at 0.25 and 0.75. At (0.5, 0.5)
    // each texel weighs a quarter, two black and two white, giving 0x80. At (0.375, 0.25) the
    // white neighbour weighs a quarter, and 255 / 4 rounds to 0x40.
    EXPECT_EQ(linear.Sample(0.5f, 0.5f, 0.0f), 0xFF808080u);    // the four centres meet
    EXPECT_EQ(linear.Sample(0.25f, 0.25f, 0.0f), 0xFF000000u);  // a texel centre
    EXPECT_EQ(linear.Sample(0.5f, 0.25f, 0.0f), 0xFF808080u);
    EXPECT_EQ(linear.Sample(0.375f, 0.25f, 0.0f), 0xFF404040u);
    state.magFilter = state.minFilter = D3DTEXF_POINT;
    const TextureSampler point(&texture.view, state);
    // Point sampling takes the texel that contains u: 0.49 falls in texel 0, which is black, and
    // 0.51 in texel 1, which is white.
    EXPECT_EQ(point.Sample(0.49f, 0.2f, 0.0f), 0xFF000000u);
    EXPECT_EQ(point.Sample(0.51f, 0.2f, 0.0f), 0xFFFFFFFFu);
    // Coordinates far out of range or NaN still address the texture.
    EXPECT_NE(point.Sample(1e30f, -1e30f, 0.0f), kUnsupportedTexel);
    EXPECT_NE(linear.Sample(std::nanf(""), 0.5f, 0.0f), kUnsupportedTexel);
}

TEST(TextureSampling, InvalidViewsSampleMagenta)
{
    // A level with null bits and a view with zero levels are both sampled as kUnsupportedTexel
    // rather than being read.
    const TextureLevelView empty{nullptr, 4, 4, 16};
    const TextureView views[] = {{D3DFMT_A8R8G8B8, 0, nullptr}, {D3DFMT_A8R8G8B8, 1, &empty}};
    RasterState state;
    for (const TextureView& view : views) {
        const TextureSampler sampler(&view, state);
        EXPECT_EQ(sampler.Sample(0.5f, 0.5f, 0.0f), kUnsupportedTexel);
    }
}

}  // namespace
}  // namespace d3d9standin
