// Codec framework: colour keys, palettes, domain conversion, gamma, the
// conversion set-up, box addressing and argument checks.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "pixel/gamma.h"
#include "test_surface.h"

namespace {

// Quiet NaN is fed to stores, domain conversion and gamma lookups to show which end of the range
// it lands on.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Key 0xFF00FF00 prepares as opaque pure green. Only texels that decode exactly to it load as (0,
// 0, 0, 0); texel 1 differs in alpha and texel 2 by one green code, so both load unchanged.
TEST(ColorKey, PureGreenOpaqueTexelsBecomeTransparentBlack)
{
    SurfaceBuffer surface(D3DFMT_A8R8G8B8, 4);
    surface.SetWord(0, 0, 0xFF00FF00u);
    surface.SetWord(1, 0, 0x8000FF00u);  // green but not opaque
    surface.SetWord(2, 0, 0xFF00FE00u);
    surface.SetWord(3, 0, 0xFF00FF00u);
    surface.region.ColorKey = 0xFF00FF00u;
    std::unique_ptr<RowCodec> codec = surface.Codec();
    EXPECT_EQ(codec->PreparedColorKey(), Color(0, 1, 0, 1));
    FloatColor row[4];
    codec->LoadRow(0, 0, row);
    EXPECT_EQ(row[0], Color(0, 0, 0, 0));
    EXPECT_EQ(row[3], Color(0, 0, 0, 0));
    EXPECT_EQ(row[1].G, 1.0f);
    EXPECT_EQ(row[2].A, 1.0f);
    EXPECT_EQ(surface.Word(0), 0xFF00FF00u) << "a key never changes the memory";
}

// With the key left at its default, an all-zero texel and a pure green texel both load as
// themselves, so a key of 0 never makes black transparent.
TEST(ColorKey, ZeroMeansNoKey)
{
    SurfaceBuffer surface(D3DFMT_A8R8G8B8, 2);
    surface.SetWord(0, 0, 0x00000000u);
    surface.SetWord(1, 0, 0xFF00FF00u);
    std::unique_ptr<RowCodec> codec = surface.Codec();
    FloatColor row[2];
    codec->LoadRow(0, 0, row);
    EXPECT_EQ(row[1], Color(0, 1, 0, 1));
}

// The key is converted into the surface's own 5-6-5 codes before comparing, so a texel matches
// only when it holds the key's nearest 565 colour. In the second case 0xF03E is red 30, green 1
// and blue 30, while 0xF81F, one step off in every channel, stays opaque.
TEST(ColorKey, R5G6B5KeyIsPreparedAsTheNearest565Color)
{
    struct Case {
        uint32_t key;
        uint16_t matching;  // a texel that must match
        uint16_t other;     // a close texel that must not
    };
    const Case cases[] = {
        {0xFFFF00FFu, 0xF81F, 0xF01F}, {0xFFF804F8u, 0xF03E, 0xF81F},  // 248/255 -> 30 of 31, 4/255 -> 1 of 63
    };
    for (const Case& c : cases) {
        SurfaceBuffer surface(D3DFMT_R5G6B5, 2);
        surface.SetWord(0, 0, c.matching);
        surface.SetWord(1, 0, c.other);
        surface.region.ColorKey = c.key;
        std::unique_ptr<RowCodec> codec = surface.Codec();
        FloatColor row[2];
        codec->LoadRow(0, 0, row);
        EXPECT_EQ(row[0], Color(0, 0, 0, 0)) << std::hex << c.key;
        EXPECT_EQ(row[1].A, 1.0f) << std::hex << c.key;
    }
}

TEST(ColorKey, SignedCodecsPrepareTheKeyInTheirDomain)
{
    // 0xFFFF8080: U, V from red 1 and green 0.5 -> 1 and 0 (via 2v - 1).
    SurfaceBuffer surface(D3DFMT_V8U8, 1);
    // The low byte 0x7F is the largest 8-bit signed code and the high byte is 0, which matches the
    // key prepared as 1 and 0.
    surface.SetWord(0, 0, 0x007F);
    surface.region.ColorKey = 0xFFFF8080u;
    std::unique_ptr<RowCodec> codec = surface.Codec();
    FloatColor row[1];
    codec->LoadRow(0, 0, row);
    EXPECT_EQ(row[0], Color(0, 0, 0, 0)) << "key prepared as " << codec->PreparedColorKey();
}

// Preparing the key must not clear the dither or diffusion flags or change the width. A8 keeps
// only the key's alpha: 0x80 becomes 128 times the 1/255 constant, and the key's white colour
// prepares as 0.
TEST(ColorKey, PreparationLeavesDiffusionAndDitherUntouched)
{
    SurfaceBuffer surface(D3DFMT_A8, 3, 2);
    surface.region.ColorKey = 0x80FFFFFFu;
    surface.region.DiffuseError = 1;
    surface.region.Dither = 1;
    std::unique_ptr<RowCodec> codec = surface.Codec();
    EXPECT_TRUE(codec->DiffusesError());
    EXPECT_TRUE(codec->Dithers());
    EXPECT_EQ(codec->Width(), 3u);
    EXPECT_EQ(codec->PreparedColorKey(), Color(0, 0, 0, 128 * 0.003921569f));
}

// With no palette set, FloatPalette must still be non-null. Every index loads as opaque white, and
// every store writes index 0 whatever the colour, NaN included.
TEST(Palette, WithoutAPaletteLoadsWhiteAndStoresIndexZero)
{
    SurfaceBuffer surface(D3DFMT_P8, 3);
    surface.bytes = {7, 200, 255};
    surface.region.Bits = surface.bytes.data();
    std::unique_ptr<RowCodec> codec = surface.Codec();
    ASSERT_NE(codec->FloatPalette(), nullptr);
    FloatColor row[3];
    codec->LoadRow(0, 0, row);
    for (const FloatColor& c : row) EXPECT_EQ(c, Color(1, 1, 1, 1));
    const FloatColor colors[3] = {Color(0.2f, 0.4f, 0.6f, 1), Color(kNaN, 0, 0, 0), Color(1, 1, 1, 1)};
    codec->StoreRow(0, 0, colors);
    EXPECT_EQ(surface.bytes, (std::vector<uint8_t>{0, 0, 0}));
}

// Stores pick the nearest palette entry, and of the equal entries 3 and 9 the lower index wins.
// Dither and diffusion are both on, yet both rows get the same indices, so neither offsets nor
// carried error changed the choice. The flags byte acts as alpha: (0, 0, 0.9, 0) picks entry 5,
// whose flags are 0, and opaque black picks entry 0.
TEST(Palette, NearestEntryLowestIndexOnTiesAndNoDither)
{
    std::vector<PALETTEENTRY> palette(256, PALETTEENTRY{0, 0, 0, 255});
    palette[3] = PALETTEENTRY{255, 0, 0, 255};
    palette[9] = PALETTEENTRY{255, 0, 0, 255};  // same colour, higher index
    palette[5] = PALETTEENTRY{0, 0, 255, 0};
    SurfaceBuffer surface(D3DFMT_P8, 4, 2);
    surface.region.Palette = palette.data();
    surface.region.Dither = 1;
    surface.region.DiffuseError = 1;
    std::unique_ptr<RowCodec> codec = surface.Codec();
    const FloatColor row[4] = {Color(0.9f, 0.1f, 0, 1), Color(0, 0, 0.9f, 0), Color(0, 0, 0, 1),
                               Color(0.9f, 0.1f, 0, 1)};
    for (uint32_t y = 0; y < 2; ++y) {
        codec->StoreRow(y, 0, row);
        EXPECT_EQ(*surface.Pixel(0, y), 3);
        EXPECT_EQ(*surface.Pixel(1, y), 5);
        EXPECT_EQ(*surface.Pixel(2, y), 0);
        EXPECT_EQ(*surface.Pixel(3, y), 3);
    }
    FloatColor loaded[4];
    codec->LoadRow(0, 0, loaded);
    EXPECT_EQ(loaded[1], Color(0, 0, 1, 0));
}

// For A8P8, colour alone is matched against the palette, and alpha is quantised into the high
// byte. Alpha 0.5 * 255 = 127.5 rounds to 0x80, giving 0x8001 with entry 1, while opaque black
// gives index 0 under alpha 0xFF.
TEST(Palette, A8P8MatchesColorOnlyAndQuantisesAlpha)
{
    std::vector<PALETTEENTRY> palette(256, PALETTEENTRY{0, 0, 0, 0});
    palette[1] = PALETTEENTRY{0, 255, 0, 0};
    SurfaceBuffer surface(D3DFMT_A8P8, 2);
    surface.region.Palette = palette.data();
    std::unique_ptr<RowCodec> codec = surface.Codec();
    const FloatColor row[2] = {Color(0, 1, 0, 0.5f), Color(0, 0, 0, 1)};
    codec->StoreRow(0, 0, row);
    EXPECT_EQ(surface.Word(0), 0x8001u);
    EXPECT_EQ(surface.Word(1), 0xFF00u);
    FloatColor loaded[2];
    codec->LoadRow(0, 0, loaded);
    EXPECT_EQ(loaded[0], Color(0, 1, 0, 128 * 0.003921569f));
}

// One conversion case: the codec's own domain, the source domain, the input colour and the
// expected output.
struct DomainCase {
    ValueDomain own;
    ValueDomain source;
    FloatColor in;
    FloatColor want;
};

// Signed and unsigned values map by v = 2u - 1 and u = (v + 1) / 2, clamped to the target range.
// SignedColor converts only R, G and B, while SignedAll converts alpha too, so between those two
// only alpha changes. A Float source is clamped, and NaN goes to the top of the range. A Float
// target, or equal domains, passes values through unclamped.
TEST(DomainConvert, EveryPairOfDomains)
{
    using D = ValueDomain;
    const DomainCase cases[] = {
        {D::Unsigned, D::SignedColor, Color(-1, 0, 1, 0.25f), Color(0, 0.5f, 1, 0.25f)},
        {D::Unsigned, D::SignedAll, Color(-1, 0, 1, -1), Color(0, 0.5f, 1, 0)},
        {D::Unsigned, D::Float, Color(-3, 0.5f, 7, kNaN), Color(0, 0.5f, 1, 1)},
        {D::SignedColor, D::Unsigned, Color(0, 0.5f, 1, 0.25f), Color(-1, 0, 1, 0.25f)},
        {D::SignedColor, D::SignedAll, Color(-1, 0.5f, 1, -1), Color(-1, 0.5f, 1, 0)},
        {D::SignedColor, D::Float, Color(-3, kNaN, 7, -2), Color(-1, 1, 1, 0)},
        {D::SignedAll, D::Unsigned, Color(0, 0.5f, 1, 0.75f), Color(-1, 0, 1, 0.5f)},
        {D::SignedAll, D::SignedColor, Color(-1, 0.5f, 1, 0), Color(-1, 0.5f, 1, -1)},
        {D::SignedAll, D::Float, Color(-3, 0.5f, 7, kNaN), Color(-1, 0.5f, 1, 1)},
        {D::Float, D::Unsigned, Color(-3, 0.5f, 7, 2), Color(-3, 0.5f, 7, 2)},
        {D::Unsigned, D::Unsigned, Color(-3, 0.5f, 7, 2), Color(-3, 0.5f, 7, 2)},
    };
    for (const DomainCase& c : cases) {
        FloatColor out{};
        RowCodec::DomainConvert(c.own, c.source, &out, &c.in, 1);
        EXPECT_EQ(out, c.want) << "own " << uint32_t(c.own) << " from " << uint32_t(c.source) << ": have " << out
                               << ", want " << c.want;
    }
}

// Only the destination is marked as converting from Float; the source codec keeps domain 0. NaN
// stores as full scale and other values clamp: (NaN, 2, -1, 0.5) gives alpha 0x80, red FF, green
// FF and blue 00.
TEST(PrepareConversion, FloatSourceIntoUnsignedClampsWithNaNAtTheTop)
{
    SurfaceBuffer source(D3DFMT_A32B32G32R32F, 3);
    SurfaceBuffer destination(D3DFMT_A8R8G8B8, 3);
    std::unique_ptr<RowCodec> from = source.Codec();
    std::unique_ptr<RowCodec> to = destination.Codec();
    ASSERT_EQ(PrepareConversion(*to, *from), S_OK);
    EXPECT_EQ(to->ConversionSource(), ValueDomain::Float);
    EXPECT_EQ(from->ConversionSource(), ValueDomain(0));
    const FloatColor row[3] = {Color(kNaN, 2, -1, 0.5f), Color(0, 0, 0, kNaN), Color(1e30f, -1e30f, 0, 1)};
    to->StoreRow(0, 0, row);
    EXPECT_EQ(destination.Word(0), 0x80FFFF00u);
    EXPECT_EQ(destination.Word(1), 0xFF000000u);
    EXPECT_EQ(destination.Word(2), 0xFFFF0000u);
    EXPECT_EQ(row[0].G, 2.0f) << "the caller's row is not modified";
}

TEST(PrepareConversion, UnsignedIntoSignedAndBack)
{
    SurfaceBuffer unsignedSurface(D3DFMT_X8R8G8B8, 1);
    SurfaceBuffer signedSurface(D3DFMT_V8U8, 1);
    std::unique_ptr<RowCodec> u = unsignedSurface.Codec();
    std::unique_ptr<RowCodec> s = signedSurface.Codec();
    ASSERT_EQ(PrepareConversion(*s, *u), S_OK);
    const FloatColor grey = Color(0.5f, 1.0f, 0, 1);
    s->StoreRow(0, 0, &grey);
    EXPECT_EQ(signedSurface.Word(0), 0x7F00u) << "(0.5, 1) is (0, 1) in the signed domain";

    std::unique_ptr<RowCodec> u2 = unsignedSurface.Codec();
    ASSERT_EQ(PrepareConversion(*u2, *s), S_OK);
    // Signed (-1, 1, 0) converts to unsigned (0, 1, 0.5). In blue, 0.5 * 255 = 127.5 rounds to
    // 0x80.
    const FloatColor signedValue = Color(-1, 1, 0, 1);
    u2->StoreRow(0, 0, &signedValue);
    EXPECT_EQ(unsignedSurface.Word(0) & 0xFFFFFF, 0x00FF80u);
}

// Unsigned to unsigned leaves ConversionSource at 0, meaning no conversion step.
TEST(PrepareConversion, SameDomainWithoutGammaNeedsNothing)
{
    SurfaceBuffer a(D3DFMT_A8R8G8B8, 2), b(D3DFMT_R5G6B5, 2), f(D3DFMT_R32F, 2);
    std::unique_ptr<RowCodec> ca = a.Codec(), cb = b.Codec(), cf = f.Codec();
    EXPECT_EQ(PrepareConversion(*ca, *cb), S_OK);
    EXPECT_EQ(ca->ConversionSource(), ValueDomain(0));
    EXPECT_EQ(PrepareConversion(*cf, *ca), S_OK);
    EXPECT_EQ(cf->ConversionSource(), ValueDomain(0)) << "a Float codec never converts";
}

TEST(Gamma, TablesAndInterpolation)
{
    const float* encode = GammaEncodeTable();
    const float* decode = GammaDecodeTable();
    // Entry 255 repeats entry 254's 1.0, so lookups at or beyond the top still read 1.0.
    EXPECT_EQ(encode[0], 0.0f);
    EXPECT_EQ(encode[254], 1.0f);
    EXPECT_EQ(encode[255], 1.0f);
    EXPECT_EQ(decode[255], 1.0f);
    EXPECT_FLOAT_EQ(encode[127], float(std::pow(127.0 / 254.0, 1.0 / 1.1)));
    EXPECT_FLOAT_EQ(decode[127], float(std::pow(127.0 / 254.0, 1.1)));
    // x = 0.25: t = 254 * 0.5 = 127 exactly, so the table entry itself.
    EXPECT_EQ(GammaEncodeValue(0.25f), encode[127]);
    // For 0.5 the table position is 63.5, half-way between entries 63 and 64, so the result is
    // their average.
    EXPECT_EQ(GammaDecodeValue(0.5f), decode[63] + (decode[64] - decode[63]) * 0.5f);
    // Outside [0, 1] the lookups stay inside the tables.
    EXPECT_EQ(GammaEncodeValue(-1.0f), 0.0f);
    EXPECT_EQ(GammaEncodeValue(4.0f), 1.0f);
    // A NaN gamma lookup gives 0, unlike DomainConvert's Float clamp, which sends NaN to the top.
    EXPECT_EQ(GammaDecodeValue(kNaN), 0.0f);
    EXPECT_EQ(GammaDecodeValue(1e30f), 1.0f);
}

TEST(Gamma, SrgbStoreEncodesAndLoadDecodes)
{
    SurfaceBuffer surface(D3DFMT_A8R8G8B8, 1);
    surface.region.Srgb = 1;
    std::unique_ptr<RowCodec> codec = surface.Codec();
    SurfaceBuffer linear(D3DFMT_A8R8G8B8, 1);
    std::unique_ptr<RowCodec> source = linear.Codec();
    ASSERT_EQ(PrepareConversion(*codec, *source), S_OK);  // allocates the scratch row
    // With only one side sRGB, the square pair stays off.
    EXPECT_FALSE(codec->SquareGammaPair());
    const FloatColor value = Color(0.25f, 0.25f, 0.25f, 0.25f);
    codec->StoreRow(0, 0, &value);
    const uint32_t encoded = uint32_t(GammaEncodeValue(0.25f) * 255.0f + 0.5f);
    EXPECT_EQ(surface.Word(0), 0x40000000u | encoded << 16 | encoded << 8 | encoded) << "alpha is not encoded";
    FloatColor loaded{};
    codec->LoadRow(0, 0, &loaded);
    EXPECT_NEAR(loaded.R, 0.25f, 0.01f);
    EXPECT_EQ(loaded.A, 64 * 0.003921569f);
}

// When both sides are sRGB, the square pair is used on both codecs. Storing 0.25 then writes
// sqrt(0.25) = 0.5, which is 0x80 in red, while 0 and 1 map to themselves.
TEST(Gamma, BothSidesEncodedUseTheSquarePair)
{
    SurfaceBuffer a(D3DFMT_A8R8G8B8, 1), b(D3DFMT_X8R8G8B8, 1);
    a.region.Srgb = 1;
    b.region.Srgb = 1;
    std::unique_ptr<RowCodec> source = a.Codec(), destination = b.Codec();
    ASSERT_EQ(PrepareConversion(*destination, *source), S_OK);
    EXPECT_TRUE(source->SquareGammaPair());
    EXPECT_TRUE(destination->SquareGammaPair());
    const FloatColor value = Color(0.25f, 0.0f, 1.0f, 1.0f);
    destination->StoreRow(0, 0, &value);
    EXPECT_EQ(b.Word(0) & 0xFFFFFF, 0x8000FFu) << "sqrt(0.25) = 0.5";
}

// sRGB is dropped by V8U8, Q8W8V8U8 and CxV8U8 but kept by L6V5U5 and by the unsigned and float
// formats tested.
TEST(Gamma, SignedCodecsDropSrgbExceptL6V5U5)
{
    const struct {
        uint32_t format;
        bool keeps;
    } cases[] = {{D3DFMT_V8U8, false},   {D3DFMT_Q8W8V8U8, false}, {D3DFMT_L6V5U5, true},
                 {D3DFMT_CxV8U8, false}, {D3DFMT_A8R8G8B8, true},  {D3DFMT_R16F, true}};
    for (const auto& c : cases) {
        SurfaceBuffer surface(c.format, 1);
        surface.region.Srgb = 1;
        EXPECT_EQ(surface.Codec()->Srgb(), c.keeps) << FormatName(c.format);
    }
}

// PrepareConversion is never called here, so the key must be prepared through the sRGB path
// without the scratch row. The codec must still be created, and the matching texel must load as
// transparent black.
TEST(Gamma, KeyPreparedThroughAnSrgbCodecWithoutScratchRow)
{
    SurfaceBuffer surface(D3DFMT_A8R8G8B8, 2);
    surface.region.Srgb = 1;
    surface.region.ColorKey = 0xFF808080u;
    surface.SetWord(0, 0, 0xFF808080u);
    std::unique_ptr<RowCodec> codec = surface.Codec();
    ASSERT_NE(codec, nullptr);
    FloatColor row[2];
    codec->LoadRow(0, 0, row);
    EXPECT_EQ(row[0], Color(0, 0, 0, 0));
}

TEST(RowCodec, BoxIsRebasedAndRowsAddressedByPitch)
{
    // 4 x 3 x 2 surface of A8, box (1, 1, 0) to (3, 3, 2).
    SurfaceBuffer surface(D3DFMT_A8, 4, 3, 2);
    // Each byte holds its own offset, so a loaded alpha of k/255 shows exactly which byte was
    // read.
    for (size_t i = 0; i < surface.bytes.size(); ++i) surface.bytes[i] = uint8_t(i);
    surface.region.Box = RegionBox{1, 1, 3, 3, 0, 2};
    std::unique_ptr<RowCodec> codec = surface.Codec();
    ASSERT_NE(codec, nullptr);
    EXPECT_EQ(codec->Width(), 2u);
    EXPECT_EQ(codec->Height(), 2u);
    EXPECT_EQ(codec->Depth(), 2u);
    EXPECT_EQ(codec->Box().Left, 0u);
    FloatColor row[2];
    codec->LoadRow(1, 1, row);  // slice 1, row 2, pixels 1 and 2: bytes 12 + 8 + 1
    EXPECT_EQ(row[0].A, 21 * 0.003921569f);
    EXPECT_EQ(row[1].A, 22 * 0.003921569f);
    const FloatColor ones[2] = {Color(0, 0, 0, 1), Color(0, 0, 0, 1)};
    // Box row 0 of slice 0 is surface row 1, so only bytes 5 and 6 are written; bytes 4 and 7,
    // beside the box, keep their offsets.
    codec->StoreRow(0, 0, ones);
    EXPECT_EQ(surface.bytes[4], 4);
    EXPECT_EQ(surface.bytes[5], 255);
    EXPECT_EQ(surface.bytes[6], 255);
    EXPECT_EQ(surface.bytes[7], 7);
}

// Row and slice indices are checked against the box: y = 2 on a 2-row codec and slice 1 on a
// 1-slice codec both give E_INVALIDARG, and memory stays all zero.
TEST(RowCodec, RowsOutsideTheBoxAreRefused)
{
    SurfaceBuffer surface(D3DFMT_A8R8G8B8, 2, 2);
    std::unique_ptr<RowCodec> codec = surface.Codec();
    FloatColor row[2] = {Color(1, 1, 1, 1), Color(1, 1, 1, 1)};
    EXPECT_EQ(codec->StoreRow(2, 0, row), E_INVALIDARG);
    EXPECT_EQ(codec->LoadRow(0, 1, row), E_INVALIDARG);
    for (uint8_t b : surface.bytes) EXPECT_EQ(b, 0);
}

TEST(RowCodec, BoxesOutsideTheExtentYieldNoCodec)
{
    // In order: right past the width, left beyond right, back past the depth, and bottom past the
    // height. Each box, like a region without memory, makes Codec() return null.
    const RegionBox boxes[] = {{0, 0, 5, 2, 0, 1}, {3, 0, 2, 2, 0, 1}, {0, 0, 2, 2, 0, 2}, {0, 1, 2, 3, 0, 1}};
    for (const RegionBox& box : boxes) {
        SurfaceBuffer surface(D3DFMT_A8R8G8B8, 4, 2);
        surface.region.Box = box;
        EXPECT_EQ(surface.Codec(), nullptr) << box.Left << "," << box.Top << "," << box.Right << "," << box.Bottom;
    }
    SurfaceBuffer noMemory(D3DFMT_A8R8G8B8, 4, 2);
    noMemory.region.Bits = nullptr;
    EXPECT_EQ(noMemory.Codec(), nullptr);
}

}  // namespace
