/*
 * Checks the static pixel-format table and the lookups built on it: row count and unique codes,
 * field ranges and per-class bit budgets, a fixed row order, lookup by exact code with one shared
 * default row for anything unmatched, which rows may never be offered as substitutes, and the
 * class compatibility rules used for fallbacks. The tests read PixelFormatTable, DefaultFormatInfo
 * and ClassCompatibility directly and also go through FindPixelFormatInfo, IsKnownPixelFormat and
 * IsClassCompatible. Editing the table's rows or their order means keeping the counts and
 * positions pinned here in step.
 */
#include <gtest/gtest.h>

#include <set>

#include "pixel/pixel_format.h"
#include "test_surface.h"

namespace {

// A failed set insert means a repeated code, and each duplicate is reported by name. Code 0 must
// stay out of the table because looking up 0 has to give the default row, as
// UnknownCodesGiveTheDefaultRow requires.
TEST(PixelFormatTable, HasFiftySevenRowsWithUniqueCodes)
{
    std::set<uint32_t> codes;
    for (const PixelFormatInfo& info : PixelFormatTable) {
        EXPECT_TRUE(codes.insert(info.Format).second) << "duplicate " << FormatName(info.Format);
        EXPECT_NE(info.Format, 0u);
    }
    // The exact row count: adding or removing a row means changing this number and the row indices
    // pinned in RowsInTheirFixedOrder.
    EXPECT_EQ(codes.size(), 57u);
}

// Formats whose stored bits are shared between pixels, either packed pairs or compressed blocks,
// so their channel widths cannot be summed against one pixel's BitsPerPixel.
bool SharesBitsBetweenPixels(uint32_t format)
{
    switch (format) {
    case D3DFMT_UYVY:
    case D3DFMT_YUY2:
    case D3DFMT_R8G8_B8G8:
    case D3DFMT_G8R8_G8B8:
    case D3DFMT_DXT1:
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
    case D3DFMT_DXT4:
    case D3DFMT_DXT5: return true;
    default: return false;
    }
}

TEST(PixelFormatTable, ChannelWidthsFitTheirPixels)
{
    for (const PixelFormatInfo& info : PixelFormatTable) {
        const std::string name = FormatName(info.Format);
        // Class must be at most 4 and CanSubstitute must be 0 or 1. BitsPerPixel must be a nonzero
        // whole number of bytes.
        EXPECT_LE(uint32_t(info.Class), 4u) << name;
        EXPECT_LE(info.CanSubstitute, 1u) << name;
        EXPECT_EQ(info.BitsPerPixel % 8, 0u) << name;
        EXPECT_GT(info.BitsPerPixel, 0u) << name;
        for (uint32_t width : {info.AlphaBits, info.RedBits, info.GreenBits, info.BlueBits, info.ExtraBits}) {
            EXPECT_LE(width, info.BitsPerPixel) << name;
        }
        // Shared-bit formats skip only the sum check; the per-channel width check above still
        // applies to them.
        if (SharesBitsBetweenPixels(info.Format)) continue;
        // Luminance counts its one channel in red, green and blue; depth rows
        // use ExtraBits as a marker; CxV8U8's extra channel is computed, not stored.
        uint32_t stored = info.AlphaBits + info.RedBits + info.GreenBits + info.BlueBits + info.ExtraBits;
        // For L8, whose red, green and blue widths each read 8, only alpha plus red is counted,
        // giving 8 and not 24.
        if (info.Class == FormatClass::Luminance) stored = info.AlphaBits + info.RedBits;
        if (info.Class == FormatClass::Palette) stored = info.BitsPerPixel;
        // Depth/stencil rows are budgeted on green plus blue only, leaving out the ExtraBits
        // marker.
        if (info.Class == FormatClass::DepthStencil) stored = info.GreenBits + info.BlueBits;
        if (info.Format == D3DFMT_CxV8U8) stored -= info.ExtraBits;
        EXPECT_LE(stored, info.BitsPerPixel) << name;
    }
}

// Pins the first eight rows, index 40 and the last two rows. The failure message numbers rows from
// 1, so "row 1" means index 0.
TEST(PixelFormatTable, RowsInTheirFixedOrder)
{
    const uint32_t firstRows[] = {D3DFMT_R8G8B8,   D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5,
                                  D3DFMT_X1R5G5B5, D3DFMT_A8P8,     D3DFMT_P8,       D3DFMT_A1R5G5B5};
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(PixelFormatTable[i].Format, firstRows[i]) << "row " << i + 1;
    EXPECT_EQ(PixelFormatTable[40].Format, uint32_t(D3DFMT_D16_LOCKABLE));
    EXPECT_EQ(PixelFormatTable[55].Format, 0x36314C41u);
    EXPECT_EQ(PixelFormatTable[56].Format, 0x36315220u);
    EXPECT_EQ(uint32_t(D3DFMT_DXT1), 0x31545844u);
}

TEST(FindPixelFormatInfo, FindsRowsByExactCode)
{
    for (const PixelFormatInfo& info : PixelFormatTable) {
        // Comparing addresses rather than contents proves the lookup returns the table row itself
        // and not a copy.
        EXPECT_EQ(&FindPixelFormatInfo(info.Format), &info) << FormatName(info.Format);
    }
    const PixelFormatInfo& r16 = FindPixelFormatInfo(0x36315220u);
    EXPECT_EQ(r16.BitsPerPixel, 48u);
    EXPECT_EQ(r16.Class, FormatClass::Rgb);
    const PixelFormatInfo& al16 = FindPixelFormatInfo(0x36314C41u);
    EXPECT_EQ(al16.BitsPerPixel, 32u);
    EXPECT_EQ(al16.Class, FormatClass::Luminance);
    const PixelFormatInfo& l6v5u5 = FindPixelFormatInfo(D3DFMT_L6V5U5);
    EXPECT_EQ(l6v5u5.ExtraBits, 6u);
    // A DXT row's BitsPerPixel of 16 does not give a DXT surface's size; per the message, DXT must
    // be sized by blocks.
    EXPECT_EQ(FindPixelFormatInfo(D3DFMT_DXT1).BitsPerPixel, 16u) << "DXT rows hold 16; size DXT by blocks";
}

TEST(FindPixelFormatInfo, UnknownCodesGiveTheDefaultRow)
{
    // The probes are 0, two small codes missing from the table, an unmatched 32-bit code, the
    // INDEX16 constant and all ones. Each must give the one shared default row and count as
    // unknown.
    for (uint32_t code : {0u, 76u, 78u, 0x31313131u, uint32_t(D3DFMT_INDEX16), 0xFFFFFFFFu}) {
        const PixelFormatInfo& info = FindPixelFormatInfo(code);
        EXPECT_EQ(&info, &DefaultFormatInfo) << code;
        EXPECT_FALSE(IsKnownPixelFormat(code)) << code;
    }
    EXPECT_EQ(DefaultFormatInfo.Format, 0u);
    EXPECT_EQ(DefaultFormatInfo.Class, FormatClass::Rgb);
    EXPECT_EQ(DefaultFormatInfo.BitsPerPixel, 32u);
    EXPECT_EQ(DefaultFormatInfo.ExtraBits, 0u);
    EXPECT_EQ(DefaultFormatInfo.AlphaBits, 8u);
    EXPECT_EQ(DefaultFormatInfo.RedBits, 8u);
    EXPECT_EQ(DefaultFormatInfo.GreenBits, 8u);
    EXPECT_EQ(DefaultFormatInfo.BlueBits, 8u);
    EXPECT_EQ(DefaultFormatInfo.CanSubstitute, 0u);
    // The default is a separate object from every table row, so a caller can tell a default result
    // apart by its address.
    for (const PixelFormatInfo& info : PixelFormatTable) EXPECT_NE(&info, &DefaultFormatInfo);
}

TEST(PixelFormatTable, NeverOfferedAsSubstitutes)
{
    const uint32_t never[] = {D3DFMT_R8G8B8,        D3DFMT_CxV8U8, D3DFMT_UYVY, D3DFMT_YUY2, D3DFMT_R8G8_B8G8,
                              D3DFMT_G8R8_G8B8,     D3DFMT_DXT1,   D3DFMT_DXT5, D3DFMT_R16F, D3DFMT_A32B32G32R32F,
                              D3DFMT_D32F_LOCKABLE, D3DFMT_D24FS8, kFormatAL16, kFormatR16};
    for (uint32_t format : never) EXPECT_EQ(FindPixelFormatInfo(format).CanSubstitute, 0u) << FormatName(format);
    // L8 reports its single channel in all three colour widths, which is why
    // ChannelWidthsFitTheirPixels counts only alpha plus red for luminance rows.
    const PixelFormatInfo& l8 = FindPixelFormatInfo(D3DFMT_L8);
    EXPECT_EQ(l8.RedBits, 8u);
    EXPECT_EQ(l8.GreenBits, 8u);
    EXPECT_EQ(l8.BlueBits, 8u);
}

// IsClassCompatible(requested, candidate) is directional. A Palette or Luminance request accepts
// an Rgb candidate, but an Rgb request rejects both, and Signed and DepthStencil accept only their
// own class.
TEST(ClassCompatibility, FallbacksFollowTheClassRules)
{
    using C = FormatClass;
    struct Case {
        C requested;
        C candidate;
        bool want;
    };
    const Case cases[] = {
        {C::Rgb, C::Rgb, true},
        {C::Rgb, C::Palette, false},
        {C::Rgb, C::Luminance, false},
        {C::Palette, C::Rgb, true},
        {C::Palette, C::Palette, true},
        {C::Luminance, C::Rgb, true},
        {C::Luminance, C::Luminance, true},
        {C::Luminance, C::Palette, false},
        {C::Signed, C::Rgb, false},
        {C::Signed, C::Signed, true},
        {C::DepthStencil, C::DepthStencil, true},
        {C::DepthStencil, C::Rgb, false},
        {C::Rgb, C::DepthStencil, false},
        {C::Palette, C::Signed, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsClassCompatible(c.requested, c.candidate), c.want)
            << "requested " << uint32_t(c.requested) << " candidate " << uint32_t(c.candidate);
    }
    // The words of ClassCompatibility must add up to 7, the number of true cases above: the five
    // classes each accepting themselves, plus Palette and Luminance accepting Rgb.
    uint32_t ones = 0;
    for (uint32_t word : ClassCompatibility) ones += word;
    EXPECT_EQ(ones, 7u);
}

}  // namespace
