// The whole-row fast paths (the vector loops where the process chose them)
// must give exactly what the plain per-field decoder and quantiser give, for
// every packed layout, row parity, dither offset and row length (tails
// included).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "pixel/codecs_packed.h"
#include "test_surface.h"

namespace {

// Ordered dither offsets, indexed [row & 3][(processing-order index + slice) & 3]. Each offset is
// (n + 0.5) / 16 for pattern value n, e.g. 0.96875 for n = 15. Without dither the offset is 0.5,
// which is plain round-to-nearest.
constexpr float kDither[4][4] = {{0.96875f, 0.46875f, 0.84375f, 0.34375f},
                                 {0.21875f, 0.71875f, 0.09375f, 0.59375f},
                                 {0.78125f, 0.28125f, 0.90625f, 0.40625f},
                                 {0.03125f, 0.53125f, 0.15625f, 0.65625f}};

// Each table function reports its row count through the pointer and returns its first row.
// Together the rows make one test instance per packed layout.
std::vector<const PackedLayout*> AllLayouts()
{
    std::vector<const PackedLayout*> layouts;
    for (auto rows : {RgbLayouts, LuminanceLayouts, SignedLayouts}) {
        size_t count = 0;
        const PackedLayout* table = rows(&count);
        for (size_t i = 0; i < count; ++i) layouts.push_back(&table[i]);
    }
    return layouts;
}

// Channel i of a colour in R, G, B, A order, the same order as layout.Channels and layout.Fill.
float Get(const FloatColor& c, int i)
{
    return i == 0 ? c.R : i == 1 ? c.G : i == 2 ? c.B : c.A;
}

// The plain reference: field by field, no row machinery.
FloatColor ReferenceLoad(const PackedLayout& layout, uint64_t word)
{
    float values[4];
    for (int i = 0; i < 4; ++i) {
        // A channel the layout does not store takes the layout's fill value instead of being
        // decoded from the word.
        const FieldCodec field = MakeFieldCodec(layout.Channels[i], layout.Fill[i]);
        values[i] = field.Present ? DecodeField(field, word) : field.Fill;
    }
    // Luminance layouts decode channel 0 only; green and blue copy it, so every loaded pixel is
    // grey.
    if (layout.Luminance) values[1] = values[2] = values[0];
    return Color(values[0], values[1], values[2], values[3]);
}

// Builds the expected word for offset d. Luminance first folds R, G and B into R, then each
// present field is quantised with QuantizeNearest and OR-ed in. Absent fields leave their bits
// zero.
uint64_t ReferenceStore(const PackedLayout& layout, FloatColor c, float d)
{
    // The products and sums are done in this exact order because the comparison is bit-exact, and
    // regrouping float additions can change the last bit of the luminance.
    if (layout.Luminance) {
        float l = 0.2125f * c.R;
        const float g = 0.7154f * c.G;
        l = l + g;
        const float b = 0.0721f * c.B;
        c.R = l + b;
    }
    uint64_t word = 0;
    for (int i = 0; i < 4; ++i) {
        const FieldCodec field = MakeFieldCodec(layout.Channels[i], layout.Fill[i]);
        if (field.Present) word |= EncodeField(field, QuantizeNearest(Get(c, i), d, field.Scale));
    }
    return word;
}

class FastPath : public ::testing::TestWithParam<const PackedLayout*> {};

// Random 64-bit words cover arbitrary bit patterns in every field. Widths range from a single
// pixel to long rows with leftover pixels, so both the whole-row loops and their tail handling
// run.
TEST_P(FastPath, LoadMatchesThePlainDecoder)
{
    const PackedLayout& layout = *GetParam();
    std::mt19937_64 random(layout.Format);
    for (uint32_t width : {1u, 4u, 7u, 64u, 67u}) {
        SurfaceBuffer surface(layout.Format, width);
        for (uint32_t x = 0; x < width; ++x) surface.SetWord(x, 0, random());
        std::unique_ptr<RowCodec> codec = surface.Codec();
        std::vector<FloatColor> row(width);
        codec->LoadRow(0, 0, row.data());
        for (uint32_t x = 0; x < width; ++x) {
            const FloatColor want = ReferenceLoad(layout, surface.Word(x));
            // Exact equality is required: the fast path must match the reference to the last bit.
            ASSERT_EQ(row[x], want) << FormatName(layout.Format) << " width " << width << " pixel " << x << ": have "
                                    << row[x] << ", want " << want;
        }
    }
}

TEST_P(FastPath, StoreMatchesThePlainQuantiser)
{
    const PackedLayout& layout = *GetParam();
    std::mt19937 random(layout.Format);
    std::uniform_real_distribution<float> spread(-1.2f, 1.2f);
    // Each row is stored at rows 0 to 3 of slices 0 and 1. This covers both row parities, all four
    // dither rows and slice shifts 0 and 1.
    for (uint32_t width : {1u, 3u, 4u, 9u, 66u}) {
        for (uint32_t dither : {0u, 1u}) {
            SurfaceBuffer surface(layout.Format, width, 4, 2);
            surface.region.Dither = dither;
            std::unique_ptr<RowCodec> codec = surface.Codec();
            std::vector<FloatColor> row(width);
            // Random values in [-1.2, 1.2] spill past both ends of the unsigned and signed ranges.
            // Some pixels also get NaN in blue or 1e30 in alpha, so NaN handling and the clamping
            // of huge values are compared as well.
            for (uint32_t x = 0; x < width; ++x) {
                row[x] = Color(spread(random), spread(random), spread(random), spread(random));
                if (x % 5 == 1) row[x].G = float(x % 256) / 255.0f;  // exact codes and half-way points
                if (x % 7 == 2) row[x].R = (float(x % 32) + 0.5f) / 31.0f;
                if (x % 11 == 3) row[x].B = std::numeric_limits<float>::quiet_NaN();
                if (x % 13 == 4) row[x].A = 1e30f;
            }
            for (uint32_t z = 0; z < 2; ++z) {
                for (uint32_t y = 0; y < 4; ++y) {
                    codec->StoreRow(y, z, row.data());
                    for (uint32_t x = 0; x < width; ++x) {
                        // Odd rows run right to left, so pixel x has processing index width - 1 -
                        // x. For example, width 9, row 1, slice 1 and x = 0 give i = 8 and column
                        // (8 + 1) & 3 = 1 of dither row 1, an offset of 0.71875.
                        const uint32_t i = (y & 1) ? width - 1 - x : x;
                        const float d = dither ? kDither[y & 3][(i + z) & 3] : 0.5f;
                        const uint64_t want = ReferenceStore(layout, row[x], d);
                        // DiffuseError is never set in this test, and the reference quantises each
                        // pixel from its own value and offset alone.
                        ASSERT_EQ(surface.Word(x, y, z), want) << FormatName(layout.Format) << " width " << width
                                                               << " pixel " << x << " row " << y << " slice " << z;
                    }
                }
            }
        }
    }
}

// Each instance is named after its layout's format.
INSTANTIATE_TEST_SUITE_P(Layouts, FastPath, ::testing::ValuesIn(AllLayouts()),
                         [](const ::testing::TestParamInfo<const PackedLayout*>& info) {
                             return FormatName(info.param->Format);
                         });

}  // namespace
