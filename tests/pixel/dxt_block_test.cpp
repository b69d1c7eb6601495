// DXT block decoding (hand-made blocks with exact expected floats) and the
// block row codec's loads: texel placement for boxes off the block grid and
// colour keys at the format's precision.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "pixel/dxt_block.h"
#include "pixel/gamma.h"
#include "byte_writer.h"
#include "test_surface.h"

namespace {

// Transparent black. DXT1 three-colour index 3 decodes to it, and so does every texel that matches
// a colour key.
constexpr FloatColor kClear = {0.0f, 0.0f, 0.0f, 0.0f};

// Appends a DXT colour block: two 5:6:5 end points, then sixteen 2-bit indices.
ByteWriter& ColorBlock(ByteWriter& block, uint32_t color0, uint32_t color1, uint32_t indices)
{
    // color0, color1, then the 32-bit index word: 8 bytes in total, which is a whole DXT1 block.
    return block.U16(color0).U16(color1).U32(indices);
}

uint32_t Rgb565(uint32_t r, uint32_t g, uint32_t b)
{
    // Red goes in bits 11..15, green in 5..10 and blue in 0..4. There is no masking, so arguments
    // must fit 31, 63 and 31.
    return (r << 11) | (g << 5) | b;
}

// 2-bit colour indices with texel i at bits 2i.
uint32_t PackColorIndices(const uint32_t (&index)[16])
{
    uint32_t word = 0;
    // For example, index[1] = 1 sets bits 2..3, giving 0x4.
    for (uint32_t i = 0; i < 16; ++i) word |= index[i] << (2 * i);
    return word;
}

// Every row a rotation of 0, 1, 2, 3, so that each texel position is distinct.
constexpr uint32_t kRotatedIndices[16] = {0, 1, 2, 3, 1, 2, 3, 0, 2, 3, 0, 1, 3, 0, 1, 2};

// Colours of the tests: (20, 40, 10) and (4, 8, 30) in 5:6:5 codes.
constexpr uint32_t kHigh = (20u << 11) | (40u << 5) | 10u;  // 0xA50A
constexpr uint32_t kLow = (4u << 11) | (8u << 5) | 30u;     // 0x211E
// Each channel decodes as its code over its maximum: 20/31, 40/63 and 10/31 here, then 4/31, 8/63
// and 30/31 for kLowColor.
constexpr FloatColor kHighColor = {0.645161271f, 0.634920657f, 0.322580636f, 1.0f};
constexpr FloatColor kLowColor = {0.129032254f, 0.126984134f, 0.967741907f, 1.0f};

struct ColorBlockCase {
    const char* name;
    uint32_t color0;
    uint32_t color1;
    FloatColor palette[4];  // what indices 0 ... 3 decode to
};

// In four-colour blocks, index 2 is (2 * c0 + c1) / 3 and index 3 is (c0 + 2 * c1) / 3; for red,
// (2 * 0.645 + 0.129) / 3 = 0.473. In three-colour blocks, index 2 is the midpoint, (0.129 +
// 0.645) / 2 = 0.387, and index 3 is clear. Green only, 0x07E0, is smaller than magenta, 0xF81F,
// which makes the last case three-colour.
const ColorBlockCase kColorBlockCases[] = {
    {"FourColorsWhenColor1Smaller",
     kHigh,
     kLow,
     {kHighColor,
      kLowColor,
      {0.473118246f, 0.465608478f, 0.537634373f, 1.0f},
      {0.30107525f, 0.296296299f, 0.752688169f, 1.0f}}},
    {"ThreeColorsWhenColor1Larger",
     kLow,
     kHigh,
     {kLowColor, kHighColor, {0.387096763f, 0.380952418f, 0.645161271f, 1.0f}, kClear}},
    {"ThreeColorsWhenEqual", kHigh, kHigh, {kHighColor, kHighColor, kHighColor, kClear}},
    {"ExtremesExpandToZeroAndOne",
     Rgb565(31, 63, 31),
     Rgb565(0, 0, 0),
     {{1, 1, 1, 1},
      {0, 0, 0, 1},
      {0.666666627f, 0.666666627f, 0.666666627f, 1},
      {0.333333313f, 0.333333313f, 0.333333313f, 1}}},
    {"ChannelBitPositions",
     Rgb565(0, 63, 0),
     Rgb565(31, 0, 31),
     {{0, 1, 0, 1}, {1, 0, 1, 1}, {0.5f, 0.5f, 0.5f, 1}, kClear}},
};

TEST(DecodeColorBlock, PaletteAndIndicesPerMode)
{
    for (const ColorBlockCase& c : kColorBlockCases) {
        SCOPED_TRACE(c.name);
        ByteWriter block;
        ColorBlock(block, c.color0, c.color1, PackColorIndices(kRotatedIndices));
        FloatColor texels[16];
        // DecodeColorBlock and DecodeBlockDxt1 must give the same texels for a lone colour block.
        DecodeColorBlock(block.Data().data(), texels);
        for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(texels[i], c.palette[kRotatedIndices[i]]) << "texel " << i;
        // DXT1 is the colour block alone.
        FloatColor dxt1[16];
        DecodeBlockDxt1(block.Data().data(), dxt1);
        for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(dxt1[i], texels[i]) << "DXT1 texel " << i;
    }
}

TEST(DecodeColorBlock, Dxt1TransparentBlackOnlyAtIndexThreeOfThreeColorBlocks)
{
    uint32_t index[16] = {};
    index[5] = 3;
    index[15] = 3;
    ByteWriter block;
    // 0x0000 is not greater than 0xFFFF, so the block is three-colour. Index 0 decodes to opaque
    // black, and only index 3 becomes clear.
    ColorBlock(block, 0x0000, 0xFFFF, PackColorIndices(index));
    FloatColor texels[16];
    DecodeBlockDxt1(block.Data().data(), texels);
    for (uint32_t i = 0; i < 16; ++i) {
        EXPECT_EQ(texels[i], (i == 5 || i == 15) ? kClear : Color(0, 0, 0, 1)) << "texel " << i;
    }
}

// Nibble value n decodes to n / 15.
constexpr float kNibble[16] = {0.0f,         0.0666666701f, 0.13333334f,  0.200000018f, 0.266666681f, 0.333333343f,
                               0.400000036f, 0.466666698f,  0.533333361f, 0.600000024f, 0.666666687f, 0.733333349f,
                               0.800000072f, 0.866666734f,  0.933333397f, 1.0f};

TEST(DecodeBlock, Dxt3NibblesInTexelOrderOverTheColorBlock)
{
    // Nibble of texel i = 15 - i: texel 0 in the low nibble of byte 0.
    ByteWriter block;
    // Byte b holds texel 2b in its low nibble and texel 2b + 1 in its high nibble, so b = 0
    // carries 15 and 14.
    for (uint32_t b = 0; b < 8; ++b) block.U8((15 - 2 * b) | ((14 - 2 * b) << 4));
    ColorBlock(block, kLow, kHigh, PackColorIndices(kRotatedIndices));  // three colours
    FloatColor texels[16];
    DecodeBlockDxt3(block.Data().data(), texels);
    // The alpha values in this palette are replaced below by the texel's nibble.
    const FloatColor palette[4] = {kLowColor, kHighColor, {0.387096763f, 0.380952418f, 0.645161271f, 0}, kClear};
    for (uint32_t i = 0; i < 16; ++i) {
        FloatColor want = palette[kRotatedIndices[i]];
        want.A = kNibble[15 - i];  // index 3 stays black; only its alpha is set
        EXPECT_EQ(texels[i], want) << "texel " << i;
    }
}

struct AlphaBlockCase {
    const char* name;
    uint32_t alpha0;
    uint32_t alpha1;
    float levels[8];  // what indices 0 ... 7 decode to
};

// When alpha0 > alpha1, index i ≥ 2 gives ((8 - i) * a0 + (i - 1) * a1) / 7, so index 2 is 1250 /
// 7 = 178.57, divided by 255 = 0.7003. Otherwise index i ≤ 5 gives ((6 - i) * a0 + (i - 1) * a1) /
// 5, so index 2 is 80 / 255, and indices 6 and 7 are 0 and 1.
const AlphaBlockCase kAlphaBlockCases[] = {
    {"EightLevelsWhenAlpha0Larger",
     200,
     50,
     {0.784313798f, 0.196078449f, 0.700280249f, 0.616246581f, 0.532212973f, 0.448179334f, 0.364145696f, 0.280112088f}},
    {"SixLevelsAndZeroOneWhenAlpha1Larger",
     40,
     240,
     {0.156862751f, 0.941176534f, 0.313725531f, 0.470588267f, 0.627451062f, 0.784313798f, 0.0f, 1.0f}},
    {"SixLevelsWhenEqual", 255, 255, {1, 1, 1, 1, 1, 1, 0, 1}},
};

TEST(DecodeBlock, Dxt5InterpolatedAlphaPerMode)
{
    // Texels 0-7 use indices 0-7, texels 8-15 the same reversed, so that both
    // 24-bit index groups and every 3-bit position are checked.
    uint32_t index[16];
    for (uint32_t i = 0; i < 8; ++i) {
        index[i] = i;
        index[8 + i] = 7 - i;
    }
    uint32_t first = 0, second = 0;
    for (uint32_t i = 0; i < 8; ++i) {
        // Eight 3-bit indices fill each 24-bit group, with texel 0 in the low bits.
        first |= index[i] << (3 * i);
        second |= index[8 + i] << (3 * i);
    }
    for (const AlphaBlockCase& c : kAlphaBlockCases) {
        SCOPED_TRACE(c.name);
        ByteWriter block;
        // Two alpha bytes and two 24-bit groups make 8 bytes, followed by the 8-byte colour block.
        block.U8(c.alpha0).U8(c.alpha1).U24(first).U24(second);
        ColorBlock(block, kHigh, kHigh, PackColorIndices(kRotatedIndices));  // three colours: index 3 black
        FloatColor texels[16];
        DecodeBlockDxt5(block.Data().data(), texels);
        for (uint32_t i = 0; i < 16; ++i) {
            // Index 3 of the equal-endpoint colour block has black colour, but its alpha still
            // comes from the alpha block.
            FloatColor want = kRotatedIndices[i] == 3 ? kClear : kHighColor;
            want.A = c.levels[index[i]];
            EXPECT_EQ(texels[i], want) << "texel " << i;
        }
    }
}

struct PremultipliedCase {
    FloatColor stored;
    FloatColor straight;
};

const PremultipliedCase kPremultipliedCases[] = {
    {{0.25f, 0.5f, 0.1f, 0.5f}, {0.5f, 1.0f, 0.2f, 0.5f}},  // c = a gives 1
    {{0.7f, 0.2f, 0.0f, 0.5f}, {1.0f, 0.4f, 0.0f, 0.5f}},   // c > a saturates at 1
    {{0.3f, 1.0f, 0.6f, 0.0f}, kClear},                     // no alpha: black
    {{0.3f, 0.9f, 0.6f, 1.0f}, {0.3f, 0.9f, 0.6f, 1.0f}},   // opaque: unchanged
};

TEST(Unpremultiply, DividesPartialAlphaAndSaturates)
{
    FloatColor texels[16];
    // i % 4 cycles the four cases across the 16 texels.
    for (uint32_t i = 0; i < 16; ++i) texels[i] = kPremultipliedCases[i % 4].stored;
    Unpremultiply(texels);
    for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(texels[i], kPremultipliedCases[i % 4].straight) << "texel " << i;
}

TEST(Premultiply, ScalesColorByAlpha)
{
    FloatColor texels[16];
    // Odd texels get alpha 0.5 and even texels alpha 0, which must scale to all zeros.
    for (uint32_t i = 0; i < 16; ++i) texels[i] = Color(0.5f, 1.0f, 0.2f, i % 2 ? 0.5f : 0.0f);
    Premultiply(texels);
    for (uint32_t i = 0; i < 16; ++i) {
        EXPECT_EQ(texels[i], i % 2 ? Color(0.25f, 0.5f, 0.1f, 0.5f) : Color(0, 0, 0, 0)) << "texel " << i;
    }
}

TEST(DecodeBlock, Dxt2AndDxt4UnpremultiplyTheirDxt3AndDxt5Texels)
{
    // Colour (8, 16, 31) = (0.258064508, 0.253968269, 1) under alpha 0
    // (texel 0), 8/15 = 136/255 = 0.533333361 (texel 1) and 1 (the rest):
    // the colour vanishes, divides (blue saturates) or stays.
    ByteWriter dxt3;
    dxt3.U16(0xFF80).U16(0xFFFF).U16(0xFFFF).U16(0xFFFF);  // nibbles 0, 8, then 15
    ColorBlock(dxt3, Rgb565(8, 16, 31), Rgb565(8, 16, 31), 0);
    ByteWriter dxt5;
    // Alpha0 0 is not greater than alpha1 136, so six-level mode applies: index 0 is 0, index 1 is
    // 136/255 and index 7 is 1. Texel 0 uses index 0, texel 1 index 1, and every other texel index
    // 7.
    dxt5.U8(0).U8(136).U24((1 << 3) | (0777777u << 6)).U24(0xFFFFFF);  // six levels: 0, 136/255, 1
    ColorBlock(dxt5, Rgb565(8, 16, 31), Rgb565(8, 16, 31), 0);

    struct Case {
        const char* name;
        DecodeBlockFunction decode;
        const uint8_t* block;
    };
    const Case cases[] = {
        {"DXT2", DecodeBlockDxt2, dxt3.Data().data()},
        {"DXT4", DecodeBlockDxt4, dxt5.Data().data()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FloatColor texels[16];
        c.decode(c.block, texels);
        EXPECT_EQ(texels[0], kClear);
        // Dividing by 0.533333361 gives 0.258 / 0.533 = 0.484 and 0.254 / 0.533 = 0.476, while
        // blue 1 / 0.533 saturates at 1.
        EXPECT_EQ(texels[1], Color(0.483870924f, 0.476190478f, 1.0f, 0.533333361f));
        for (uint32_t i = 2; i < 16; ++i) {
            EXPECT_EQ(texels[i], Color(0.258064508f, 0.253968269f, 1.0f, 1.0f)) << "texel " << i;
        }
    }
}

struct BlockFormatCase {
    uint32_t format;
    DecodeBlockFunction decode;
};

const BlockFormatCase kBlockFormats[] = {
    {D3DFMT_DXT1, DecodeBlockDxt1}, {D3DFMT_DXT2, DecodeBlockDxt2}, {D3DFMT_DXT3, DecodeBlockDxt3},
    {D3DFMT_DXT4, DecodeBlockDxt4}, {D3DFMT_DXT5, DecodeBlockDxt5},
};

TEST(BlockCodec, IsAnUnsignedCodecWithoutPixelSizeOverTheRegionAsGiven)
{
    for (const BlockFormatCase& f : kBlockFormats) {
        SurfaceBuffer surface(f.format, 6, 6);
        surface.region.Box = RegionBox{1, 2, 6, 5, 0, 1};
        std::unique_ptr<RowCodec> codec = CreateRowCodec(surface.region);
        ASSERT_NE(codec, nullptr) << FormatName(f.format);
        EXPECT_EQ(codec->Format(), f.format);
        EXPECT_EQ(codec->BytesPerPixel(), 0u);
        EXPECT_EQ(codec->Domain(), ValueDomain::Unsigned);
        // Bits is the surface's first byte even though the box starts at (1, 2). The block codec
        // does not move the pointer to the box.
        EXPECT_EQ(codec->Bits(), surface.bytes.data()) << "not rebased";
        EXPECT_EQ(codec->Box().Left, 1u);
        EXPECT_EQ(codec->Box().Top, 2u);
        // Width 6 - 1 = 5 and height 5 - 2 = 3, measured from the box as given rather than rounded
        // to blocks.
        EXPECT_EQ(codec->Width(), 5u);
        EXPECT_EQ(codec->Height(), 3u);
    }
}

struct BoxCase {
    const char* name;
    uint32_t depth;  // of the surface
    RegionBox box;
};

const BoxCase kBoxCases[] = {
    {"Whole6x6", 1, {0, 0, 6, 6, 0, 1}},
    {"OffsetBothWays", 1, {1, 2, 6, 6, 0, 1}},
    {"OneColumnAcrossBlockRows", 1, {5, 1, 6, 5, 0, 1}},
    {"InsideOneBlock", 1, {1, 1, 3, 3, 0, 1}},
    {"LastSlicesOfAVolume", 3, {3, 3, 6, 6, 1, 3}},
};

TEST(BlockCodec, LoadsEveryTexelOfAnUnalignedBoxFromItsBlock)
{
    for (const BlockFormatCase& f : kBlockFormats) {
        for (const BoxCase& c : kBoxCases) {
            SCOPED_TRACE(FormatName(f.format) + " " + c.name);
            SurfaceBuffer surface(f.format, 6, 6, c.depth);
            surface.Fill(f.format);
            surface.region.Box = c.box;
            std::unique_ptr<RowCodec> codec = CreateRowCodec(surface.region);
            ASSERT_NE(codec, nullptr);
            const uint32_t width = c.box.Right - c.box.Left;
            const uint32_t height = c.box.Bottom - c.box.Top;
            const uint32_t depth = c.box.Back - c.box.Front;
            // Rows out of order, back and forth across block rows.
            std::vector<uint32_t> order;
            // Rows are visited from the last down to the first, then every second row upward, so
            // rows repeat and cross block rows in both directions.
            for (uint32_t y = height; y-- > 0;) order.push_back(y);
            for (uint32_t y = 0; y < height; y += 2) order.push_back(y);
            for (uint32_t z = 0; z < depth; ++z) {
                for (uint32_t y : order) {
                    std::vector<FloatColor> row(width);
                    ASSERT_EQ(codec->LoadRow(y, z, row.data()), S_OK);
                    const uint32_t ay = y + c.box.Top, az = z + c.box.Front;
                    for (uint32_t x = 0; x < width; ++x) {
                        const uint32_t ax = x + c.box.Left;
                        FloatColor texels[16];
                        // Each loaded texel must equal the texel its own block decodes at (ay % 4)
                        // * 4 + ax % 4. For example, ax = 5 and ay = 2 read block (1, 0), texel 9.
                        f.decode(surface.Block(ax / 4, ay / 4, az), texels);
                        EXPECT_EQ(row[x], texels[(ay % 4) * 4 + ax % 4]) << "texel " << ax << ", " << ay << ", " << az;
                    }
                }
            }
            FloatColor spare[6];
            // Row `height` and slice `depth` are each one past the box.
            EXPECT_EQ(codec->LoadRow(height, 0, spare), E_INVALIDARG);
            EXPECT_EQ(codec->LoadRow(0, depth, spare), E_INVALIDARG);
        }
    }
}

TEST(BlockCodec, Dxt1RowsPlaceTexelsAsTheBlocksSay)
{
    // Four blocks of one colour each, in the block layout of a 6 x 6 surface:
    // every texel of row y, column x must show its block's colour.
    SurfaceBuffer surface(D3DFMT_DXT1, 6, 6);
    // Every colour0 is nonzero and colour1 is 0, so each block is four-colour and all-zero indices
    // show colour0.
    const uint32_t colors[2][2] = {{Rgb565(31, 0, 0), Rgb565(0, 63, 0)}, {Rgb565(0, 0, 31), Rgb565(31, 63, 31)}};
    for (uint32_t by = 0; by < 2; ++by) {
        for (uint32_t bx = 0; bx < 2; ++bx) {
            ByteWriter block;
            ColorBlock(block, colors[by][bx], 0, 0);
            std::memcpy(surface.Block(bx, by), block.Data().data(), 8);
        }
    }
    surface.region.Box = RegionBox{3, 2, 6, 6, 0, 1};
    std::unique_ptr<RowCodec> codec = CreateRowCodec(surface.region);
    ASSERT_NE(codec, nullptr);
    const FloatColor want[2][2] = {{{1, 0, 0, 1}, {0, 1, 0, 1}}, {{0, 0, 1, 1}, {1, 1, 1, 1}}};
    for (uint32_t y = 0; y < 4; ++y) {
        FloatColor row[3];
        ASSERT_EQ(codec->LoadRow(y, 0, row), S_OK);
        for (uint32_t x = 0; x < 3; ++x) {
            // Box column x is surface column x + 3, so x = 0 falls in block column 0 and x = 1 or
            // 2 in block column 1. Rows y = 0, 1 fall in block row 0 and y = 2, 3 in block row 1.
            EXPECT_EQ(row[x], want[(y + 2) / 4][(x + 3) / 4]) << "box texel " << x << ", " << y;
        }
    }
}

struct KeyCase {
    const char* name;
    uint32_t format;
    uint32_t key;
    // The key as the codec reports it after quantising it to the format's precision.
    FloatColor prepared;
    ByteWriter block;
    uint32_t matches;  // bit i: texel i loads as (0, 0, 0, 0)
};

// Cases are built in a function because each ByteWriter is filled after the case is constructed.
std::vector<KeyCase> KeyCases()
{
    std::vector<KeyCase> cases;
    {
        // Magenta and a slightly darker red: index 2 is not exactly magenta
        // but quantises to it; index 3 quantises to red 30 and stays.
        uint32_t index[16] = {0, 2, 3, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        // 0xF81F > 0xF01F gives a four-colour block. Index 2 has red (62 + 30) / 3 = 30.67, which
        // quantises to 31 and matches; index 3 has 30.33, giving 30, so texels 2 and 3 (bits 2 and
        // 3) are the only ones that stay.
        KeyCase c{"Dxt1Magenta", D3DFMT_DXT1, 0xFFFF00FFu, {1, 0, 1, 1}, {}, 0xFFF3u};
        ColorBlock(c.block, Rgb565(31, 0, 31), Rgb565(30, 0, 31), PackColorIndices(index));
        cases.push_back(c);
    }
    {
        // Green is compared at 6 bits: green 1 of 63 (index 0) and two
        // thirds of it (index 2) stay, one third of it (index 3) matches.
        uint32_t index[16] = {0, 1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        // Index 1 has green 0 and matches. Index 3, (1 + 0) / 3, quantises to 0 and matches. Index
        // 2, 2/3, rounds to 1 and stays, as does index 0. This gives bits 1 and 3.
        KeyCase c{"Dxt1GreenAtSixBits", D3DFMT_DXT1, 0xFFFF00FFu, {1, 0, 1, 1}, {}, 0x000Au};
        ColorBlock(c.block, Rgb565(31, 1, 31), Rgb565(31, 0, 31), PackColorIndices(index));
        cases.push_back(c);
    }
    {
        // Alpha 128/255 is compared at 4 bits: it matches nibble 8 only.
        KeyCase c{"Dxt3AlphaAtFourBits", D3DFMT_DXT3, 0x80FF00FFu, {1, 0, 1, 0.533333361f}, {}, 0xFFF9u};
        c.block.U16(0x8978).U16(0x8888).U16(0x8888).U16(0x8888);  // nibbles 8, 7, 9, 8, 8 ...
        ColorBlock(c.block, Rgb565(31, 0, 31), Rgb565(31, 0, 31), 0);
        cases.push_back(c);
    }
    {
        // At 8 bits alpha 128 matches and its neighbour 129 does not.
        KeyCase c{"Dxt5AlphaAtEightBits", D3DFMT_DXT5, 0x80FF00FFu, {1, 0, 1, 0.501960814f}, {}, 0xFFFEu};
        // 128 is not greater than 129, so six-level mode applies, with index 0 at 128 and index 1
        // at 129. Only texel 0 uses index 1.
        c.block.U8(128).U8(129).U24(1).U24(0);  // texel 0 at index 1 (129), the rest at 128
        ColorBlock(c.block, Rgb565(31, 0, 31), Rgb565(31, 0, 31), 0);
        cases.push_back(c);
    }
    return cases;
}

TEST(BlockCodec, ColorKeyMatchesTexelsAtTheFormatsPrecision)
{
    for (const KeyCase& c : KeyCases()) {
        SCOPED_TRACE(c.name);
        SurfaceBuffer surface(c.format, 4, 4);
        std::memcpy(surface.Block(0, 0), c.block.Data().data(), c.block.Size());
        const std::vector<uint8_t> before = surface.bytes;
        surface.region.ColorKey = c.key;
        std::unique_ptr<RowCodec> codec = CreateRowCodec(surface.region);
        ASSERT_NE(codec, nullptr);
        EXPECT_EQ(codec->PreparedColorKey(), c.prepared);

        FloatColor texels[16];
        for (const BlockFormatCase& f : kBlockFormats) {
            // Finds the decoder that matches this case's format.
            if (f.format == c.format) f.decode(c.block.Data().data(), texels);
        }
        for (uint32_t y = 0; y < 4; ++y) {
            FloatColor row[4];
            ASSERT_EQ(codec->LoadRow(y, 0, row), S_OK);
            for (uint32_t x = 0; x < 4; ++x) {
                const uint32_t i = y * 4 + x;
                const bool match = (c.matches >> i) & 1u;
                // Unmatched texels keep their exact decoded value.
                EXPECT_EQ(row[x], match ? kClear : texels[i]) << "texel " << i;
            }
        }
        EXPECT_EQ(surface.bytes, before) << "a key never changes the memory";
    }
}

TEST(BlockCodec, GammaEncodedSurfacesDecodeAfterTheKeyTest)
{
    // The key is compared on the stored values; gamma decoding comes after.
    SurfaceBuffer surface(D3DFMT_DXT1, 4, 4);
    ByteWriter block;
    // Magenta 0xF81F is greater than kLow 0x211E, so the block is four-colour and exactly the
    // index-0 texels hold magenta.
    ColorBlock(block, Rgb565(31, 0, 31), kLow, PackColorIndices(kRotatedIndices));
    std::memcpy(surface.Block(0, 0), block.Data().data(), 8);
    surface.region.Srgb = 1;
    surface.region.ColorKey = 0xFFFF00FFu;
    std::unique_ptr<RowCodec> codec = CreateRowCodec(surface.region);
    ASSERT_NE(codec, nullptr);
    FloatColor texels[16];
    DecodeBlockDxt1(block.Data().data(), texels);
    for (uint32_t y = 0; y < 4; ++y) {
        FloatColor row[4];
        ASSERT_EQ(codec->LoadRow(y, 0, row), S_OK);
        for (uint32_t x = 0; x < 4; ++x) {
            const uint32_t i = y * 4 + x;
            const FloatColor t = texels[i];
            // Only red, green and blue are gamma decoded; alpha passes through unchanged.
            const FloatColor decoded = Color(GammaDecodeValue(t.R), GammaDecodeValue(t.G), GammaDecodeValue(t.B), t.A);
            const FloatColor want = kRotatedIndices[i] == 0 ? kClear : decoded;
            EXPECT_EQ(row[x], want) << "texel " << i;
        }
    }
}

}  // namespace
