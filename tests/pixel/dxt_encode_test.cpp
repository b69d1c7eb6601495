// DXT block encoding: the fixed blocks (all transparent, uniform, all
// opaque alpha), three-colour blocks and index 3, endpoint order per mode,
// the weighting of the endpoint search, alpha levels, dithering and the
// premultiplied formats, each checked on the bytes or through the decoder.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "pixel/dxt_block.h"
#include "test_surface.h"

namespace {

// Holds one encoded block. The accessors read the colour endpoints as little-endian 16-bit words
// starting at `offset`, and they read the colour and alpha indices in place. For DXT1 the offset
// is 0; for the other formats it is 8.
struct Block {
    uint8_t bytes[16];
    uint32_t Color0(uint32_t offset) const { return bytes[offset] | (bytes[offset + 1] << 8); }
    uint32_t Color1(uint32_t offset) const { return bytes[offset + 2] | (bytes[offset + 3] << 8); }
    // Each index byte holds four 2-bit texel indices, with the lowest bits first. For example,
    // texel 5 is in byte offset+5, at bits 2 and 3.
    uint32_t ColorIndex(uint32_t offset, uint32_t i) const { return (bytes[offset + 4 + i / 4] >> (2 * (i % 4))) & 3u; }
    uint32_t AlphaIndex(uint32_t i) const
    {
        // Alpha indices are 3 bits each and packed as two 24-bit groups. Texels 0 to 7 are in
        // bytes 2 to 4 and texels 8 to 15 in bytes 5 to 7. For example, texel 9 is in group 5,
        // shifted by 3.
        const uint32_t group = i < 8 ? 2 : 5;
        const uint32_t bits = bytes[group] | (bytes[group + 1] << 8) | (bytes[group + 2] << 16);
        return (bits >> (3 * (i % 8))) & 7u;
    }
};

// Pairs each format's encoder with its decoder. Every format other than DXT1 has its 8-byte alpha
// block in front, so its colour block starts at 8.
struct Codec {
    const char* name;
    EncodeBlockFunction encode;
    DecodeBlockFunction decode;
    uint32_t colorOffset;  // of the colour block in the block
};

const Codec kCodecs[] = {
    {"DXT1", EncodeBlockDxt1, DecodeBlockDxt1, 0}, {"DXT2", EncodeBlockDxt2, DecodeBlockDxt2, 8},
    {"DXT3", EncodeBlockDxt3, DecodeBlockDxt3, 8}, {"DXT4", EncodeBlockDxt4, DecodeBlockDxt4, 8},
    {"DXT5", EncodeBlockDxt5, DecodeBlockDxt5, 8},
};

// The 0xCD prefill makes any byte the encoder leaves unwritten show up as a mismatch against the
// expected bytes.
Block Encode(EncodeBlockFunction encode, const FloatColor* texels, bool dither = false)
{
    Block block;
    std::memset(block.bytes, 0xCD, sizeof block.bytes);
    encode(texels, block.bytes, dither);
    return block;
}

void Fill(FloatColor* texels, const FloatColor& c)
{
    for (int i = 0; i < 16; ++i) texels[i] = c;
}

// A colour ramp along one line through colour space, as smooth image blocks are.
void Ramp(FloatColor* texels, float alpha)
{
    for (int i = 0; i < 16; ++i) {
        // t is (column + row) / 6, which runs from 0 at texel 0 to 1 at texel 15. This gives seven
        // distinct colours on one straight line.
        const float t = float(i % 4 + i / 4) / 6.0f;
        texels[i] = Color(0.2f + 0.6f * t, 0.1f + 0.5f * t, 0.7f - 0.4f * t, alpha);
    }
}

TEST(EncodeBlockDxt1, AllTransparentGivesTheFixedBlockAndDecodesToClearBlack)
{
    // Dithered, alpha 0.49 would spread into some opaque texels; 0 stays clear.
    FloatColor texels[16];
    for (bool dither : {false, true}) {
        // Undithered, 0.49 is expected to count as transparent. The expected bytes are color0 0
        // and color1 0xFFFF, so three-colour mode is in effect, and every index is 3.
        Ramp(texels, dither ? 0.0f : 0.49f);
        const Block block = Encode(EncodeBlockDxt1, texels, dither);
        const uint8_t want[8] = {0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
        EXPECT_EQ(0, std::memcmp(block.bytes, want, 8)) << "dither " << dither;
        FloatColor decoded[16];
        DecodeBlockDxt1(block.bytes, decoded);
        for (int i = 0; i < 16; ++i) EXPECT_EQ(decoded[i], Color(0, 0, 0, 0)) << "texel " << i;
    }
}

TEST(EncodeBlockDxt1, SomeTransparentTexelsGiveThreeColorsAndIndexThreeForExactlyThose)
{
    // Bits 0, 5, 10 and 15 are set, which are the texels of the main diagonal.
    const uint32_t transparentMask = 0x8421u;  // the diagonal
    FloatColor texels[16];
    Ramp(texels, 1.0f);
    for (int i = 0; i < 16; ++i) {
        if ((transparentMask >> i) & 1u) texels[i].A = 0.2f;
    }
    for (bool dither : {false, true}) {
        const Block block = Encode(EncodeBlockDxt1, texels, dither);
        // In DXT1, color0 <= color1 selects three colours plus transparent black at index 3.
        EXPECT_LE(block.Color0(0), block.Color1(0)) << "three-colour mode";
        FloatColor decoded[16];
        DecodeBlockDxt1(block.bytes, decoded);
        for (uint32_t i = 0; i < 16; ++i) {
            const bool transparent = (transparentMask >> i) & 1u;
            EXPECT_EQ(block.ColorIndex(0, i) == 3, transparent) << "texel " << i << " dither " << dither;
            // Alpha 0.2 is expected to come back fully transparent, and every other texel fully
            // opaque.
            EXPECT_EQ(decoded[i].A, transparent ? 0.0f : 1.0f) << "texel " << i;
        }
    }
}

TEST(EncodeBlock, OpaqueBlocksUseFourColorsWithColor0AboveColor1)
{
    FloatColor texels[16];
    Ramp(texels, 1.0f);
    for (const Codec& c : kCodecs) {
        const Block block = Encode(c.encode, texels);
        // Strictly greater means four-colour mode. The check is the same for every format because
        // they all share one colour rule.
        EXPECT_GT(block.Color0(c.colorOffset), block.Color1(c.colorOffset)) << c.name;
    }
}

TEST(EncodeBlock, UniformOpaqueBlockKeepsOneEndpointAndDecodesToIts565Color)
{
    // 0.5, 0.25, 0.75 round to 16/31, 16/63, 23/31.
    FloatColor texels[16];
    Fill(texels, Color(0.5f, 0.25f, 0.75f, 1.0f));
    // 0.5*31 = 15.5 rounds to 16, 0.25*63 = 15.75 rounds to 16, and 0.75*31 = 23.25 rounds to 23.
    // Packed with red in bits 11-15, green in 5-10 and blue in 0-4, this gives 0x8217.
    const uint32_t want565 = (16u << 11) | (16u << 5) | 23u;
    for (const Codec& c : kCodecs) {
        SCOPED_TRACE(c.name);
        const Block block = Encode(c.encode, texels);
        EXPECT_EQ(block.Color0(c.colorOffset), want565);
        EXPECT_EQ(block.Color1(c.colorOffset), want565);
        // Both endpoints are equal, so every texel is expected to use index 0, which is color0
        // itself.
        for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(block.ColorIndex(c.colorOffset, i), 0u) << "texel " << i;
        FloatColor decoded[16];
        c.decode(block.bytes, decoded);
        for (uint32_t i = 0; i < 16; ++i) {
            // This is an exact float comparison, so each expected value is built the same way: the
            // code times the reciprocal step of its channel width.
            EXPECT_EQ(decoded[i], Color(16 * 0.032258064f, 16 * 0.015873017f, 23 * 0.032258064f, 1.0f)) << i;
        }
    }
}

// The endpoint search runs on weighted colours: saturated red and blue must
// come back at full code after unweighting, for any of the primaries.
TEST(EncodeBlock, EndpointsReturnFromWeightedSpaceUnscaled)
{
    struct Case {
        FloatColor color;
        uint32_t code;
    };
    // Each code is one channel at its full value in 5:6:5: red 31 in bits 11-15, green 63 in bits
    // 5-10, blue 31 in bits 0-4. White has all of them.
    const Case cases[] = {
        {{1, 0, 0, 1}, 0xF800},
        {{0, 1, 0, 1}, 0x07E0},
        {{0, 0, 1, 1}, 0x001F},
        {{1, 1, 1, 1}, 0xFFFF},
    };
    for (const Case& k : cases) {
        FloatColor texels[16];
        Fill(texels, k.color);
        const Block block = Encode(EncodeBlockDxt1, texels);
        EXPECT_EQ(block.Color0(0), k.code) << k.color;
        EXPECT_EQ(block.Color1(0), k.code) << k.color;
    }
    // Two colours: both endpoints exact, every texel on its own endpoint.
    FloatColor texels[16];
    // Texels 0, 3, 6, 9, 12 and 15 are red and the other ten are blue.
    for (int i = 0; i < 16; ++i) texels[i] = i % 3 == 0 ? Color(1, 0, 0, 1) : Color(0, 0, 1, 1);
    const Block block = Encode(EncodeBlockDxt1, texels);
    FloatColor decoded[16];
    DecodeBlockDxt1(block.bytes, decoded);
    // Exact equality holds only if both endpoints sit at full code and every index picks its own
    // endpoint, not an interpolated entry.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(decoded[i], texels[i]) << "texel " << i;
}

TEST(FitColorEndpoints, FollowsTheDiagonalTheColorsSpreadAlong)
{
    // Red rises while green falls: the endpoints must pair high red with low green.
    ColorPoint points[16];
    for (int i = 0; i < 16; ++i) {
        const float t = float(i) / 15.0f;
        // t runs from 0 to 1. Red rises from 0 to about 0.3, green falls from 1 to 0, and blue
        // stays constant.
        points[i] = ColorPoint{0.29703665f * t, 1.0f - t, 0.05f};
    }
    ColorPoint first, second;
    FitColorEndpoints(points, 4, &first, &second);
    // A negative product means red and green change in opposite directions between the two
    // endpoints.
    EXPECT_LT((first.R - second.R) * (first.G - second.G), 0.0f);
    EXPECT_GT(std::fabs(first.G - second.G), 0.8f) << "along the whole spread";
    // Identical points: both endpoints are that point.
    for (ColorPoint& p : points) p = ColorPoint{0.1f, 0.2f, 0.03f};
    FitColorEndpoints(points, 3, &first, &second);
    EXPECT_EQ(first.R, 0.1f);
    EXPECT_EQ(second.B, 0.03f);
}

TEST(FitAlphaEndpoints, EightLevelsSpanTheValuesAndSixLevelsLeaveOutZeroAndOne)
{
    float alphas[16];
    // The values are 0.2, 0.24, ..., 0.48, each occurring twice.
    for (int i = 0; i < 16; ++i) alphas[i] = 0.2f + 0.04f * float(i % 8);
    float lo = 0, hi = 0;
    FitAlphaEndpoints(alphas, 8, &lo, &hi);
    EXPECT_NEAR(lo, 0.2f, 0.01f);
    EXPECT_NEAR(hi, 0.48f, 0.01f);
    // Odd texels are 0, texels with i%4 == 2 are 1, and texels 0, 4, 8 and 12 are 0.4. So 0.4 is
    // the only value strictly between 0 and 1.
    for (int i = 0; i < 16; ++i) alphas[i] = i % 2 ? 0.0f : (i % 4 ? 1.0f : 0.4f);
    FitAlphaEndpoints(alphas, 6, &lo, &hi);
    EXPECT_EQ(lo, 0.4f) << "the one value between 0 and 1";
    // With a single inner value, both ends would be 0.4. The test expects hi to be raised to 1.0.
    EXPECT_EQ(hi, 1.0f) << "widened when both ends coincide";
}

TEST(EncodeBlockDxt5, AllOpaqueAlphaGivesFfFfAndZeroIndices)
{
    FloatColor texels[16];
    Ramp(texels, 1.0f);
    // Even with dithering on, fully opaque alpha must give endpoints 0xFF, 0xFF and all alpha
    // indices 0.
    const Block block = Encode(EncodeBlockDxt5, texels, true);
    const uint8_t want[8] = {0xFF, 0xFF, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(block.bytes, want, 8));
}

TEST(EncodeBlockDxt5, ZerosBesideHalfUseSixLevelsAndIndexSix)
{
    FloatColor texels[16];
    Ramp(texels, 0.5f);
    // Texels 0, 3, 6, 9, 12 and 15 become fully transparent.
    for (int i = 0; i < 16; i += 3) texels[i].A = 0.0f;
    const Block block = Encode(EncodeBlockDxt5, texels);
    // alpha0 <= alpha1 selects six interpolated levels plus the fixed values 0 at index 6 and 1 at
    // index 7.
    EXPECT_LE(block.bytes[0], block.bytes[1]) << "six-level mode";
    FloatColor decoded[16];
    DecodeBlockDxt5(block.bytes, decoded);
    for (uint32_t i = 0; i < 16; ++i) {
        if (i % 3 == 0) {
            EXPECT_EQ(block.AlphaIndex(i), 6u) << "texel " << i;
            EXPECT_EQ(decoded[i].A, 0.0f);
        } else {
            // The 0.5 texels must come back within one 8-bit step.
            EXPECT_NEAR(decoded[i].A, 0.5f, 1.0f / 255.0f) << "texel " << i;
        }
    }
}

TEST(EncodeBlockDxt5, SpreadAlphasUseEightLevelsWithinAQuantisationStep)
{
    FloatColor texels[16];
    Ramp(texels, 0.0f);
    // The alphas run from 0.1 to 0.45 in steps of 0.05, each occurring twice.
    for (int i = 0; i < 16; ++i) texels[i].A = 0.1f + 0.05f * float(i % 8);
    const Block block = Encode(EncodeBlockDxt5, texels);
    EXPECT_GT(block.bytes[0], block.bytes[1]) << "eight-level mode";
    FloatColor decoded[16];
    DecodeBlockDxt5(block.bytes, decoded);
    // Eight levels between 0.1 and 0.45 are 0.05 apart. A tolerance of 0.03 allows half a step
    // plus endpoint rounding.
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(decoded[i].A, texels[i].A, 0.03f) << "texel " << i;
}

TEST(EncodeBlockDxt3, NibblesRoundAndStayInRangeForAnyAlpha)
{
    FloatColor texels[16];
    Ramp(texels, 0.0f);
    const float alphas[16] = {0.0f,    1.0f,    0.5f,  0.49f, 1.5f, -0.5f, 100.0f, -100.0f,
                              0.0333f, 0.0334f, 0.91f, 0.11f, 2.0f, 0.71f, -1.0f,  0.31f};
    // Each nibble is alpha*15 rounded and clamped to 0 to 15. For example, 0.5 gives 7.5, which
    // rounds to 8; 0.49 gives 7.35, which rounds to 7; 0.0333 gives 0.4995, which rounds to 0; and
    // 0.0334 gives 0.501, which rounds to 1. Values of 1.5 and 100 clamp to 15, and -0.5 clamps to
    // 0.
    const uint32_t want[16] = {0, 15, 8, 7, 15, 0, 15, 0, 0, 1, 14, 2, 15, 11, 0, 5};
    for (int i = 0; i < 16; ++i) texels[i].A = alphas[i];
    const Block block = Encode(EncodeBlockDxt3, texels);
    for (uint32_t i = 0; i < 16; ++i) {
        // The first 8 bytes hold two texels per byte, with the even texel in the low nibble.
        EXPECT_EQ((block.bytes[i / 2] >> (4 * (i % 2))) & 0xFu, want[i]) << "texel " << i << " alpha " << alphas[i];
    }
}

TEST(EncodeBlock, PremultipliedFormatsStoreColorTimesAlphaAndDecodeBack)
{
    // (0.5, 1, 0.2) under alpha 0.5 is stored as (0.25, 0.5, 0.1): exactly
    // what DXT3 and DXT5 store for that texel given premultiplied.
    FloatColor straight[16], premultiplied[16];
    Fill(straight, Color(0.5f, 1.0f, 0.2f, 0.5f));
    Fill(premultiplied, Color(0.25f, 0.5f, 0.1f, 0.5f));
    // Straight input to DXT2 must produce byte-for-byte what DXT3 produces from the already
    // premultiplied input. The same holds for DXT4 and DXT5 below.
    const Block dxt2 = Encode(EncodeBlockDxt2, straight);
    const Block dxt3 = Encode(EncodeBlockDxt3, premultiplied);
    EXPECT_EQ(0, std::memcmp(dxt2.bytes, dxt3.bytes, 16));
    const Block dxt4 = Encode(EncodeBlockDxt4, straight);
    const Block dxt5 = Encode(EncodeBlockDxt5, premultiplied);
    EXPECT_EQ(0, std::memcmp(dxt4.bytes, dxt5.bytes, 16));
    // kCodecs[1] is DXT2 and kCodecs[3] is DXT4. Their decoders divide the colour by alpha again.
    for (const Codec* c : {&kCodecs[1], &kCodecs[3]}) {
        FloatColor decoded[16];
        c->decode((c == &kCodecs[1] ? dxt2 : dxt4).bytes, decoded);
        for (int i = 0; i < 16; ++i) {
            // The colour is quantised at half its range, so it comes back
            // within twice the 5:6:5 step.
            EXPECT_NEAR(decoded[i].R, 0.5f, 0.07f) << c->name;
            EXPECT_NEAR(decoded[i].G, 1.0f, 0.07f) << c->name;
            EXPECT_NEAR(decoded[i].B, 0.2f, 0.07f) << c->name;
            // Alpha is stored with more precision than the doubled colour error, so it gets a
            // tighter bound.
            EXPECT_NEAR(decoded[i].A, 0.5f, 0.04f) << c->name;
        }
    }
}

TEST(EncodeBlock, SameTexelsGiveSameBytesWhateverCameBefore)
{
    FloatColor texels[16], other[16];
    Ramp(texels, 0.6f);
    Fill(other, Color(0.9f, 0.1f, 0.4f, 0.2f));
    for (const Codec& c : kCodecs) {
        for (bool dither : {false, true}) {
            const Block first = Encode(c.encode, texels, dither);
            // Encoding a different block in between must not change the next result. This is
            // checked with and without dithering.
            Encode(c.encode, other, dither);
            const Block second = Encode(c.encode, texels, dither);
            EXPECT_EQ(0, std::memcmp(first.bytes, second.bytes, 16)) << c.name << " dither " << dither;
        }
    }
}

// Dithering trades per-texel error for a better block average: a flat colour
// between two 5:6:5 levels must come out mixed, with the mean nearer the input.
TEST(EncodeBlock, DitherMixesLevelsSoTheMeanFollowsTheInput)
{
    FloatColor texels[16];
    // Each channel lies between two 5:6:5 levels, for example red at 10.4 of 31. Without
    // dithering, all sixteen texels are expected to land on the same level.
    Fill(texels, Color(10.4f / 31.0f, 20.5f / 63.0f, 5.3f / 31.0f, 1.0f));
    for (const Codec& c : kCodecs) {
        double error[2] = {0, 0};
        for (bool dither : {false, true}) {
            const Block block = Encode(c.encode, texels, dither);
            FloatColor decoded[16];
            c.decode(block.bytes, decoded);
            double sum[3] = {0, 0, 0};
            for (const FloatColor& d : decoded) {
                sum[0] += d.R;
                sum[1] += d.G;
                sum[2] += d.B;
            }
            // The bool indexes the array: 0 holds the undithered error and 1 the dithered error.
            error[dither] = std::fabs(sum[0] / 16 - texels[0].R) + std::fabs(sum[1] / 16 - texels[0].G) +
                            std::fabs(sum[2] / 16 - texels[0].B);
        }
        // Dithering must at least halve the error of the block mean.
        EXPECT_LT(error[1], error[0] * 0.5) << c.name;
    }
}

// Every texel of a smooth block lands near its input in every format.
TEST(EncodeBlock, SmoothBlocksDecodeCloseToTheirInput)
{
    FloatColor texels[16];
    Ramp(texels, 0.8f);
    for (const Codec& c : kCodecs) {
        FloatColor decoded[16];
        const Block block = Encode(c.encode, texels);
        c.decode(block.bytes, decoded);
        for (int i = 0; i < 16; ++i) {
            // Seven ramp steps on four palette entries, premultiplied at 0.8.
            EXPECT_NEAR(decoded[i].R, texels[i].R, 0.1f) << c.name << " texel " << i;
            EXPECT_NEAR(decoded[i].G, texels[i].G, 0.1f) << c.name << " texel " << i;
            EXPECT_NEAR(decoded[i].B, texels[i].B, 0.1f) << c.name << " texel " << i;
            if (c.colorOffset != 0) {
                // DXT1 has no alpha block, so alpha is checked only for the formats that have one.
                EXPECT_NEAR(decoded[i].A, 0.8f, 0.04f) << c.name << " texel " << i;
            }
        }
    }
}

}  // namespace
