// The DDS header module: byte layout against a header written field by field,
// parse and write as inverses, truncation, and the named constants against the
// byte values that files and the other tests carry.
#include <gtest/gtest.h>

#include "byte_writer.h"
#include "imagefile/dds_format_table.h"
#include "imagefile/dds_header.h"

namespace {

uint32_t FourCC(const char* s)
{
    return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
           uint32_t(uint8_t(s[3])) << 24;
}

// A header whose every field holds a different value, so that a field written
// or read at the wrong offset shows.
DdsHeader DistinctHeader()
{
    DdsHeader h;
    h.size = 124;
    h.flags = 0x2100F;
    h.height = 0x111;
    h.width = 0x222;
    h.pitchOrLinearSize = 0x333;
    h.depth = 0x444;
    h.mipMapCount = 0x555;
    h.pixelFormatSize = 32;
    h.pixelFormat = {0x41, 0x666, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000};
    h.caps = 0x401008;
    h.caps2 = 0xFE00;
    return h;
}

// The same header written word by word in file order.
std::vector<uint8_t> DistinctHeaderBytes()
{
    ByteWriter w;
    w.Text("DDS ").U32(124).U32(0x2100F).U32(0x111).U32(0x222).U32(0x333).U32(0x444).U32(0x555);
    w.Fill(44, 0);
    w.U32(32).U32(0x41).U32(0x666).U32(32).U32(0xFF0000).U32(0xFF00).U32(0xFF).U32(0xFF000000);
    w.U32(0x401008).U32(0xFE00).U32(0).U32(0).U32(0);
    return w.Data();
}

void ExpectSameHeader(const DdsHeader& have, const DdsHeader& want)
{
    EXPECT_EQ(have.size, want.size);
    EXPECT_EQ(have.flags, want.flags);
    EXPECT_EQ(have.height, want.height);
    EXPECT_EQ(have.width, want.width);
    EXPECT_EQ(have.pitchOrLinearSize, want.pitchOrLinearSize);
    EXPECT_EQ(have.depth, want.depth);
    EXPECT_EQ(have.mipMapCount, want.mipMapCount);
    EXPECT_EQ(have.pixelFormatSize, want.pixelFormatSize);
    EXPECT_EQ(have.pixelFormat.flags, want.pixelFormat.flags);
    EXPECT_EQ(have.pixelFormat.fourCC, want.pixelFormat.fourCC);
    EXPECT_EQ(have.pixelFormat.bitCount, want.pixelFormat.bitCount);
    EXPECT_EQ(have.pixelFormat.red, want.pixelFormat.red);
    EXPECT_EQ(have.pixelFormat.green, want.pixelFormat.green);
    EXPECT_EQ(have.pixelFormat.blue, want.pixelFormat.blue);
    EXPECT_EQ(have.pixelFormat.alpha, want.pixelFormat.alpha);
    EXPECT_EQ(have.caps, want.caps);
    EXPECT_EQ(have.caps2, want.caps2);
}

TEST(DdsHeader, WritesEveryFieldAtItsOffsetAndZeroElsewhere)
{
    std::vector<uint8_t> out(kDdsHeaderBytes, 0xCD);  // stale bytes must be overwritten
    WriteDdsHeader(DistinctHeader(), out.data());
    EXPECT_EQ(out, DistinctHeaderBytes());
}

TEST(DdsHeader, ParsesWhatItWrites)
{
    std::vector<uint8_t> bytes = DistinctHeaderBytes();
    DdsHeader parsed;
    ASSERT_EQ(ParseDdsHeader(bytes.data(), static_cast<uint32_t>(bytes.size()), &parsed), ReadResult::Ok);
    ExpectSameHeader(parsed, DistinctHeader());

    std::vector<uint8_t> again(kDdsHeaderBytes);
    WriteDdsHeader(parsed, again.data());
    EXPECT_EQ(again, bytes);
}

TEST(DdsHeader, ParseRefusesShortDataAndAMissingMagic)
{
    std::vector<uint8_t> bytes = DistinctHeaderBytes();
    DdsHeader parsed;
    for (uint32_t size : {0u, 4u, 76u, kDdsHeaderBytes - 1}) {
        EXPECT_EQ(ParseDdsHeader(bytes.data(), size, &parsed), ReadResult::Truncated) << "size " << size;
    }
    bytes[3] = 'X';
    EXPECT_EQ(ParseDdsHeader(bytes.data(), kDdsHeaderBytes, &parsed), ReadResult::Bad);
}

TEST(DdsHeader, ParsesTheDx10ExtensionAfterTheHeader)
{
    ByteWriter w;
    w.Text("DDS ").Fill(kDdsHeaderSize, 0);
    w.U32(87).U32(kDdsDx10Texture2D).U32(kDdsDx10MiscTextureCube).U32(1).U32(0x9);
    DdsDx10Header ext;
    const uint32_t size = static_cast<uint32_t>(w.Size());
    ASSERT_EQ(ParseDdsDx10Header(w.Data().data(), size, &ext), ReadResult::Ok);
    EXPECT_EQ(ext.dxgiFormat, 87u);
    EXPECT_EQ(ext.dimension, 3u);
    EXPECT_EQ(ext.miscFlags, 4u);
    EXPECT_EQ(ext.arraySize, 1u);
    EXPECT_EQ(ext.miscFlags2, 9u);
    EXPECT_EQ(ParseDdsDx10Header(w.Data().data(), size - 1, &ext), ReadResult::Truncated);
    EXPECT_EQ(ParseDdsDx10Header(w.Data().data(), kDdsHeaderBytes - 4, &ext), ReadResult::Truncated);
}

// The named constants against the values that files, the reader tests, the
// plug-in's kept image and the texture fixtures write as plain numbers.
struct ConstantCase {
    const char* name;
    uint32_t constant;
    uint32_t bytes;
};

class DdsConstant : public testing::TestWithParam<ConstantCase> {};

TEST_P(DdsConstant, HasTheValueFilesCarry)
{
    EXPECT_EQ(GetParam().constant, GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Values, DdsConstant,
    testing::Values(
        ConstantCase{"Magic", kDdsMagic, FourCC("DDS ")}, ConstantCase{"HeaderSize", kDdsHeaderSize, 124},
        ConstantCase{"HeaderBytes", kDdsHeaderBytes, 128}, ConstantCase{"PixelFormatSize", kDdsPixelFormatSize, 32},
        ConstantCase{"PixelFormatAt", kDdsPixelFormatAt, 76}, ConstantCase{"Caps2At", kDdsCaps2At, 112},
        ConstantCase{"PaletteBytes", kDdsPaletteBytes, 1024},
        // Header flags of a single uncompressed level, and of a chain.
        ConstantCase{"FlagsOneLevel",
                     kDdsFlagCaps | kDdsFlagHeight | kDdsFlagWidth | kDdsFlagPitch | kDdsFlagPixelFormat, 0x100F},
        ConstantCase{"FlagsChain",
                     kDdsFlagCaps | kDdsFlagHeight | kDdsFlagWidth | kDdsFlagPitch | kDdsFlagPixelFormat |
                         kDdsFlagMipMapCount,
                     0x2100F},
        ConstantCase{"FlagsWithoutPitch", kDdsFlagCaps | kDdsFlagHeight | kDdsFlagWidth | kDdsFlagPixelFormat, 0x1007},
        ConstantCase{"FlagDepth", kDdsFlagDepth, 0x800000}, ConstantCase{"FlagLinearSize", kDdsFlagLinearSize, 0x80000},
        ConstantCase{"CapsTexture", kDdsCapsTexture, 0x1000},
        ConstantCase{"CapsChain", kDdsCapsTexture | kDdsCapsComplex | kDdsCapsMipMap, 0x401008},
        ConstantCase{"CubeWithAllFaces", kDdsCaps2CubeMap | kDdsCaps2AllFaces, 0xFE00},
        ConstantCase{"CubeWithoutNegativeZ", kDdsCaps2CubeMap | (kDdsCaps2AllFaces & ~kDdsCaps2NegativeZ), 0x7E00},
        // Pixel-format flags as the format rows of the reader tests use them.
        ConstantCase{"PfArgb", kDdsPfRgb | kDdsPfAlphaPixels, 0x41}, ConstantCase{"PfRgb", kDdsPfRgb, 0x40},
        ConstantCase{"PfAlpha", kDdsPfAlpha, 0x2}, ConstantCase{"PfFourCC", kDdsPfFourCC, 0x4},
        ConstantCase{"PfLuminance", kDdsPfLuminance, 0x20000},
        ConstantCase{"PfAlphaLuminance", kDdsPfLuminance | kDdsPfAlphaPixels, 0x20001},
        ConstantCase{"PfBumpDuDv", kDdsPfBumpDuDv, 0x80000},
        ConstantCase{"PfBumpLuminance", kDdsPfBumpLuminance, 0x40000}, ConstantCase{"PfPalette8", kDdsPfPalette8, 0x20},
        ConstantCase{"PfAlphaPalette8", kDdsPfPalette8 | kDdsPfAlphaPixels, 0x21},
        ConstantCase{"PfDepth", kDdsPfDepth, 0x400},
        // The columns each pixel-format flag makes the format table compare.
        ConstantCase{"CompareBitCount", kDdsCompareBitCount, 0xC4462},
        ConstantCase{"CompareRed", kDdsCompareRed, 0xE4040}, ConstantCase{"CompareGreen", kDdsCompareGreen, 0xC4440},
        ConstantCase{"CompareBlue", kDdsCompareBlue, 0xC4040}, ConstantCase{"CompareAlpha", kDdsCompareAlpha, 0x80003},
        // The DX10 extension.
        ConstantCase{"FourCCDx10", kDdsFourCCDx10, FourCC("DX10")},
        ConstantCase{"Dx10HeaderBytes", kDdsHeaderBytes + kDdsDx10HeaderBytes, 148}),
    [](const testing::TestParamInfo<ConstantCase>& info) { return std::string(info.param.name); });

// The compare masks decide which columns matching looks at: with them every
// row of the format table is reached by its own block (no earlier row shadows
// it), and a FourCC block matches whatever other flags come with it.
TEST(DdsHeader, CompareMasksLetEveryFormatRowMatchItsOwnBlock)
{
    for (const DdsFormatRow& row : DdsFormatTable) {
        const DdsFormatRow* match = MatchDdsFormatRow(row.block);
        ASSERT_NE(match, nullptr) << "format " << row.format;
        EXPECT_EQ(match->format, row.format);
        if ((row.block.flags & kDdsPfFourCC) != 0) {
            DdsPixelFormat withRgb = row.block;
            withRgb.flags |= kDdsPfRgb | kDdsPfAlphaPixels;
            withRgb.bitCount = 32;
            EXPECT_EQ(MatchDdsFormatRow(withRgb), match) << "format " << row.format;
        }
    }
}

}  // namespace
