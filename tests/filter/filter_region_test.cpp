// FilterRegion's entry: flag checks, the switches it sets on the regions,
// missing codecs, the choice of strategy, and the pixel-for-pixel strategies
// (raw copy, same-size conversion, none, point).
#include <gtest/gtest.h>

#include "filter_surface.h"
#include "pixel/gamma.h"

namespace {

TEST(FilterFlags, BadValuesAreRejectedWithoutTouchingAnything)
{
    // Each value here must be refused with D3DERR_INVALIDCALL. Among them, 0x800004 and 0x1000004
    // fail while 0x7F0004 in the good list passes.
    const uint32_t bad[] = {0, 6, 0xFF, 0x10000, 0x10006, 0x800000, 0x800004, 0x1000004, 0xFFFFFFFF};
    for (uint32_t flags : bad) {
        FilterSurface source(D3DFMT_A8R8G8B8, 2, 2);
        source.Fill(1);
        FilterSurface destination(D3DFMT_A8R8G8B8, 2, 2);
        // 7 is a marker value. The call must refuse before it rewrites any region switch, so the
        // marker must survive.
        destination.region.Dither = 7;
        EXPECT_EQ(Filter(destination, source, flags), D3DERR_INVALIDCALL) << std::hex << flags;
        // A new surface reads zero, so a zero word here shows nothing was written.
        EXPECT_EQ(destination.Word(0, 0), 0u);
        EXPECT_EQ(destination.region.Dither, 7u) << "the regions are left alone";
    }
    const uint32_t good[] = {1, 2, 3, 4, 5, 0x7F0004, 0x10001};
    for (uint32_t flags : good) {
        FilterSurface source(D3DFMT_A8R8G8B8, 2, 2);
        FilterSurface destination(D3DFMT_A8R8G8B8, 2, 2);
        EXPECT_EQ(Filter(destination, source, flags), S_OK) << std::hex << flags;
    }
}

TEST(FilterFlags, OptionsReachTheRegions)
{
    struct Case {
        uint32_t flags;
        uint32_t sourceSrgb, destinationSrgb, dither, diffuse;
    };
    // Each flag sets only its own switch. The first case shows that with no option flag, all four
    // switches end up 0.
    const Case cases[] = {
        {FilterPoint, 0, 0, 0, 0},
        {FilterPoint | FilterSrgbIn, 1, 0, 0, 0},
        {FilterPoint | FilterSrgbOut, 0, 1, 0, 0},
        {FilterPoint | FilterDither, 0, 0, 1, 0},
        {FilterPoint | FilterDitherDiffusion, 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        FilterSurface source(D3DFMT_A8R8G8B8, 2, 2);
        FilterSurface destination(D3DFMT_R5G6B5, 2, 2);
        // Switches left over from an earlier call are overwritten, not kept.
        source.region.Srgb = destination.region.Srgb = destination.region.Dither = 1;
        destination.region.DiffuseError = 1;
        ASSERT_EQ(Filter(destination, source, c.flags), S_OK);
        EXPECT_EQ(source.region.Srgb, c.sourceSrgb);
        EXPECT_EQ(destination.region.Srgb, c.destinationSrgb);
        EXPECT_EQ(destination.region.Dither, c.dither);
        EXPECT_EQ(destination.region.DiffuseError, c.diffuse);
    }
}

TEST(FilterCodecs, FormatsWithoutACodecFailCleanly)
{
    // D24S8 and an arbitrary code both lack a codec. Each must fail with E_FAIL whether it is the
    // source or the destination.
    const uint32_t missing[] = {D3DFMT_D24S8, 0x12345678};
    for (uint32_t format : missing) {
        FilterSurface other(D3DFMT_A8R8G8B8, 4, 4);
        other.Fill(2);
        const std::vector<uint8_t> before = other.bytes;
        SurfaceRegion odd = other.region;
        odd.Format = format;
        // FilterRegion is called on the bare regions. The odd region shares the other surface's
        // bytes, so the byte comparison also covers the case where the odd one is the destination.
        EXPECT_EQ(FilterRegion(other.region, odd, FilterTriangle), E_FAIL) << format;
        EXPECT_EQ(FilterRegion(odd, other.region, FilterTriangle), E_FAIL) << format;
        EXPECT_EQ(other.bytes, before);
    }
}

TEST(FilterCodecs, DxtDestinationsWithoutAnEncoderFailWithoutWriting)
{
    // Loads of DXT exist; stores do not yet. Anything but a raw copy into DXT
    // needs them and must report failure rather than success with nothing written.
    FilterSurface source(D3DFMT_A8R8G8B8, 8, 8);
    source.Fill(3);
    FilterSurface destination(D3DFMT_DXT1, 8, 8);
    // used is preset to RawCopy so that a failing call is seen overwriting it with NoneAccepted.
    FilterStrategy used = FilterStrategy::RawCopy;
    const HRESULT hr = Filter(destination, source, FilterTriangle, &used);
    // Either outcome passes: success must have gone through SameSize, and failure must leave the
    // destination all zero.
    if (hr == S_OK) {
        EXPECT_EQ(used, FilterStrategy::SameSize);  // the encoder has landed
    } else {
        EXPECT_EQ(hr, E_FAIL);
        EXPECT_EQ(used, FilterStrategy::NoneAccepted);
        EXPECT_EQ(destination.bytes, std::vector<uint8_t>(destination.bytes.size(), 0));
    }
}

// Which strategy takes a job, by sizes, formats and filter type.
struct ChoiceCase {
    const char* name;
    uint32_t sourceFormat;
    uint32_t sw, sh, sd;
    uint32_t destinationFormat;
    uint32_t dw, dh, dd;
    uint32_t flags;
    FilterStrategy expected;
};

class StrategyChoice : public testing::TestWithParam<ChoiceCase> {};

TEST_P(StrategyChoice, FirstAcceptingStrategyDoesTheJob)
{
    const ChoiceCase& c = GetParam();
    FilterSurface source(c.sourceFormat, c.sw, c.sh, c.sd);
    source.Fill(4);
    FilterSurface destination(c.destinationFormat, c.dw, c.dh, c.dd);
    // Preset to NoneAccepted so a strategy that never reports itself fails the check below.
    FilterStrategy used = FilterStrategy::NoneAccepted;
    EXPECT_EQ(Filter(destination, source, c.flags, &used), S_OK);
    EXPECT_EQ(used, c.expected);
}

// Matching format and size give RawCopy whatever the filter. A format change or sRGB mismatch at
// the same size gives SameSize for every filter. Box runs only on a halving, where 7 gives 3, 5
// gives 2 and a size of 1 may stay 1. 100 to 60 and upscales fall back to Triangle2D, as does 3D
// with depth 2 kept at 2.
const ChoiceCase kChoiceCases[] = {
    {"SameFormatSameSize", D3DFMT_A8R8G8B8, 4, 4, 1, D3DFMT_A8R8G8B8, 4, 4, 1, FilterTriangle, FilterStrategy::RawCopy},
    {"ConversionPoint", D3DFMT_A8R8G8B8, 256, 256, 1, D3DFMT_X8R8G8B8, 256, 256, 1, FilterPoint,
     FilterStrategy::SameSize},
    {"ConversionNone", D3DFMT_A8R8G8B8, 256, 256, 1, D3DFMT_X8R8G8B8, 256, 256, 1, FilterNone,
     FilterStrategy::SameSize},
    {"ConversionLinear", D3DFMT_A8R8G8B8, 256, 256, 1, D3DFMT_X8R8G8B8, 256, 256, 1, FilterLinear,
     FilterStrategy::SameSize},
    {"ConversionTriangle", D3DFMT_A8R8G8B8, 256, 256, 1, D3DFMT_X8R8G8B8, 256, 256, 1, FilterTriangle,
     FilterStrategy::SameSize},
    {"ConversionBox", D3DFMT_A8R8G8B8, 256, 256, 1, D3DFMT_X8R8G8B8, 256, 256, 1, FilterBox, FilterStrategy::SameSize},
    {"SrgbDiffers", D3DFMT_A8R8G8B8, 4, 4, 1, D3DFMT_A8R8G8B8, 4, 4, 1, FilterPoint | FilterSrgbIn,
     FilterStrategy::SameSize},
    {"None", D3DFMT_A8R8G8B8, 4, 4, 1, D3DFMT_A8R8G8B8, 8, 8, 1, FilterNone, FilterStrategy::NoScaling},
    {"Point", D3DFMT_A8R8G8B8, 3, 3, 1, D3DFMT_A8R8G8B8, 2, 2, 1, FilterPoint, FilterStrategy::Point},
    {"Box", D3DFMT_A8R8G8B8, 8, 8, 1, D3DFMT_A8R8G8B8, 4, 4, 1, FilterBox, FilterStrategy::Box2D},
    {"BoxOdd", D3DFMT_A8R8G8B8, 7, 5, 1, D3DFMT_A8R8G8B8, 3, 2, 1, FilterBox, FilterStrategy::Box2D},
    {"BoxKeepsOne", D3DFMT_A8R8G8B8, 1, 8, 1, D3DFMT_A8R8G8B8, 1, 4, 1, FilterBox, FilterStrategy::Box2D},
    {"BoxOtherRatio", D3DFMT_A8R8G8B8, 100, 100, 1, D3DFMT_A8R8G8B8, 60, 60, 1, FilterBox, FilterStrategy::Triangle2D},
    {"BoxUpscale", D3DFMT_A8R8G8B8, 4, 4, 1, D3DFMT_A8R8G8B8, 8, 8, 1, FilterBox, FilterStrategy::Triangle2D},
    {"Box3D", D3DFMT_A8R8G8B8, 4, 4, 4, D3DFMT_A8R8G8B8, 2, 2, 2, FilterBox, FilterStrategy::Box3D},
    {"Box3DOddDepth", D3DFMT_A8R8G8B8, 4, 4, 3, D3DFMT_A8R8G8B8, 2, 2, 1, FilterBox, FilterStrategy::Box3D},
    {"Box3DDepthKept", D3DFMT_A8R8G8B8, 4, 4, 2, D3DFMT_A8R8G8B8, 2, 2, 2, FilterBox, FilterStrategy::Triangle3D},
    {"Linear", D3DFMT_A8R8G8B8, 2, 2, 1, D3DFMT_A8R8G8B8, 4, 4, 1, FilterLinear, FilterStrategy::Linear2D},
    {"Linear3D", D3DFMT_A8R8G8B8, 2, 2, 2, D3DFMT_A8R8G8B8, 4, 4, 3, FilterLinear, FilterStrategy::Linear3D},
    {"Triangle", D3DFMT_A8R8G8B8, 8, 8, 1, D3DFMT_A8R8G8B8, 3, 5, 1, FilterTriangle, FilterStrategy::Triangle2D},
    {"Triangle3D", D3DFMT_A8R8G8B8, 8, 8, 2, D3DFMT_A8R8G8B8, 3, 5, 1, FilterTriangle, FilterStrategy::Triangle3D},
    {"DxtAlignedRawCopy", D3DFMT_DXT1, 8, 8, 1, D3DFMT_DXT1, 8, 8, 1, FilterTriangle, FilterStrategy::RawCopy},
    {"DxtDecodeIntoPixels", D3DFMT_DXT5, 8, 8, 1, D3DFMT_A8R8G8B8, 4, 4, 1, FilterBox, FilterStrategy::Box2D},
};

// Each case's name becomes its test name, so a failure names the row of the table.
INSTANTIATE_TEST_SUITE_P(Filter, StrategyChoice, testing::ValuesIn(kChoiceCases),
                         [](const testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.name); });

TEST(RawCopy, MovesBytesOfTheBoxes)
{
    FilterSurface source(D3DFMT_R5G6B5, 6, 5);
    source.Fill(5);
    FilterSurface destination(D3DFMT_R5G6B5, 8, 8);
    // Both boxes are 3 x 3. Destination (5, 0) takes source (1, 2), hence the offsets x - 4 and y
    // + 2 below.
    source.region.Box = RegionBox{1, 2, 4, 5, 0, 1};
    destination.region.Box = RegionBox{5, 0, 8, 3, 0, 1};
    FilterStrategy used;
    ASSERT_EQ(Filter(destination, source, FilterPoint, &used), S_OK);
    EXPECT_EQ(used, FilterStrategy::RawCopy);
    for (uint32_t y = 0; y < 8; ++y) {
        for (uint32_t x = 0; x < 8; ++x) {
            // Pixels outside the destination box must stay at the zero of a new surface.
            const bool inside = x >= 5 && y < 3;
            EXPECT_EQ(destination.Word(x, y), inside ? source.Word(x - 4, y + 2) : 0u) << x << ", " << y;
        }
    }
}

TEST(RawCopy, DxtNeedsBlockAlignedBoxes)
{
    // 8 x 8 aligned: the blocks move as they are.
    FilterSurface source(D3DFMT_DXT1, 8, 8);
    source.Fill(6);
    FilterSurface destination(D3DFMT_DXT1, 8, 8);
    FilterStrategy used;
    ASSERT_EQ(Filter(destination, source, FilterBox, &used), S_OK);
    EXPECT_EQ(used, FilterStrategy::RawCopy);
    EXPECT_EQ(destination.bytes, source.bytes);

    // A 4 x 4 aligned sub-box: one block row of one block, at its place.
    FilterSurface wide(D3DFMT_DXT3, 12, 8);
    wide.Fill(7);
    FilterSurface target(D3DFMT_DXT3, 8, 8);
    // The source box is DXT block column 2 of block row 1, and the target box is block column 1 of
    // block row 0.
    wide.region.Box = RegionBox{8, 4, 12, 8, 0, 1};
    target.region.Box = RegionBox{4, 0, 8, 4, 0, 1};
    ASSERT_EQ(Filter(target, wide, FilterPoint, &used), S_OK);
    EXPECT_EQ(used, FilterStrategy::RawCopy);
    // Each DXT3 block takes 16 bytes, so target offset 16 is the second block of row 0. Source
    // offset rowPitch + 32 is the third block of block row 1.
    EXPECT_EQ(0, std::memcmp(target.bytes.data() + 16, wide.bytes.data() + wide.rowPitch + 32, 16));
    // Block 0 of the target lies outside its box and must keep its zero bytes.
    EXPECT_EQ(target.bytes[0], 0);

    // 6 x 6 (edges not on block boundaries): decoded and re-encoded through
    // the same-size conversion, which needs the DXT encoder.
    FilterSurface odd(D3DFMT_DXT1, 6, 6);
    odd.Fill(8);
    FilterSurface oddTarget(D3DFMT_DXT1, 6, 6);
    // A 6-wide surface has edges inside a 4 x 4 block, so raw copy must refuse and the job falls
    // to the same-size conversion.
    const HRESULT hr = Filter(oddTarget, odd, FilterBox, &used);
    EXPECT_NE(used, FilterStrategy::RawCopy);
    if (hr == S_OK) {
        EXPECT_EQ(used, FilterStrategy::SameSize);
    } else {
        EXPECT_EQ(hr, E_FAIL);
        EXPECT_EQ(oddTarget.bytes, std::vector<uint8_t>(oddTarget.bytes.size(), 0));
    }
}

TEST(RawCopy, PalettesMustMatchEntryForEntry)
{
    PALETTEENTRY sourcePalette[256];
    PALETTEENTRY destinationPalette[256];
    for (int i = 0; i < 256; ++i) {
        // The first byte of each entry is its own index, so all 256 entries differ and each colour
        // maps back to one index.
        sourcePalette[i] = PALETTEENTRY{uint8_t(i), uint8_t(255 - i), uint8_t(i / 2), 255};
        destinationPalette[i] = sourcePalette[i];
    }
    FilterSurface source(D3DFMT_P8, 4, 1);
    const uint8_t indices[4] = {200, 3, 199, 201};
    std::memcpy(source.bytes.data(), indices, 4);
    source.region.Palette = sourcePalette;
    FilterSurface destination(D3DFMT_P8, 4, 1);
    destination.region.Palette = destinationPalette;

    FilterStrategy used;
    ASSERT_EQ(Filter(destination, source, FilterPoint, &used), S_OK);
    EXPECT_EQ(used, FilterStrategy::RawCopy);
    EXPECT_EQ(destination.bytes, source.bytes);

    // Entry 200 of the destination now names another colour: indices are
    // re-matched through FloatColor, and 200's colour lands on entry 0 of the
    // destination, whose colour it is now.
    destinationPalette[0] = sourcePalette[200];
    destinationPalette[200] = PALETTEENTRY{1, 2, 3, 4};
    // 0xEE matches none of the expected bytes, so every byte must be rewritten for the check to
    // pass.
    std::fill(destination.bytes.begin(), destination.bytes.end(), uint8_t(0xEE));
    ASSERT_EQ(Filter(destination, source, FilterPoint, &used), S_OK);
    // The palettes no longer match entry for entry, so raw copy must refuse. Indices 3, 199 and
    // 201 still name the same colours on both sides.
    EXPECT_EQ(used, FilterStrategy::SameSize);
    EXPECT_EQ(destination.bytes, (std::vector<uint8_t>{0, 3, 199, 201}));
}

TEST(RawCopy, NotWithAColorKeyOnTheSource)
{
    FilterSurface source(D3DFMT_A8R8G8B8, 2, 1);
    source.SetWord(0, 0, 0xFF00FF00u);
    source.SetWord(1, 0, 0xFF102030u);
    // The key equals the first texel, which rules out raw copy even though format and size match.
    source.region.ColorKey = 0xFF00FF00u;
    FilterSurface destination(D3DFMT_A8R8G8B8, 2, 1);
    FilterStrategy used;
    ASSERT_EQ(Filter(destination, source, FilterNone, &used), S_OK);
    EXPECT_EQ(used, FilterStrategy::SameSize);
    EXPECT_EQ(destination.Word(0, 0), 0u) << "the keyed texel becomes transparent black";
    EXPECT_EQ(destination.Word(1, 0), 0xFF102030u);
}

TEST(SameSize, ConvertsEveryPixelWhateverTheFilter)
{
    const uint32_t types[] = {FilterNone, FilterPoint, FilterLinear, FilterTriangle, FilterBox};
    for (uint32_t type : types) {
        // The source is 256 x 256 so the conversion runs over many rows. The checks sample a grid
        // with steps of 17 and 13.
        FilterSurface source(D3DFMT_A8R8G8B8, 256, 256);
        source.Fill(9);
        FilterSurface destination(D3DFMT_X8R8G8B8, 256, 256);
        ASSERT_EQ(Filter(destination, source, type), S_OK);
        for (uint32_t y = 0; y < 256; y += 17) {
            for (uint32_t x = 0; x < 256; x += 13) {
                // The conversion keeps the low 24 bits and the destination's top byte reads zero.
                ASSERT_EQ(destination.Word(x, y), source.Word(x, y) & 0x00FFFFFFu) << type << ": " << x << ", " << y;
            }
        }
    }
}

TEST(SameSize, GammaOnBothSidesIsSkipped)
{
    // sRGB in and out on a pixel-for-pixel move: the codes pass unchanged
    // (a conversion through linear light would round some of them).
    FilterSurface source(D3DFMT_A8R8G8B8, 64, 4);
    source.Fill(10);
    // The channel order differs, so the job is not a raw copy. Load compares the results as
    // FloatColor.
    FilterSurface destination(D3DFMT_A8B8G8R8, 64, 4);
    ASSERT_EQ(Filter(destination, source, FilterTriangle | FilterSrgbIn | FilterSrgbOut), S_OK);
    EXPECT_EQ(destination.Load(), source.Load());
}

TEST(FilterNone, CopiesTheOverlapAndClearsTheRest)
{
    FilterSurface source(D3DFMT_A8R8G8B8, 4, 4);
    source.Fill(11);
    FilterSurface destination(D3DFMT_A8R8G8B8, 8, 8);
    // The seeded fill ensures that both the overlap and the cleared area are really written.
    destination.Fill(12);  // old contents must all be overwritten
    ASSERT_EQ(Filter(destination, source, FilterNone), S_OK);
    for (uint32_t y = 0; y < 8; ++y) {
        for (uint32_t x = 0; x < 8; ++x) {
            const uint64_t want = x < 4 && y < 4 ? source.Word(x, y) : 0u;
            EXPECT_EQ(destination.Word(x, y), want) << x << ", " << y;
        }
    }

    // Smaller destination and more slices: the origin corner, then zero slices.
    FilterSurface big(D3DFMT_A8R8G8B8, 8, 8, 1);
    big.Fill(13);
    // The destination is narrower, shorter and two slices deep. Slice 0 takes the source's origin
    // corner, and slice 1 lies outside the source, so it must be zeroed.
    FilterSurface deep(D3DFMT_A8R8G8B8, 3, 2, 2);
    deep.Fill(14);
    ASSERT_EQ(Filter(deep, big, FilterNone), S_OK);
    for (uint32_t y = 0; y < 2; ++y) {
        for (uint32_t x = 0; x < 3; ++x) {
            EXPECT_EQ(deep.Word(x, y, 0), big.Word(x, y));
            EXPECT_EQ(deep.Word(x, y, 1), 0u);
        }
    }
}

TEST(FilterPoint, StepsFromZeroInFixedPoint)
{
    // 3 -> 2: step 98304, samples at 0 and 1.5, truncated to columns 0 and 1.
    FilterSurface source(D3DFMT_L8, 3, 3);
    for (uint32_t y = 0; y < 3; ++y) {
        // Each value encodes its own coordinates as 10 * row + column, so a wrong sample shows
        // which pixel was read.
        for (uint32_t x = 0; x < 3; ++x) source.SetWord(x, y, 10 * y + x);
    }
    FilterSurface destination(D3DFMT_L8, 2, 2);
    ASSERT_EQ(Filter(destination, source, FilterPoint), S_OK);
    EXPECT_EQ(destination.Word(0, 0), 0u);
    EXPECT_EQ(destination.Word(1, 0), 1u);
    EXPECT_EQ(destination.Word(0, 1), 10u);
    EXPECT_EQ(destination.Word(1, 1), 11u);

    // 2 -> 5 (step 26214): 0, 0, 0, 1, 1.
    FilterSurface narrow(D3DFMT_L8, 2, 1);
    narrow.SetWord(0, 0, 40);
    narrow.SetWord(1, 0, 90);
    FilterSurface wide(D3DFMT_L8, 5, 1);
    ASSERT_EQ(Filter(wide, narrow, FilterPoint), S_OK);
    EXPECT_EQ(wide.bytes, (std::vector<uint8_t>{40, 40, 40, 90, 90}));
}

TEST(FilterPoint, LargeSourcesStepPastSixteenBits)
{
    // 70000 -> 2: samples at 0 and 35000 (a 32-bit step would wrap).
    FilterSurface source(D3DFMT_L8, 70000, 1);
    // Only pixels 35000 and 0 hold non-zero values, so a sample landing anywhere else reads 0 and
    // shows the error.
    source.SetWord(35000, 0, 77);
    source.SetWord(0, 0, 5);
    FilterSurface destination(D3DFMT_L8, 2, 1);
    ASSERT_EQ(Filter(destination, source, FilterPoint), S_OK);
    EXPECT_EQ(destination.bytes, (std::vector<uint8_t>{5, 77}));
}

TEST(FilterSwitches, SrgbDecodesOnLoadAndEncodesOnStore)
{
    FilterSurface source(D3DFMT_L8, 4, 1);
    source.bytes = {0, 64, 128, 255};
    FilterSurface linear(D3DFMT_A32B32G32R32F, 4, 1);
    ASSERT_EQ(Filter(linear, source, FilterPoint | FilterSrgbIn), S_OK);
    for (uint32_t x = 0; x < 4; ++x) {
        // The expected value multiplies by the same near-reciprocal of 255. The exact equality
        // assumes the L8 load computes the code this way.
        const float code = float(source.bytes[x]) * 0.003921569f;
        EXPECT_EQ(linear.Float(x).R, GammaDecodeValue(code)) << x;
    }

    FilterSurface encoded(D3DFMT_L8, 4, 1);
    ASSERT_EQ(Filter(encoded, linear, FilterPoint | FilterSrgbOut), S_OK);
    // A decode then encode round trip may move a code by at most one.
    for (uint32_t x = 0; x < 4; ++x) EXPECT_NEAR(encoded.bytes[x], source.bytes[x], 1) << x;
    EXPECT_GT(linear.Float(1).R, 0.0f);
    EXPECT_LT(linear.Float(1).R, 0.25f) << "64 decodes well below a quarter";
}

TEST(FilterSwitches, DitherAndDiffusionReachTheDestinationCodec)
{
    // A flat colour between two 5-bit codes: plain rounding gives one code
    // everywhere; ordered dither and error diffusion give a mixture, exactly
    // as a codec with the region's switch set stores it.
    const uint32_t sizes = 8;
    FilterSurface source(D3DFMT_A32B32G32R32F, sizes, sizes);
    for (uint32_t y = 0; y < sizes; ++y) {
        // 0.3 * 31 = 9.3 lies between the 5-bit codes 9 and 10, so plain rounding gives 9
        // everywhere while dithered stores mix 9 and 10.
        for (uint32_t x = 0; x < sizes; ++x) source.SetFloat(x, y, FloatColor{0.3f, 0.3f, 0.3f, 1.0f});
    }
    struct Case {
        uint32_t flag;
        // A pointer to the region switch the flag should set; nullptr marks the plain case.
        uint32_t SurfaceRegion::*field;
    };
    const Case cases[] = {
        {0, nullptr}, {FilterDither, &SurfaceRegion::Dither}, {FilterDitherDiffusion, &SurfaceRegion::DiffuseError}};
    std::vector<std::vector<uint8_t>> results;
    for (const Case& c : cases) {
        FilterSurface destination(D3DFMT_R5G6B5, sizes, sizes);
        ASSERT_EQ(Filter(destination, source, FilterPoint | c.flag), S_OK);
        FilterSurface expected(D3DFMT_R5G6B5, sizes, sizes);
        // The expected bytes come from running the codecs directly with the same switch set. The
        // destination must match that exactly, not just differ from plain rounding.
        if (c.field != nullptr) expected.region.*c.field = 1;
        std::unique_ptr<RowCodec> from = CreateRowCodec(source.region);
        std::unique_ptr<RowCodec> to = CreateRowCodec(expected.region);
        // The conversion is prepared before any row moves, then rows go through one at a time
        // starting at column 0.
        ASSERT_EQ(PrepareConversion(*to, *from), S_OK);
        std::vector<FloatColor> row(sizes);
        for (uint32_t y = 0; y < sizes; ++y) {
            from->LoadRow(y, 0, row.data());
            to->StoreRow(y, 0, row.data());
        }
        EXPECT_EQ(destination.bytes, expected.bytes) << c.flag;
        results.push_back(destination.bytes);
    }
    // All three results must differ pairwise, so each switch has a visible effect.
    EXPECT_NE(results[0], results[1]);
    EXPECT_NE(results[0], results[2]);
    EXPECT_NE(results[1], results[2]);
}

}  // namespace

namespace {

TEST(FilterEmpty, NothingCannotBeScaledIntoSomething)
{
    const uint32_t types[] = {FilterPoint, FilterLinear, FilterTriangle, FilterBox};
    for (uint32_t type : types) {
        FilterSurface source(D3DFMT_A8R8G8B8, 4, 4);
        // Left and right are both 2, so the source box has rows but no columns.
        source.region.Box = RegionBox{2, 1, 2, 3, 0, 1};  // no columns
        FilterSurface destination(D3DFMT_A8R8G8B8, 4, 4);
        destination.Fill(30);
        const std::vector<uint8_t> before = destination.bytes;
        EXPECT_EQ(Filter(destination, source, type), E_FAIL) << type;
        EXPECT_EQ(destination.bytes, before);
    }
    FilterSurface source(D3DFMT_A8R8G8B8, 4, 4);
    source.region.Box = RegionBox{2, 1, 2, 3, 0, 1};
    FilterSurface destination(D3DFMT_A8R8G8B8, 4, 4);
    destination.Fill(31);
    // With FilterNone an empty source succeeds: the overlap is empty, so the whole destination is
    // cleared to zero.
    EXPECT_EQ(Filter(destination, source, FilterNone), S_OK);
    EXPECT_EQ(destination.bytes, std::vector<uint8_t>(destination.bytes.size(), 0));

    // An empty destination is done at once.
    FilterSurface full(D3DFMT_A8R8G8B8, 4, 4);
    FilterSurface none(D3DFMT_A8R8G8B8, 4, 4);
    // A right edge of 0 gives a zero-width destination, and Triangle returns S_OK with nothing to
    // do.
    none.region.Box = RegionBox{0, 0, 0, 4, 0, 1};
    EXPECT_EQ(Filter(none, full, FilterTriangle), S_OK);
}

}  // namespace
