// DDS reader: the format table, level layout, cube maps, volumes, palettes.
#include <gtest/gtest.h>

#include "imagefile/decoded_image.h"
#include "byte_writer.h"

namespace {

// Defaults describe a 1x1 uncompressed 32-bit image with alpha (pfFlags 0x41) and exactly one
// pixel of data; tests change only what they need.
struct DdsSpec {
    uint32_t flags = 0x1007;
    uint32_t width = 1;
    uint32_t height = 1;
    uint32_t depth = 0;
    uint32_t mipCount = 0;
    uint32_t pfSize = 32;
    uint32_t pfFlags = 0x41;
    uint32_t fourCC = 0;
    uint32_t bitCount = 32;
    uint32_t masks[4] = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
    uint32_t caps2 = 0;
    size_t dataBytes = 4;
};

// Writes the 128-byte header: "DDS ", size 124, flags, height before width, pitch 0, depth, mip
// count, 44 reserved bytes, the 32-byte pixel format, caps 0x1000, caps2 and three reserved words.
// Data byte i is the low byte of i, so offsets can be read back from the values.
std::vector<uint8_t> MakeDds(const DdsSpec& s)
{
    ByteWriter w;
    w.Text("DDS ").U32(124).U32(s.flags).U32(s.height).U32(s.width).U32(0).U32(s.depth).U32(s.mipCount);
    w.Fill(44, 0);
    w.U32(s.pfSize).U32(s.pfFlags).U32(s.fourCC).U32(s.bitCount);
    for (uint32_t m : s.masks) {
        w.U32(m);
    }
    w.U32(0x1000).U32(s.caps2).U32(0).U32(0).U32(0);
    EXPECT_EQ(w.Size(), 128u);
    for (size_t i = 0; i < s.dataBytes; ++i) {
        w.U8(static_cast<uint8_t>(i));
    }
    return w.Data();
}

HRESULT ReadDds(DecodedImage& image, const std::vector<uint8_t>& file)
{
    return image.ReadDds(file.data(), static_cast<uint32_t>(file.size()));
}

// Packs the first character into the low byte, matching how the four characters sit in a
// little-endian file.
uint32_t FourCC(const char* s)
{
    return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
           uint32_t(uint8_t(s[3])) << 24;
}

struct FormatCase {
    const char* name;
    uint32_t flags;
    uint32_t fourCC;
    uint32_t bitCount;
    uint32_t masks[4];
    uint32_t format;  // 0: rejected
};

class DdsFormat : public testing::TestWithParam<FormatCase> {};

TEST_P(DdsFormat, MatchesTheTable)
{
    const FormatCase& c = GetParam();
    DdsSpec s;
    s.pfFlags = c.flags;
    s.fourCC = c.fourCC;
    s.bitCount = c.bitCount;
    std::copy(std::begin(c.masks), std::end(c.masks), s.masks);
    s.width = 4;
    s.height = 4;
    // 4x4 pixels at up to 16 bytes each, plus 1024 bytes for a palette, leaves enough data for
    // every row of the table.
    s.dataBytes = 4 * 4 * 16 + 1024;
    DecodedImage image;
    HRESULT hr = ReadDds(image, MakeDds(s));
    if (c.format == 0) {
        EXPECT_EQ(hr, E_FAIL);
    } else {
        ASSERT_EQ(hr, S_OK);
        EXPECT_EQ(image.format, c.format);
    }
}

// pfFlags chooses the matching path: 0x40 RGB masks, 0x1 adds alpha, 0x2 alpha only, 0x20000
// luminance, 0x20 palette, 0x4 FourCC, which then overrides the others. A numeric FourCC is taken
// as the format value itself, e.g. 114 gives R32F. Masks in an order with no table row, and
// unknown FourCCs, are rejected.
INSTANTIATE_TEST_SUITE_P(
    Rows, DdsFormat,
    testing::Values(FormatCase{"A8R8G8B8", 0x41, 0, 32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, D3DFMT_A8R8G8B8},
                    // Without the alpha-pixels flag the alpha mask is not compared.
                    FormatCase{"X8R8G8B8", 0x40, 0, 32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, D3DFMT_X8R8G8B8},
                    FormatCase{"A8B8G8R8", 0x41, 0, 32, {0xFF, 0xFF00, 0xFF0000, 0xFF000000}, D3DFMT_A8B8G8R8},
                    FormatCase{"R8G8B8", 0x40, 0, 24, {0xFF0000, 0xFF00, 0xFF, 0}, D3DFMT_R8G8B8},
                    FormatCase{"RgbMaskOrderRejects", 0x40, 0, 24, {0xFF, 0xFF00, 0xFF0000, 0}, 0},
                    FormatCase{"R5G6B5", 0x40, 0, 16, {0xF800, 0x7E0, 0x1F, 0}, D3DFMT_R5G6B5},
                    FormatCase{
                        "A2B10G10R10", 0x41, 0, 32, {0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000}, D3DFMT_A2B10G10R10},
                    FormatCase{"A8", 0x2, 0, 8, {0, 0, 0, 0xFF}, D3DFMT_A8},
                    FormatCase{"L8", 0x20000, 0, 8, {0xFF, 0, 0, 0}, D3DFMT_L8},
                    FormatCase{"L8WithRgbFlagRejects", 0x20040, 0, 8, {0xFF, 0, 0, 0}, 0},
                    FormatCase{"A8L8", 0x20001, 0, 16, {0xFF, 0, 0, 0xFF00}, D3DFMT_A8L8},
                    FormatCase{"A4L4", 0x20001, 0, 8, {0xF, 0, 0, 0xF0}, D3DFMT_A4L4},
                    FormatCase{"V8U8", 0x80000, 0, 16, {0xFF, 0xFF00, 0, 0}, D3DFMT_V8U8},
                    FormatCase{"L6V5U5", 0x40000, 0, 16, {0x1F, 0x3E0, 0xFC00, 0}, D3DFMT_L6V5U5},
                    FormatCase{"D16Lockable", 0x400, 0, 16, {0, 0xFFFF, 0, 0}, D3DFMT_D16_LOCKABLE},
                    FormatCase{"P8", 0x20, 0, 8, {0, 0, 0, 0}, D3DFMT_P8},
                    FormatCase{"P8WrongBitCountRejects", 0x20, 0, 24, {0, 0, 0, 0}, 0},
                    FormatCase{"A8P8", 0x21, 0, 16, {0, 0, 0, 0xFF00}, D3DFMT_A8P8},
                    // The FourCC flag makes the block FourCC only.
                    FormatCase{"FourCCWinsOverRgb", 0x45, FourCC("DXT1"), 32, {0xFF0000, 0xFF00, 0xFF, 0}, D3DFMT_DXT1},
                    FormatCase{"DXT5", 0x4, FourCC("DXT5"), 0, {0, 0, 0, 0}, D3DFMT_DXT5},
                    FormatCase{"YUY2", 0x4, FourCC("YUY2"), 0, {0, 0, 0, 0}, D3DFMT_YUY2},
                    FormatCase{"NumericR32F", 0x4, 114, 0, {0, 0, 0, 0}, D3DFMT_R32F},
                    FormatCase{"NumericA16B16G16R16", 0x4, 36, 0, {0, 0, 0, 0}, D3DFMT_A16B16G16R16},
                    FormatCase{"NumericCxV8U8", 0x4, 117, 0, {0, 0, 0, 0}, D3DFMT_CxV8U8},
                    FormatCase{"UnknownFourCCRejects", 0x4, FourCC("ATI1"), 0, {0, 0, 0, 0}, 0},
                    FormatCase{"NoFlagsRejects", 0, 0, 32, {0, 0, 0, 0}, 0}),
    [](const testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

// The pixel-format block's own size field must read 32.
TEST(ReadDds, PixelFormatSizeMustBe32)
{
    DdsSpec s;
    s.pfSize = 24;
    DecodedImage image;
    EXPECT_EQ(ReadDds(image, MakeDds(s)), E_FAIL);
}

// ReadFile detects DDS by its magic. A 2x2 32-bit level has rowPitch 2 * 4 = 8 and slicePitch 8 *
// 2 = 16, and its pixels start right after the 128-byte header without a copy.
TEST(ReadDds, PluginImageIsUsedInPlace)
{
    DdsSpec s;
    s.width = 2;
    s.height = 2;
    s.dataBytes = 16;
    std::vector<uint8_t> file = MakeDds(s);
    DecodedImage image;
    ImageInfo info{};
    ASSERT_EQ(image.ReadFile(file.data(), static_cast<uint32_t>(file.size()), &info), S_OK);
    EXPECT_EQ(image.pixels, static_cast<const void*>(file.data() + 128));
    EXPECT_EQ(image.ownsPixels, 0u);
    EXPECT_EQ(image.rowPitch, 8u);
    EXPECT_EQ(image.slicePitch, 16u);
    EXPECT_EQ(info.ImageFileFormat, ImageFileFormat::Dds);
    EXPECT_EQ(info.ResourceType, D3DRTYPE_TEXTURE);
    EXPECT_EQ(info.MipLevels, 1u);
    EXPECT_EQ(image.right, 2u);
    EXPECT_EQ(image.back, 1u);
}

// DXT1 uses 8 bytes per 4x4 block, with sizes halving and rounding down to a minimum of 1. 5x3 is
// 2x1 blocks = 16 bytes, then 2x1 and 1x1 need one block each, 8 bytes, at offsets 128, 144 and
// 152.
TEST(ReadDds, Dxt1MipChainSizes)
{
    DdsSpec s;
    s.pfFlags = 0x4;
    s.fourCC = FourCC("DXT1");
    s.width = 5;
    s.height = 3;
    s.mipCount = 3;
    s.dataBytes = 16 + 8 + 8;
    std::vector<uint8_t> file = MakeDds(s);
    DecodedImage image;
    ASSERT_EQ(ReadDds(image, file), S_OK);
    const DecodedImage* level = &image;
    const uint32_t wantWidth[] = {5, 2, 1};
    const uint32_t wantHeight[] = {3, 1, 1};
    const uint32_t wantSize[] = {16, 8, 8};
    const size_t wantOffset[] = {128, 144, 152};
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(level, nullptr) << i;
        EXPECT_EQ(level->width, wantWidth[i]) << i;
        EXPECT_EQ(level->height, wantHeight[i]) << i;
        EXPECT_EQ(level->slicePitch, wantSize[i]) << i;
        EXPECT_EQ(level->pixels, static_cast<const void*>(file.data() + wantOffset[i])) << i;
        level = level->nextLevel;
    }
    EXPECT_EQ(level, nullptr);
    EXPECT_EQ(image.LevelCount(), 3u);

    // One byte short: the last level does not fit.
    file.pop_back();
    DecodedImage shorter;
    EXPECT_EQ(ReadDds(shorter, file), E_FAIL);
}

// A mip count of 0 is treated like 1: no further level is chained.
TEST(ReadDds, MipCountZeroAndOneBothGiveOneLevel)
{
    for (uint32_t count : {0u, 1u}) {
        DdsSpec s;
        s.mipCount = count;
        DecodedImage image;
        std::vector<uint8_t> imageFile = MakeDds(s);
        ASSERT_EQ(ReadDds(image, imageFile), S_OK);
        EXPECT_EQ(image.nextLevel, nullptr) << count;
    }
}

// Flag 0x800000 makes depth count. The levels are 4x4x4 * 4 = 256 bytes, 2x2x2 * 4 = 32 and 1x1x1
// * 4 = 4, each starting where the previous one ends.
TEST(ReadDds, VolumeLevelsHalveDepth)
{
    DdsSpec s;
    s.flags |= 0x800000;
    s.width = 4;
    s.height = 4;
    s.depth = 4;
    s.mipCount = 3;
    s.dataBytes = 256 + 32 + 4;
    std::vector<uint8_t> file = MakeDds(s);
    DecodedImage image;
    ImageInfo info{};
    ASSERT_EQ(image.ReadFile(file.data(), static_cast<uint32_t>(file.size()), &info), S_OK);
    EXPECT_EQ(info.ResourceType, D3DRTYPE_VOLUMETEXTURE);
    EXPECT_EQ(info.Depth, 4u);
    EXPECT_EQ(info.MipLevels, 3u);
    ASSERT_NE(image.nextLevel, nullptr);
    EXPECT_EQ(image.nextLevel->depth, 2u);
    EXPECT_EQ(image.nextLevel->pixels, static_cast<const void*>(file.data() + 128 + 256));
    EXPECT_EQ(image.nextLevel->back, 2u);
    ASSERT_NE(image.nextLevel->nextLevel, nullptr);
    EXPECT_EQ(image.nextLevel->nextLevel->pixels, static_cast<const void*>(file.data() + 128 + 288));

    file.pop_back();
    DecodedImage shorter;
    EXPECT_EQ(ReadDds(shorter, file), E_FAIL);
}

// caps2 0xFE00 lists all six faces. Each face stores its whole chain before the next, 2x2 * 4 +
// 1x1 * 4 = 20 bytes, so face k starts at 128 + 20k.
TEST(ReadDds, CubeMapHasSixFacesInFileOrder)
{
    DdsSpec s;
    s.caps2 = 0xFE00;
    s.width = 2;
    s.height = 2;
    s.mipCount = 2;
    s.dataBytes = 6 * (16 + 4);
    std::vector<uint8_t> file = MakeDds(s);
    DecodedImage image;
    ImageInfo info{};
    ASSERT_EQ(image.ReadFile(file.data(), static_cast<uint32_t>(file.size()), &info), S_OK);
    EXPECT_EQ(info.ResourceType, D3DRTYPE_CUBETEXTURE);
    EXPECT_EQ(info.MipLevels, 2u);
    int faces = 0;
    for (const DecodedImage* face = &image; face != nullptr; face = face->nextFace, ++faces) {
        EXPECT_EQ(face->pixels, static_cast<const void*>(file.data() + 128 + 20 * faces)) << faces;
        EXPECT_EQ(face->LevelCount(), 2u) << faces;
        EXPECT_EQ(face->nextLevel->right, 1u) << faces;
    }
    EXPECT_EQ(faces, 6);

    // One face bit cleared: a partial cube map is rejected rather than read.
    s.caps2 = 0x7E00;  // five faces only
    DecodedImage partial;
    EXPECT_EQ(ReadDds(partial, MakeDds(s)), E_FAIL);
}

// A P8 image is followed by 256 four-byte palette entries (1024 bytes) directly after the header,
// so the pixels start at 128 + 1024 = 1152. Palette entry 1 is data bytes 4..7, so its red is 4.
TEST(ReadDds, PaletteFollowsTheHeader)
{
    DdsSpec s;
    s.pfFlags = 0x20;
    s.bitCount = 8;
    s.dataBytes = 1024 + 1;
    std::vector<uint8_t> file = MakeDds(s);
    DecodedImage image;
    ASSERT_EQ(ReadDds(image, file), S_OK);
    EXPECT_EQ(image.format, uint32_t{D3DFMT_P8});
    EXPECT_EQ(static_cast<const void*>(image.palette), static_cast<const void*>(file.data() + 128));
    EXPECT_EQ(image.pixels, static_cast<const void*>(file.data() + 1152));
    EXPECT_EQ(image.palette[1].peRed, 4);
    // The palette points into the file, so the image does not own it.
    EXPECT_EQ(image.ownsPalette, 0u);

    // 1023 bytes cannot hold the palette, let alone the pixel.
    s.dataBytes = 1023;
    DecodedImage shorter;
    EXPECT_EQ(ReadDds(shorter, MakeDds(s)), E_FAIL);
}

TEST(ReadDds, RejectsBrokenHeaders)
{
    struct Case {
        const char* name;
        void (*change)(DdsSpec&);
    };
    const Case cases[] = {
        {"ZeroWidth", [](DdsSpec& s) { s.width = 0; }},
        {"ZeroHeight", [](DdsSpec& s) { s.height = 0; }},
        {"HugeSize",
         [](DdsSpec& s) {
             // 2^30 * 2^30 pixels of 4 bytes is far beyond 32 bits.
             s.width = 0x40000000;
             s.height = 0x40000000;
         }},
        {"HugeVolume",
         [](DdsSpec& s) {
             s.flags |= 0x800000;
             s.depth = 0xFFFFFFFF;
         }},
        {"EndlessMipChain",
         [](DdsSpec& s) {
             // 4096 bytes cannot satisfy that many levels; the chain of a 1x1 image never shrinks.
             s.mipCount = 0xFFFFFFFF;
             s.dataBytes = 4096;
         }},
        {"MissingData", [](DdsSpec& s) { s.dataBytes = 3; }},
    };
    for (const Case& c : cases) {
        DdsSpec s;
        c.change(s);
        DecodedImage image;
        EXPECT_EQ(ReadDds(image, MakeDds(s)), E_FAIL) << c.name;
    }
    std::vector<uint8_t> file = MakeDds(DdsSpec{});
    DecodedImage image;
    // 127 bytes is one short of the header.
    EXPECT_EQ(image.ReadDds(file.data(), 127), E_FAIL);
    // Breaks the trailing space of the "DDS " magic.
    file[3] = 'X';
    EXPECT_EQ(ReadDds(image, file), E_FAIL);
}

}  // namespace
