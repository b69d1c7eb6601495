// Exact bytes of stores: layouts, halves rounding up, clamps, signed codes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "test_surface.h"

namespace {

// A quiet NaN for the stores that must send it to a channel's lowest code; it is only ever stored
// here, never compared.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// One single-pixel store: the colour handed to StoreRow and the pixel's expected bytes in memory
// order, lowest address first, so a 32-bit ARGB word appears as B, G, R, A.
struct StoreCase {
    uint32_t format;
    FloatColor in;
    std::vector<uint8_t> want;
};

// Renders bytes as upper-case two-digit hex, each followed by a space, so a failing comparison
// prints both pixels byte by byte; the four-byte buffer fits two digits, the space and the
// terminator.
std::string Hex(const std::vector<uint8_t>& bytes)
{
    std::string text;
    char buffer[4];
    for (uint8_t b : bytes) {
        std::snprintf(buffer, sizeof(buffer), "%02X ", b);
        text += buffer;
    }
    return text;
}

TEST(RowCodecStore, ExactBytes)
{
    // Unsigned channels scale by the maximum code and round half up: 0.5 * 255 = 127.5 gives 0x80
    // and 0.49 * 255 = 124.95 gives 0x7D, while 2 and 1e30 clamp to 0xFF and -1 to 0. Signed 8-bit
    // channels scale by 127 and the clamp acts on the code: -1.5 * 127 + 0.5 = -190 clamps to -127
    // (0x81), yet exactly -1 gives -126.5, which truncates to -126 (0x82).
    const StoreCase cases[] = {
        // Unsigned colour: 0, 1/2 (rounds up), 1, -1 (clamps to 0) and values above 1.
        {D3DFMT_A8R8G8B8, Color(0.0f, 0.5f, 1.0f, -1.0f), {0xFF, 0x80, 0x00, 0x00}},
        {D3DFMT_A8R8G8B8, Color(2.0f, 0.49f, 1e30f, 1.0f), {0xFF, 0x7D, 0xFF, 0xFF}},
        {D3DFMT_X8R8G8B8, Color(1.0f, 0.0f, 0.5f, 1.0f), {0x80, 0x00, 0xFF, 0x00}},
        {D3DFMT_A8B8G8R8, Color(1.0f, 0.0f, 0.5f, 0.0f), {0xFF, 0x00, 0x80, 0x00}},
        {D3DFMT_X8B8G8R8, Color(1.0f, 0.0f, 0.5f, 1.0f), {0xFF, 0x00, 0x80, 0x00}},
        {D3DFMT_R8G8B8, Color(1.0f, 0.5f, 0.0f, 0.0f), {0x00, 0x80, 0xFF}},
        {D3DFMT_R5G6B5, Color(0.5f, 0.5f, 0.5f, 0.0f), {0x10, 0x84}},
        {D3DFMT_R5G6B5, Color(1.0f, 0.0f, 0.0f, 0.0f), {0x00, 0xF8}},
        {D3DFMT_X1R5G5B5, Color(0.0f, 0.0f, 1.0f, 1.0f), {0x1F, 0x00}},
        {D3DFMT_A1R5G5B5, Color(0.0f, 0.0f, 0.0f, 0.5f), {0x00, 0x80}},  // a half alpha stores as 1
        {D3DFMT_A1R5G5B5, Color(0.0f, 0.0f, 0.0f, 0.49f), {0x00, 0x00}},
        {D3DFMT_A4R4G4B4, Color(1.0f, 0.5f, 0.0f, 1.0f), {0x80, 0xFF}},
        {D3DFMT_X4R4G4B4, Color(1.0f, 0.5f, 0.0f, 1.0f), {0x80, 0x0F}},
        {D3DFMT_R3G3B2, Color(1.0f, 0.5f, 0.5f, 0.0f), {0xF2}},
        {D3DFMT_A8R3G3B2, Color(0.0f, 0.0f, 1.0f, 0.5f), {0x03, 0x80}},
        {D3DFMT_A8, Color(1.0f, 1.0f, 1.0f, 0.5f), {0x80}},
        {D3DFMT_A2B10G10R10, Color(1.0f, 0.0f, 0.5f, 1.0f), {0xFF, 0x03, 0x00, 0xE0}},
        {D3DFMT_A2R10G10B10, Color(1.0f, 0.0f, 0.5f, 1.0f), {0x00, 0x02, 0xF0, 0xFF}},
        {D3DFMT_G16R16, Color(1.0f, 0.5f, 0.0f, 0.0f), {0xFF, 0xFF, 0x00, 0x80}},
        {D3DFMT_A16B16G16R16, Color(0.5f, 1.0f, 0.0f, -1.0f), {0x00, 0x80, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00}},
        {kFormatR16, Color(1.0f, 0.5f, 0.0f, 0.0f), {0x00, 0x00, 0x00, 0x80, 0xFF, 0xFF}},
        // Luminance: L = 0.2125 R + 0.7154 G + 0.0721 B.
        {D3DFMT_L8, Color(1.0f, 1.0f, 1.0f, 0.0f), {0xFF}},
        {D3DFMT_L8, Color(1.0f, 0.0f, 0.0f, 0.0f), {0x36}},          // 0.2125 * 255 = 54.19
        {D3DFMT_L8, Color(0.0f, 1.0f, 0.0f, 0.0f), {0xB6}},          // 0.7154 * 255 = 182.43
        {D3DFMT_A8L8, Color(0.0f, 0.0f, 1.0f, 0.5f), {0x12, 0x80}},  // 0.0721 * 255 = 18.39
        {D3DFMT_A4L4, Color(1.0f, 1.0f, 1.0f, 0.5f), {0x8F}},
        {D3DFMT_L16, Color(1.0f, 1.0f, 1.0f, 0.0f), {0xFF, 0xFF}},
        {kFormatAL16, Color(0.0f, 0.0f, 0.0f, 1.0f), {0x00, 0x00, 0xFF, 0xFF}},
        // Signed: the 0.5 offset is added, then the code truncates toward zero, so
        // negative values land one code nearer zero than rounding would give;
        // the clamp keeps the most negative code out.
        {D3DFMT_V8U8, Color(-0.7f, 0.5f, 0.0f, 0.0f), {0xA8, 0x40}},  // -88, 64
        {D3DFMT_V8U8, Color(-1.5f, 1.0f, 0.0f, 0.0f), {0x81, 0x7F}},  // -127, 127
        {D3DFMT_V8U8, Color(-1.0f, 0.0f, 0.0f, 0.0f), {0x82, 0x00}},  // -126.5 truncates to -126
        {D3DFMT_Q8W8V8U8, Color(0.0f, 0.5f, -1.0f, 1.0f), {0x00, 0x40, 0x82, 0x7F}},
        {D3DFMT_L6V5U5, Color(-1.0f, 0.5f, 0.0f, 1.0f), {0x12, 0xFD}},  // U -14, V 8, L 63
        {D3DFMT_X8L8V8U8, Color(1.0f, -1.5f, 0.0f, 0.5f), {0x7F, 0x81, 0x80, 0x00}},
        {D3DFMT_V16U16, Color(-1.0f, 1.0f, 0.0f, 0.0f), {0x02, 0x80, 0xFF, 0x7F}},
        {D3DFMT_A2W10V10U10, Color(1.0f, -2.0f, 0.5f, 1.0f), {0xFF, 0x05, 0x08, 0xD0}},
        {D3DFMT_Q16W16V16U16, Color(-2.0f, 0.0f, 0.5f, 1.0f), {0x01, 0x80, 0x00, 0x00, 0x00, 0x40, 0xFF, 0x7F}},
        // Floating point: written as they are.
        {D3DFMT_R16F, Color(0.5f, 7.0f, 7.0f, 7.0f), {0x00, 0x38}},
        {D3DFMT_G16R16F, Color(-1.0f, 65504.0f, 7.0f, 7.0f), {0x00, 0xBC, 0xFF, 0x7B}},
        {D3DFMT_A16B16G16R16F, Color(1.0f, 2.0f, -0.0f, 1e6f), {0x00, 0x3C, 0x00, 0x40, 0x00, 0x80, 0xFF, 0x7F}},
        {D3DFMT_R32F, Color(1.0f, 7.0f, 7.0f, 7.0f), {0x00, 0x00, 0x80, 0x3F}},
        {D3DFMT_G32R32F, Color(2.0f, -2.0f, 7.0f, 7.0f), {0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0xC0}},
    };
    // Each case gets a fresh surface one pixel wide, so surface.bytes holds that pixel alone and
    // nothing from an earlier case can reach the comparison.
    for (const StoreCase& c : cases) {
        SurfaceBuffer surface(c.format, 1);
        std::unique_ptr<RowCodec> codec = surface.Codec();
        ASSERT_NE(codec, nullptr) << FormatName(c.format);
        ASSERT_EQ(codec->StoreRow(0, 0, &c.in), S_OK);
        // Comparing hex strings rather than vectors makes the failure message show both byte
        // sequences readably.
        EXPECT_EQ(Hex(surface.bytes), Hex(c.want)) << FormatName(c.format) << " storing " << c.in;
    }
}

// NaN has no integer part; the stores send it to the lowest code of the channel.
TEST(RowCodecStore, NaNStoresTheLowestCode)
{
    // Four pixels: all NaN, NaN in red only, and two finite pixels; the StoreRow result is not
    // checked here, only the bytes.
    SurfaceBuffer surface(D3DFMT_A8R8G8B8, 4);
    std::unique_ptr<RowCodec> codec = surface.Codec();
    const FloatColor row[4] = {Color(kNaN, kNaN, kNaN, kNaN), Color(kNaN, 1, 1, 1), Color(1, 1, 1, 1),
                               Color(0, 0, 0, 0)};
    codec->StoreRow(0, 0, row);
    // Every channel NaN gives every channel code 0.
    EXPECT_EQ(surface.Word(0), 0u);
    // Only red goes to 0 when it alone is NaN: the word reads A=FF, R=00, G=FF, B=FF, so the NaN
    // does not spread to the pixel's other channels.
    EXPECT_EQ(surface.Word(1), 0xFF00FFFFu);
    SurfaceBuffer signedSurface(D3DFMT_V8U8, 1);
    std::unique_ptr<RowCodec> signedCodec = signedSurface.Codec();
    const FloatColor nan = Color(kNaN, 0, 0, 0);
    signedCodec->StoreRow(0, 0, &nan);
    // For a signed channel the lowest storable code is -127 (0x81), not -128, since the clamp
    // keeps the most negative code out; V stays 0.
    EXPECT_EQ(signedSurface.Word(0), 0x0081u);
}

// A packed word written into a one-pixel surface and the colour it must load as.
struct SignedLoadCase {
    uint32_t format;
    uint64_t word;
    FloatColor want;
};

// The most negative code of every signed field loads as -1, like -M.
TEST(RowCodecLoad, MostNegativeSignedCodesLoadAsMinusOne)
{
    // Both 0x80 (-128) and 0x81 (-127) in an 8-bit field load as -1, so the extra negative code
    // never yields a value below -1; channels a format lacks fill as the want values show, for
    // example B and A as 1 for V8U8.
    const SignedLoadCase cases[] = {
        {D3DFMT_V8U8, 0x8080, Color(-1, -1, 1, 1)},
        {D3DFMT_V8U8, 0x8181, Color(-1, -1, 1, 1)},
        {D3DFMT_V16U16, 0x80008000u, Color(-1, -1, 1, 1)},
        {D3DFMT_L6V5U5, 0x0210, Color(-1, -1, 1, 0)},  // U = V = -16
        {D3DFMT_A2W10V10U10, 0x20080200u, Color(-1, -1, -1, 0)},
        {D3DFMT_Q8W8V8U8, 0x80808080u, Color(-1, -1, -1, -1)},
        {D3DFMT_X8L8V8U8, 0xFFFF8080u, Color(-1, -1, 1, 1)},
        {D3DFMT_CxV8U8, 0x8080, Color(-1, -1, 0, 1)},
    };
    for (const SignedLoadCase& c : cases) {
        SurfaceBuffer surface(c.format, 1);
        surface.SetWord(0, 0, c.word);
        std::unique_ptr<RowCodec> codec = surface.Codec();
        // Zero-initialised so a channel the load leaves unwritten shows up as 0 in the message
        // instead of indeterminate bits.
        FloatColor have{};
        ASSERT_EQ(codec->LoadRow(0, 0, &have), S_OK);
        EXPECT_EQ(have, c.want) << FormatName(c.format) << ": have " << have << ", want " << c.want;
    }
}

struct LoadCase {
    uint32_t format;
    uint64_t word;
    FloatColor want;
};

// Fill values of absent channels and the channel order of each layout family.
TEST(RowCodecLoad, ChannelOrderAndFills)
{
    // The float nearest 1/3: a 2-bit code of 1 loads as 1/3, as in the R3G3B2 blue field and the
    // A2R10G10B10 alpha field (0x40000000 >> 30 = 1).
    const float third = 0.33333334f;
    // Fills of absent channels differ by family: A8 loads its colour as 0, G16R16, V8U8 and the
    // float formats fill a missing B with 1, L8 copies luminance into R, G and B, and the
    // alpha-less formats listed load A as 1.
    const LoadCase cases[] = {
        {D3DFMT_A8R8G8B8, 0xFF00FF00u, Color(0, 1, 0, 1)},
        {D3DFMT_X8R8G8B8, 0x00FF0000u, Color(1, 0, 0, 1)},
        {D3DFMT_A8B8G8R8, 0x000000FFu, Color(1, 0, 0, 0)},
        {D3DFMT_R5G6B5, 0x001F, Color(0, 0, 1, 1)},
        {D3DFMT_A1R5G5B5, 0x8000, Color(0, 0, 0, 1)},
        {D3DFMT_A8, 0xFF, Color(0, 0, 0, 1)},
        {D3DFMT_R3G3B2, 0x01, Color(0, 0, third, 1)},
        {D3DFMT_G16R16, 0xFFFF0000u, Color(0, 1, 1, 1)},
        {D3DFMT_A2R10G10B10, 0x40000000u, Color(0, 0, 0, third)},
        {D3DFMT_L8, 0xFF, Color(1, 1, 1, 1)},
        {D3DFMT_A8L8, 0xFF00, Color(0, 0, 0, 1)},
        {D3DFMT_A4L4, 0x0F, Color(1, 1, 1, 0)},
        {kFormatAL16, 0xFFFF0000u, Color(0, 0, 0, 1)},
        {kFormatR16, 0xFFFF00000000ull, Color(1, 0, 0, 1)},
        {D3DFMT_D16_LOCKABLE, 0xFFFF, Color(1, 1, 1, 1)},
        {D3DFMT_V8U8, 0x7F00, Color(0, 1, 1, 1)},
        {D3DFMT_L6V5U5, 0xFC00, Color(0, 0, 1, 1)},
        {D3DFMT_X8L8V8U8, 0x00FF0000u, Color(0, 0, 1, 1)},
        {D3DFMT_R16F, 0x3C00, Color(1, 1, 1, 1)},
        {D3DFMT_G16R16F, 0x40000000u, Color(0, 2, 1, 1)},
        {D3DFMT_R32F, 0xC0000000u, Color(-2, 1, 1, 1)},
        {D3DFMT_D32F_LOCKABLE, 0x3F800000u, Color(1, 1, 1, 1)},
    };
    for (const LoadCase& c : cases) {
        SurfaceBuffer surface(c.format, 1);
        surface.SetWord(0, 0, c.word);
        std::unique_ptr<RowCodec> codec = surface.Codec();
        ASSERT_NE(codec, nullptr) << FormatName(c.format);
        FloatColor have{};
        ASSERT_EQ(codec->LoadRow(0, 0, &have), S_OK);
        EXPECT_EQ(have, c.want) << FormatName(c.format) << ": have " << have << ", want " << c.want;
    }
}

// The expectations fit a blue derived from 1 - U² - V² that becomes 0 when that is negative, with
// A loading as 1.
TEST(CxV8U8, LoadComputesTheThirdComponent)
{
    SurfaceBuffer surface(D3DFMT_CxV8U8, 3);
    surface.SetWord(0, 0, 0x6666);  // U = V = 102 (about 0.8): 1 - 0.64 - 0.64 < 0
    surface.SetWord(1, 0, 0x0000);
    surface.SetWord(2, 0, 0x007F);  // U = 1
    std::unique_ptr<RowCodec> codec = surface.Codec();
    FloatColor row[3];
    // The load's return value is unchecked; the assertions alone decide the outcome.
    codec->LoadRow(0, 0, row);
    // Only B and A are compared for the first pixel, since R and G are 102/127, which has no short
    // exact float to spell out.
    EXPECT_EQ(row[0].B, 0.0f);
    EXPECT_EQ(row[0].A, 1.0f);
    EXPECT_EQ(row[1], Color(0, 0, 1, 1));
    EXPECT_EQ(row[2], Color(1, 0, 0, 1));
}

TEST(CxV8U8, StoreNormalisesThenKeepsUAndV)
{
    struct Case {
        FloatColor in;
        uint16_t want;
    };
    // The zero vector must store 0x0000, not the 0x81 a NaN U would give, so normalising may not
    // divide by its zero length.
    const Case cases[] = {
        {Color(0, 0, 0, 1), 0x0000},                                      // zero length stays zero
        {Color(0.6f, 0.8f, 0, 1), 0x664C},                                // already unit: U = 76, V = 102
        {Color(3, 4, 0, 1), 0x664C},                                      // scaled to unit length first
        {Color(0, 0, 5, 1), 0x0000},       {Color(-3, 0, 4, 1), 0x00B5},  // U = trunc(-0.6 * 127 + 0.5) = -75
    };
    for (const Case& c : cases) {
        SurfaceBuffer surface(D3DFMT_CxV8U8, 1);
        std::unique_ptr<RowCodec> codec = surface.Codec();
        codec->StoreRow(0, 0, &c.in);
        EXPECT_EQ(surface.Word(0), c.want) << "storing " << c.in;
    }
}

}  // namespace
