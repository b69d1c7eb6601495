// The vectorised DXT paths (several blocks or texels per instruction) must
// give exactly the bytes and floats of the plain per-block paths, for every
// format, with and without dither, for any block count (partial groups
// included) and for texels well outside [0, 1], infinities and NaN.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "pixel/dxt_block.h"
#include "test_surface.h"

namespace {

struct Format {
    const char* name;
    EncodeBlockFunction plain;
    EncodeBlocksFunction fast;
    uint32_t blockBytes;
};

const Format kFormats[] = {
    {"DXT1", EncodeBlockDxt1, EncodeBlocksDxt1, 8},  {"DXT2", EncodeBlockDxt2, EncodeBlocksDxt2, 16},
    {"DXT3", EncodeBlockDxt3, EncodeBlocksDxt3, 16}, {"DXT4", EncodeBlockDxt4, EncodeBlocksDxt4, 16},
    {"DXT5", EncodeBlockDxt5, EncodeBlocksDxt5, 16},
};

// Blocks of many kinds: smooth, noisy, flat, two-coloured, partly transparent,
// and with out-of-range and non-finite values.
std::vector<FloatColor> MixedBlocks(uint32_t count, uint32_t seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const float edgeValues[] = {
        -0.5f, 1.5f, 40.0f, -1e30f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
    std::vector<FloatColor> texels(size_t(count) * 16);
    for (uint32_t b = 0; b < count; ++b) {
        const uint32_t kind = b % 7;
        const FloatColor base = Color(unit(random), unit(random), unit(random), unit(random));
        for (uint32_t i = 0; i < 16; ++i) {
            FloatColor& t = texels[size_t(b) * 16 + i];
            const float f = float(i) / 15.0f;
            switch (kind) {
            case 0: t = Color(base.R * f, base.G, 1.0f - base.B * f, 1.0f); break;
            case 1: t = Color(unit(random), unit(random), unit(random), unit(random)); break;
            case 2: t = base; break;
            case 3: t = i % 3 ? base : Color(1.0f - base.R, 1.0f - base.G, base.B, 0.2f); break;
            case 4: t = Color(base.R, base.G * f, base.B, i % 4 == 0 ? 0.1f : 0.9f); break;
            case 5: t = Color(unit(random), base.G, unit(random), i % 2 ? 0.0f : 1.0f); break;
            default:
                t = Color(edgeValues[i % 6], unit(random), edgeValues[(i + 2) % 6], edgeValues[(i + 4) % 6]);
                break;
            }
        }
    }
    return texels;
}

TEST(DxtFastPath, BlockGroupsEncodeExactlyAsSingleBlocks)
{
    const std::vector<FloatColor> texels = MixedBlocks(203, 1234);
    for (const Format& f : kFormats) {
        for (bool dither : {false, true}) {
            std::vector<uint8_t> plain(203 * f.blockBytes);
            for (uint32_t b = 0; b < 203; ++b) f.plain(&texels[b * 16], &plain[b * f.blockBytes], dither);
            // Every count from 1 to 9 (partial groups), then all at once.
            for (uint32_t count = 1; count <= 10; ++count) {
                const uint32_t n = count == 10 ? 203 : count;
                std::vector<uint8_t> fast(n * f.blockBytes, 0xCD);
                f.fast(texels.data(), fast.data(), n, dither);
                for (uint32_t b = 0; b < n; ++b) {
                    ASSERT_EQ(0, std::memcmp(&fast[b * f.blockBytes], &plain[b * f.blockBytes], f.blockBytes))
                        << f.name << " dither " << dither << " count " << n << " block " << b << " (kind " << b % 7
                        << ")";
                }
            }
        }
    }
}

TEST(DxtFastPath, ColorBlocksDecodeExactlyAsThePlainDecoder)
{
    std::mt19937 random(99);
    for (uint32_t k = 0; k < 200000; ++k) {
        uint8_t block[8];
        for (uint8_t& byte : block) byte = uint8_t(random());
        if (k < 256) {
            // Equal and adjacent endpoints, both orders.
            block[2] = uint8_t(block[0] + (k & 1));
            block[3] = block[1];
        }
        FloatColor fast[16], plain[16];
        DecodeColorBlock(block, fast);
        DecodeColorBlockPlain(block, plain);
        ASSERT_EQ(0, std::memcmp(fast, plain, sizeof fast)) << "block " << k;
    }
}

}  // namespace
