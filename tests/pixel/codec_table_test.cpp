// Invariants of the codec tables against the format table: typed tables go
// wrong silently.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "pixel/codec_factory.h"
#include "pixel/codecs_packed.h"
#include "test_surface.h"

namespace {

// Pair and block formats have no per-pixel byte size (a block codec reports 0), so the per-pixel
// checks skip them.
bool IsPairOrBlock(uint32_t format)
{
    const CodecFamily family = CodecFamilyOf(format);
    return family == CodecFamily::PackedPair || family == CodecFamily::Block;
}

TEST(CodecTable, EveryNonDepthRowHasACodecFamily)
{
    for (const PixelFormatInfo& info : PixelFormatTable) {
        const bool lockableDepth = info.Format == D3DFMT_D16_LOCKABLE || info.Format == D3DFMT_D32F_LOCKABLE;
        // Every format outside the depth-stencil class must have a codec family, and so must the
        // two lockable depth formats; all other depth-stencil formats must have none.
        const bool wantCodec = info.Class != FormatClass::DepthStencil || lockableDepth;
        EXPECT_EQ(CodecFamilyOf(info.Format) != CodecFamily::None, wantCodec) << FormatName(info.Format);
    }
    EXPECT_EQ(CodecFamilyOf(0), CodecFamily::None);
    EXPECT_EQ(CodecFamilyOf(76), CodecFamily::None);
}

TEST(CodecTable, EveryPerPixelFormatYieldsACodecOfItsSize)
{
    for (const PixelFormatInfo& info : PixelFormatTable) {
        const std::string name = FormatName(info.Format);
        if (CodecFamilyOf(info.Format) == CodecFamily::None || IsPairOrBlock(info.Format)) continue;
        // The odd width of 3 makes RowBytes show that rows are packed with no padding.
        SurfaceBuffer surface(info.Format, 3, 2);
        std::unique_ptr<RowCodec> codec = surface.Codec();
        ASSERT_NE(codec, nullptr) << name;
        EXPECT_EQ(codec->BytesPerPixel(), info.BitsPerPixel / 8) << name;
        EXPECT_EQ(codec->Width(), 3u) << name;
        EXPECT_EQ(codec->Height(), 2u) << name;
        EXPECT_EQ(codec->Depth(), 1u) << name;
        EXPECT_EQ(codec->RowBytes(), 3 * info.BitsPerPixel / 8) << name;
        const ValueDomain domain = codec->Domain();
        // The Signed class must map to one of the two signed domains, and every other class to
        // unsigned or float.
        if (info.Class == FormatClass::Signed) {
            EXPECT_TRUE(domain == ValueDomain::SignedColor || domain == ValueDomain::SignedAll) << name;
        } else {
            EXPECT_TRUE(domain == ValueDomain::Unsigned || domain == ValueDomain::Float) << name;
        }
    }
}

TEST(CodecTable, DepthFormatsWithoutACodecYieldNone)
{
    // The non-lockable depth formats, each of which must get no codec.
    for (uint32_t format :
         {D3DFMT_D32, D3DFMT_D15S1, D3DFMT_D24S8, D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D24X4S4, D3DFMT_D24FS8}) {
        SurfaceBuffer surface(format, 2, 2);
        EXPECT_EQ(surface.Codec(), nullptr) << FormatName(format);
    }
    SurfaceBuffer unknown(D3DFMT_A8R8G8B8, 2, 2);
    // A valid surface is built first and then given format 76, so the null result comes from codec
    // creation rather than from setting up the surface.
    unknown.region.Format = 76;
    EXPECT_EQ(unknown.Codec(), nullptr);
}

// Stores with every option on touch only the box; loads of a box that ends at
// the end of the memory stay inside it (the sanitizer build checks the reads).
TEST(CodecTable, StoresStayInsideTheBox)
{
    for (const PixelFormatInfo& info : PixelFormatTable) {
        const std::string name = FormatName(info.Format);
        if (CodecFamilyOf(info.Format) == CodecFamily::None || IsPairOrBlock(info.Format)) continue;
        SurfaceBuffer surface(info.Format, 7, 4, 2);
        // 0xA5 acts as a sentinel in every byte outside the box.
        std::fill(surface.bytes.begin(), surface.bytes.end(), uint8_t(0xA5));
        const std::vector<uint8_t> before = surface.bytes;
        // Columns 2..5, rows 1..2, slice 1 only: a 4 x 2 box inside one slice.
        surface.region.Box = RegionBox{2, 1, 6, 3, 1, 2};
        surface.region.Dither = 1;
        surface.region.DiffuseError = 1;
        surface.region.Srgb = 1;
        surface.region.ColorKey = 0xFF102030u;
        std::unique_ptr<RowCodec> codec = surface.Codec();
        ASSERT_NE(codec, nullptr) << name;
        // Negative green and blue above 1 push the stores through their clamping paths, together
        // with dithering, diffusion, sRGB and a colour key.
        std::vector<FloatColor> row(codec->Width(), Color(0.3f, -0.6f, 1.7f, 0.55f));
        // y counts the two box rows from the box top, and z = 0 is the box's front slice, which is
        // slice 1.
        for (uint32_t y = 0; y < codec->Height(); ++y) ASSERT_EQ(codec->StoreRow(y, 0, row.data()), S_OK) << name;
        for (uint32_t z = 0; z < 2; ++z) {
            for (uint32_t y = 0; y < 4; ++y) {
                for (uint32_t x = 0; x < 7; ++x) {
                    const bool inside = z == 1 && y >= 1 && y < 3 && x >= 2 && x < 6;
                    if (inside) continue;
                    // Pixel returns the address of (x, y, z), so its offset from the start of the
                    // bytes indexes both copies.
                    const size_t at = surface.Pixel(x, y, z) - surface.bytes.data();
                    for (uint32_t k = 0; k < surface.bytesPerPixel; ++k) {
                        ASSERT_EQ(surface.bytes[at + k], before[at + k])
                            << name << " pixel " << x << "," << y << "," << z;
                    }
                }
            }
        }
        // A box in the last pixels of the memory.
        surface.region.Box = RegionBox{4, 3, 7, 4, 1, 2};
        // Columns 4..6 of row 3 in slice 1 end at pixel (6, 3, 1), the last one in memory. Any
        // read or write past the box would leave the buffer.
        std::unique_ptr<RowCodec> tail = surface.Codec();
        ASSERT_NE(tail, nullptr) << name;
        std::vector<FloatColor> loaded(tail->Width());
        EXPECT_EQ(tail->LoadRow(0, 0, loaded.data()), S_OK) << name;
        EXPECT_EQ(tail->StoreRow(0, 0, loaded.data()), S_OK) << name;
    }
}

// The widths a layout's fields must have, from the format table's columns.
void ExpectLayoutMatchesTable(const PackedLayout& layout, FormatClass wantClass)
{
    const std::string name = FormatName(layout.Format);
    ASSERT_TRUE(IsKnownPixelFormat(layout.Format)) << name;
    const PixelFormatInfo& info = FindPixelFormatInfo(layout.Format);
    const bool depthRead = info.Class == FormatClass::DepthStencil;  // D16_LOCKABLE read as L16
    if (!depthRead) {
        EXPECT_EQ(info.Class, wantClass) << name;
    }
    // Bytes counts whole bytes, so every layout must match the table's bits per pixel exactly.
    EXPECT_EQ(layout.Bytes * 8, info.BitsPerPixel) << name;
    const ChannelField* ch = layout.Channels;
    if (depthRead) {
        EXPECT_EQ(ch[0].Bits, info.BlueBits) << name;
    } else if (wantClass == FormatClass::Signed) {
        EXPECT_EQ(ch[0].Bits, info.BlueBits) << name << " U";
        EXPECT_EQ(ch[1].Bits, info.GreenBits) << name << " V";
        EXPECT_EQ(ch[2].Bits, info.RedBits) << name << " W";
        EXPECT_EQ(ch[3].Bits, info.AlphaBits + info.ExtraBits) << name << " Q, L or alpha";
    } else if (wantClass == FormatClass::Luminance) {
        EXPECT_EQ(ch[0].Bits, info.RedBits) << name;
        EXPECT_EQ(ch[3].Bits, info.AlphaBits) << name;
    } else {
        EXPECT_EQ(ch[0].Bits, info.RedBits) << name;
        EXPECT_EQ(ch[1].Bits, info.GreenBits) << name;
        EXPECT_EQ(ch[2].Bits, info.BlueBits) << name;
        EXPECT_EQ(ch[3].Bits, info.AlphaBits) << name;
    }
    // Fields lie inside the pixel and never overlap.
    uint64_t used = 0;
    for (int c = 0; c < 4; ++c) {
        if (ch[c].Bits == 0) continue;
        EXPECT_LE(ch[c].Shift + ch[c].Bits, layout.Bytes * 8) << name << " channel " << c;
        // For example, Bits 5 and Shift 11 give the mask 0xF800.
        const uint64_t mask = ((uint64_t(1) << ch[c].Bits) - 1) << ch[c].Shift;
        // Any bit already claimed by an earlier channel means two fields overlap.
        EXPECT_EQ(used & mask, 0u) << name << " channel " << c << " overlaps";
        used |= mask;
    }
}

TEST(CodecTable, LayoutsMatchTheFormatTable)
{
    // Collects formats across all three families, so a format listed twice, even in different
    // families, fails.
    std::set<uint32_t> keys;
    struct Family {
        // Returns a family's layout array and stores its length through the pointer.
        const PackedLayout* (*rows)(size_t*);
        FormatClass cls;
    };
    const Family families[] = {{RgbLayouts, FormatClass::Rgb},
                               {LuminanceLayouts, FormatClass::Luminance},
                               {SignedLayouts, FormatClass::Signed}};
    for (const Family& family : families) {
        size_t count = 0;
        const PackedLayout* rows = family.rows(&count);
        for (size_t i = 0; i < count; ++i) {
            EXPECT_TRUE(keys.insert(rows[i].Format).second) << "duplicate layout " << FormatName(rows[i].Format);
            ExpectLayoutMatchesTable(rows[i], family.cls);
        }
    }
    // The three families together must list exactly 31 distinct formats, so adding or dropping a
    // layout row breaks this count.
    EXPECT_EQ(keys.size(), 18u + 6u + 7u);
}

}  // namespace
