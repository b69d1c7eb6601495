// The plain and the vector loops, each forced in turn, give the same bytes:
// the DXT block decoders, the DXT encoders (with and without dither, any
// block count) and the packed codecs' row loads and stores, on random and
// edge-case blocks and rows. Values are compared as bits, so NaN payloads and
// the sign of zero count.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "forced_loop_path.h"
#include "pixel/codecs_packed.h"
#include "pixel/dxt_block.h"
#include "test_surface.h"

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Fixture for the comparison tests. Every test using it, including the parameterised packed tests,
// is skipped on a plain-only build.
class LoopPathDiff : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without vector loops, forcing Vector gives Plain, so both runs would take the same path
        // and the comparison would prove nothing.
        if (!kVectorLoopsBuilt) GTEST_SKIP() << "this build has the plain loops only";
    }

    // `run` once with the plain loops forced, once with the vector loops.
    template <typename Run>
    static auto OnBothPaths(Run run)
    {
        using Result = decltype(run());
        // Result must be default-constructible and assignable, because each half is filled in
        // after its own scope forces a path.
        std::pair<Result, Result> results;
        {
            // Each guard lives only for its block. Its destructor resets the choice before the
            // next path is forced, so neither run sees the other's setting.
            const ForcedLoopPath plain(LoopPath::Plain);
            results.first = run();
        }
        {
            const ForcedLoopPath vector(LoopPath::Vector);
            // Confirms that the vector path really took effect; otherwise two plain runs would
            // pass trivially.
            EXPECT_EQ(vector.Path(), LoopPath::Vector);
            results.second = run();
        }
        return results;
    }
};

// Index of the first byte where two equally long buffers differ, or -1.
template <typename T>
long FirstDifference(const std::vector<T>& a, const std::vector<T>& b)
{
    // Compares raw bytes rather than values, because NaN never equals itself under == and 0.0f ==
    // -0.0f. A byte compare catches both NaN payload and zero-sign differences. The caller must
    // pass vectors of equal size, since only a's size is read.
    const auto* x = reinterpret_cast<const uint8_t*>(a.data());
    const auto* y = reinterpret_cast<const uint8_t*>(b.data());
    const size_t bytes = a.size() * sizeof(T);
    for (size_t i = 0; i < bytes; ++i) {
        if (x[i] != y[i]) return long(i);
    }
    return -1;
}

// ---- DXT block decoders --------------------------------------------------

struct DecoderCase {
    const char* name;
    DecodeBlockFunction decode;
    uint32_t blockBytes;
};

const DecoderCase kDecoders[] = {
    {"DXT1", DecodeBlockDxt1, 8},  {"DXT2", DecodeBlockDxt2, 16}, {"DXT3", DecodeBlockDxt3, 16},
    {"DXT4", DecodeBlockDxt4, 16}, {"DXT5", DecodeBlockDxt5, 16},
};

// 16-byte blocks (DXT1 reads the first 8): edge cases of both block halves
// first, then random ones.
std::vector<uint8_t> DecoderBlocks()
{
    std::vector<uint8_t> blocks;
    // Each edge case twice: as alpha half + colour half, and with the colour
    // half in front too, where DXT1 reads it.
    auto add = [&](uint32_t alpha0, uint32_t alpha1, uint64_t alphaIndices, uint32_t color0, uint32_t color1,
                   uint32_t colorIndices) {
        uint8_t alpha[8], color[8];
        alpha[0] = uint8_t(alpha0);
        alpha[1] = uint8_t(alpha1);
        for (int i = 0; i < 6; ++i) alpha[2 + i] = uint8_t(alphaIndices >> (8 * i));
        // color0 fills the low 16 bits and color1 the high 16 bits of the first little-endian
        // word. The second word holds sixteen 2-bit indices.
        const uint32_t colorWords[2] = {color0 | (color1 << 16), colorIndices};
        // Little-endian split of the two words: byte i is byte i % 4 of word i / 4. For example,
        // byte 5 takes bits 8 to 15 of colorIndices.
        for (int i = 0; i < 8; ++i) color[i] = uint8_t(colorWords[i / 4] >> (8 * (i % 4)));
        // Each call appends two 16-byte blocks, [alpha | colour] and [colour | colour]. DXT1 reads
        // only the first 8 bytes, so the second block is the one that gives it the colour-half
        // edge cases.
        for (const uint8_t* front : {alpha, color}) {
            blocks.insert(blocks.end(), front, front + 8);
            blocks.insert(blocks.end(), color, color + 8);
        }
    };
    // Equal endpoints, extremes in both orders, and adjacent codes 0x8410/0x8411 in both orders.
    // In DXT1 the endpoint order selects the four-colour or the three-colour-plus-transparent
    // mode.
    const uint32_t colorPairs[][2] = {{0, 0},           {0xFFFF, 0xFFFF}, {0xFFFF, 0},
                                      {0, 0xFFFF},      {0x8410, 0x8410}, {0x8411, 0x8410},
                                      {0x8410, 0x8411}, {0xF800, 0x07E0}, {0x001F, 0xF81F}};
    // Both orders again, which in DXT5 choose between eight interpolated alpha levels and six
    // levels plus 0 and 255.
    const uint32_t alphaPairs[][2] = {{0, 0}, {255, 255}, {255, 0}, {0, 255}, {128, 127}, {127, 128}};
    const uint32_t indexWords[] = {0u, 0xFFFFFFFFu, 0x55555555u, 0xAAAAAAAAu, 0xE4E4E4E4u, 0x1B1B1B1Bu};
    uint32_t k = 0;
    for (const auto& colors : colorPairs) {
        for (uint32_t indices : indexWords) {
            // There are exactly six index words per colour pair and six alpha pairs, so index word
            // j is always combined with alpha pair j.
            const auto& alphas = alphaPairs[k++ % 6];
            // Multiplying by 0x10001 overlaps the word with itself shifted 16 bits, and only the
            // low 48 bits reach the six alpha index bytes. For example, 0x55555555 gives
            // 0x5555AAAA5555.
            add(alphas[0], alphas[1], uint64_t(indices) * 0x10001u, colors[0], colors[1], indices);
        }
    }
    std::mt19937 random(20261213);
    for (int i = 0; i < 300; ++i) {
        for (int b = 0; b < 16; ++b) blocks.push_back(uint8_t(random()));
    }
    return blocks;
}

TEST_F(LoopPathDiff, DxtBlockDecodersGiveTheSameTexels)
{
    const std::vector<uint8_t> blocks = DecoderBlocks();
    // 9 colour pairs × 6 index words × 2 blocks gives 108 edge blocks, plus 300 random ones, for
    // 408 in all.
    const size_t count = blocks.size() / 16;
    for (const DecoderCase& d : kDecoders) {
        const auto texels = OnBothPaths([&] {
            std::vector<FloatColor> out(count * 16);
            for (size_t b = 0; b < count; ++b) d.decode(&blocks[b * 16], &out[b * 16]);
            return out;
        });
        const long at = FirstDifference(texels.first, texels.second);
        // `at` is a byte offset. The message counts 256 bytes per block and 16 bytes per texel.
        EXPECT_EQ(at, -1) << d.name << ": block " << at / 256 << " texel " << at / 16 % 16;
    }
}

// ---- DXT encoders ------------------------------------------------------

struct EncoderCase {
    const char* name;
    EncodeBlocksFunction encode;
    uint32_t blockBytes;
};

const EncoderCase kEncoders[] = {
    {"DXT1", EncodeBlocksDxt1, 8},  {"DXT2", EncodeBlocksDxt2, 16}, {"DXT3", EncodeBlocksDxt3, 16},
    {"DXT4", EncodeBlocksDxt4, 16}, {"DXT5", EncodeBlocksDxt5, 16},
};

// Blocks of every kind the encoder treats apart: flat, two-coloured, smooth,
// noisy, exact 5:6:5 levels, partly and wholly transparent, alphas at 0 and 1
// exactly (six-level alpha), and values outside [0, 1], infinite or NaN.
std::vector<FloatColor> EncoderBlocks(uint32_t count)
{
    std::mt19937 random(4242);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    // Values outside [0, 1] on both sides, to exercise clamping.
    std::uniform_real_distribution<float> wide(-2.0f, 3.0f);
    const float edgeValues[] = {-0.0f, -0.5f, 1.5f, 1e30f, -1e30f, kInf, -kInf, kNaN};
    std::vector<FloatColor> texels(size_t(count) * 16);
    for (uint32_t b = 0; b < count; ++b) {
        const FloatColor base = Color(unit(random), unit(random), unit(random), unit(random));
        const FloatColor other = Color(unit(random), unit(random), unit(random), unit(random));
        for (uint32_t i = 0; i < 16; ++i) {
            FloatColor& t = texels[size_t(b) * 16 + i];
            const float f = float(i) / 15.0f;
            // Ten kinds in turn; the failure message recovers the kind as block % 10.
            switch (b % 10) {
            case 0: t = base; break;
            case 1: t = i % 3 ? base : other; break;
            case 2: t = Color(base.R * f, base.G, 1.0f - base.B * f, base.A); break;
            case 3: t = Color(unit(random), unit(random), unit(random), unit(random)); break;
            // Exact 5-bit and 6-bit levels, which an encoder can hit without rounding error.
            case 4: t = Color(float(random() % 32) / 31.0f, float(random() % 64) / 63.0f, 0.5f, 1.0f); break;
            case 5: t = Color(base.R, base.G * f, base.B, i % 4 == 0 ? 0.2f : 0.9f); break;
            case 6: t = Color(base.R, base.G, base.B, i == 5 ? 0.7f : 0.1f); break;
            // Alternating alpha 0 and exactly 1, the alphas the six-level DXT5 mode represents
            // directly.
            case 7: t = Color(unit(random), base.G, unit(random), i % 2 ? 0.0f : (i % 3 ? 1.0f : base.A)); break;
            case 8: t = Color(wide(random), wide(random), wide(random), wide(random)); break;
            default:
                t = Color(edgeValues[i % 8], unit(random), edgeValues[(i + 3) % 8], edgeValues[(i + 5) % 8]);
                break;
            }
        }
    }
    return texels;
}

TEST_F(LoopPathDiff, DxtEncodersWriteTheSameBytes)
{
    constexpr uint32_t kBlocks = 301;  // not a multiple of four: a partial lane group at the end
    const std::vector<FloatColor> texels = EncoderBlocks(kBlocks);
    for (const EncoderCase& e : kEncoders) {
        for (bool dither : {false, true}) {
            const auto bytes = OnBothPaths([&] {
                // The 0xCD fill makes any byte one path writes and the other leaves untouched show
                // up as a difference.
                std::vector<uint8_t> out(kBlocks * e.blockBytes, 0xCD);
                e.encode(texels.data(), out.data(), kBlocks, dither);
                return out;
            });
            const long at = FirstDifference(bytes.first, bytes.second);
            EXPECT_EQ(at, -1) << e.name << " dither " << dither << ": block " << at / long(e.blockBytes) << " (kind "
                              << at / long(e.blockBytes) % 10 << ")";
        }
    }
}

// ---- Packed codecs -----------------------------------------------------

std::vector<const PackedLayout*> AllPackedLayouts()
{
    std::vector<const PackedLayout*> layouts;
    // Each table comes from a function that returns a pointer and sets the row count.
    for (auto rows : {RgbLayouts, LuminanceLayouts, SignedLayouts}) {
        size_t count = 0;
        const PackedLayout* table = rows(&count);
        for (size_t i = 0; i < count; ++i) layouts.push_back(&table[i]);
    }
    return layouts;
}

class PackedLoopPathDiff : public LoopPathDiff, public ::testing::WithParamInterface<const PackedLayout*> {};

// Widths below, at and just past multiples of 4, 8, 16 and 64, so row tails of several lengths
// follow whole groups.
constexpr uint32_t kWidths[] = {1, 3, 4, 5, 8, 17, 64, 67};

TEST_P(PackedLoopPathDiff, RowLoadsGiveTheSameValues)
{
    const PackedLayout& layout = *GetParam();
    // Seeded by the format, so each layout gets its own words, and the same words on both paths.
    std::mt19937_64 random(layout.Format);
    for (uint32_t width : kWidths) {
        SurfaceBuffer surface(layout.Format, width);
        for (uint32_t x = 0; x < width; ++x) {
            // Extreme codes (all zeros, all ones, sign bits alone) among random ones.
            const uint64_t word = x % 4 == 0 ? 0 : x % 4 == 1 ? ~uint64_t(0) : random();
            surface.SetWord(x, 0, x % 8 == 6 ? 0x8080808080808080ull : word);
        }
        const auto rows = OnBothPaths([&] {
            std::vector<FloatColor> row(width);
            surface.Codec()->LoadRow(0, 0, row.data());
            return row;
        });
        const long at = FirstDifference(rows.first, rows.second);
        // The message reads a pixel as 16 bytes of FloatColor.
        EXPECT_EQ(at, -1) << FormatName(layout.Format) << " width " << width << ": pixel " << at / 16;
    }
}

TEST_P(PackedLoopPathDiff, RowStoresWriteTheSameBytes)
{
    const PackedLayout& layout = *GetParam();
    std::mt19937 random(layout.Format);
    std::uniform_real_distribution<float> spread(-1.2f, 1.2f);
    const float edgeValues[] = {kNaN, kInf, -kInf, 1e30f, -0.0f, 0.5f / 255.0f, 1.0f, -1.0f};
    for (uint32_t width : kWidths) {
        std::vector<FloatColor> row(width);
        for (uint32_t x = 0; x < width; ++x) {
            row[x] = Color(spread(random), spread(random), spread(random), spread(random));
            // Green hits exact 8-bit codes. The next line puts red half-way between adjacent 5-bit
            // codes, where rounding ties are decided.
            if (x % 3 == 1) row[x].G = float(x % 256) / 255.0f;  // exact codes and half-way points
            if (x % 5 == 2) row[x].R = (float(x % 32) + 0.5f) / 31.0f;
            if (x % 4 == 3) row[x].B = edgeValues[x % 8];
            if (x % 7 == 4) row[x].A = edgeValues[(x + 3) % 8];
        }
        for (uint32_t mode = 0; mode < 3; ++mode) {  // plain rounding, ordered dither, error diffusion
            const auto bytes = OnBothPaths([&] {
                // A fresh surface for each run, so neither path starts from bytes the other one
                // wrote.
                SurfaceBuffer surface(layout.Format, width, 4, 2);
                surface.region.Dither = mode == 1;
                surface.region.DiffuseError = mode == 2;
                std::unique_ptr<RowCodec> codec = surface.Codec();
                for (uint32_t z = 0; z < 2; ++z) {
                    // Several rows and two slices, so position-dependent dither and any error
                    // carried between rows are compared too.
                    for (uint32_t y = 0; y < 4; ++y) codec->StoreRow(y, z, row.data());
                }
                // Destroying the codec before copying the bytes ensures any row it still holds is
                // written out first.
                codec.reset();
                return surface.bytes;
            });
            const long at = FirstDifference(bytes.first, bytes.second);
            EXPECT_EQ(at, -1) << FormatName(layout.Format) << " width " << width << " mode " << mode << ": byte " << at;
        }
    }
}

// Format names become the test names. The FormatNames tests check that they are distinct
// identifiers, which the parameter names require.
INSTANTIATE_TEST_SUITE_P(Layouts, PackedLoopPathDiff, ::testing::ValuesIn(AllPackedLayouts()),
                         [](const ::testing::TestParamInfo<const PackedLayout*>& info) {
                             return FormatName(info.param->Format);
                         });

}  // namespace
