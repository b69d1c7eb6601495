// BMP and DIB reader: headers, colour tables, bit counts, bit fields, RLE.
#include <gtest/gtest.h>

#include "imagefile/decoded_image.h"
#include "byte_writer.h"

namespace {

// Defaults describe a 1x1, 24-bit, uncompressed bitmap with a 40-byte info header; each test
// changes only the fields it needs.
struct BmpFixture {
    uint32_t headerSize = 40;
    int32_t width = 1;
    int32_t height = 1;
    uint32_t planes = 1;
    uint32_t bitCount = 24;
    uint32_t compression = 0;
    uint32_t colorsUsed = 0;
    // Written only in the space past the fixed 40 bytes, up to headerSize: a 40-byte header holds
    // no masks, 52 holds three, 56 holds all four, and 108 holds four followed by zeros.
    uint32_t masks[4] = {0, 0, 0, 0};
    std::vector<uint8_t> colourTable;
    std::vector<uint8_t> pixels;
};

// A DIB: the header (core or info layout) followed by colour table and pixels.
std::vector<uint8_t> MakeDib(const BmpFixture& s)
{
    ByteWriter w;
    w.U32(s.headerSize);
    // A 12-byte core header has 16-bit width and height and no compression, colour count or masks.
    if (s.headerSize == 12) {
        w.U16(static_cast<uint16_t>(s.width)).U16(static_cast<uint16_t>(s.height)).U16(s.planes).U16(s.bitCount);
    } else {
        w.I32(s.width).I32(s.height).U16(s.planes).U16(s.bitCount).U32(s.compression);
        w.U32(0).U32(0).U32(0).U32(s.colorsUsed).U32(0);
        // The fixed part is 40 bytes, so this pads the header out to headerSize with the masks
        // first; a headerSize below 40 adds nothing.
        for (uint32_t i = 0; w.Size() < s.headerSize; ++i) {
            w.U32(i < 4 ? s.masks[i] : 0);
        }
    }
    w.Data().insert(w.Data().end(), s.colourTable.begin(), s.colourTable.end());
    w.Data().insert(w.Data().end(), s.pixels.begin(), s.pixels.end());
    return w.Data();
}

std::vector<uint8_t> MakeBmp(const BmpFixture& s)
{
    std::vector<uint8_t> dib = MakeDib(s);
    ByteWriter w;
    // The 14-byte file header: "BM", the total size, then zero for the two reserved words and for
    // the pixel-offset field.
    w.Text("BM").U32(static_cast<uint32_t>(14 + dib.size())).U32(0).U32(0);
    w.Data().insert(w.Data().end(), dib.begin(), dib.end());
    return w.Data();
}

// Passes no ImageInfo, for tests that only check the decoded image or the error.
HRESULT Read(DecodedImage& image, const std::vector<uint8_t>& file)
{
    return image.ReadFile(file.data(), static_cast<uint32_t>(file.size()), nullptr);
}

// Grey ramp colour table of `n` 4-byte entries (blue, green, red, 0) = (i, i*2, i*3).
std::vector<uint8_t> ColorTable(uint32_t n, uint32_t entryBytes = 4)
{
    std::vector<uint8_t> t;
    for (uint32_t i = 0; i < n; ++i) {
        t.push_back(static_cast<uint8_t>(i));
        t.push_back(static_cast<uint8_t>(i * 2));
        t.push_back(static_cast<uint8_t>(i * 3));
        if (entryBytes == 4) {
            t.push_back(0);
        }
    }
    return t;
}

TEST(ReadBmp, BottomUp24BitIsCopiedTopRowFirst)
{
    BmpFixture s;
    s.width = 3;
    s.height = 2;
    // Stored bottom row first; rows of 9 bytes padded to 12. The last row needs no padding.
    s.pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 11, 12, 13, 14, 15, 16, 17, 18, 19};
    std::vector<uint8_t> file = MakeBmp(s);
    DecodedImage image;
    ImageInfo info{};
    // rowPitch 12 is 3 pixels * 3 bytes = 9 rounded up to a multiple of 4. Offset 12 starts the
    // bottom row (first stored), and offset 20 is its ninth byte, 9.
    ASSERT_EQ(image.ReadFile(file.data(), static_cast<uint32_t>(file.size()), &info), S_OK);
    EXPECT_EQ(info.ImageFileFormat, ImageFileFormat::Bmp);
    EXPECT_EQ(image.format, uint32_t{D3DFMT_R8G8B8});
    EXPECT_EQ(image.width, 3u);
    EXPECT_EQ(image.height, 2u);
    EXPECT_EQ(image.rowPitch, 12u);
    EXPECT_EQ(image.ownsPixels, 1u);
    EXPECT_EQ(LoadU8(image.pixels, 0), 11);  // top row = second stored row
    EXPECT_EQ(LoadU8(image.pixels, 12), 1);  // bottom row = first stored row
    EXPECT_EQ(LoadU8(image.pixels, 20), 9);

    // One byte short of the unpadded last row: rejected.
    file.pop_back();
    // Patches the low byte of the file-size field (74 after the pop) so the file header still
    // matches the buffer and the rejection comes from the short pixel data.
    file[2] = static_cast<uint8_t>(file.size());
    DecodedImage shorter;
    EXPECT_EQ(Read(shorter, file), ERR_UNRECOGNIZED_IMAGE);
}

// A negative height marks rows stored top-down; the reader then points into the file just past the
// 14-byte file header and 40-byte info header, so the file buffer must outlive the image.
TEST(ReadBmp, TopDownIsSharedInPlace)
{
    BmpFixture s;
    s.width = 3;
    s.height = -2;
    s.pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 11, 12, 13, 14, 15, 16, 17, 18, 19};
    std::vector<uint8_t> file = MakeBmp(s);
    DecodedImage image;
    ASSERT_EQ(Read(image, file), S_OK);
    EXPECT_EQ(image.ownsPixels, 0u);
    EXPECT_EQ(image.pixels, static_cast<const void*>(file.data() + 14 + 40));
    EXPECT_EQ(image.height, 2u);
}

TEST(ReadBmp, ThirtyTwoBitFourthByteSelectsAlpha)
{
    BmpFixture s;
    s.width = 2;
    s.height = 1;
    s.bitCount = 32;
    s.pixels = {1, 2, 3, 0, 4, 5, 6, 0};
    DecodedImage opaque;
    std::vector<uint8_t> opaqueFile = MakeBmp(s);
    ASSERT_EQ(Read(opaque, opaqueFile), S_OK);
    EXPECT_EQ(opaque.format, uint32_t{D3DFMT_X8R8G8B8});
    // With every fourth byte zero the result is X8R8G8B8; one nonzero fourth byte, in the second
    // pixel here, turns it into A8R8G8B8.
    s.pixels[7] = 1;
    DecodedImage withAlpha;
    std::vector<uint8_t> withAlphaFile = MakeBmp(s);
    ASSERT_EQ(Read(withAlpha, withAlphaFile), S_OK);
    EXPECT_EQ(withAlpha.format, uint32_t{D3DFMT_A8R8G8B8});
}

struct BitFieldCase {
    const char* name;
    uint32_t headerSize;
    uint32_t bitCount;
    uint32_t masks[4];
    uint32_t format;  // 0: rejected
};

class BmpBitFields : public testing::TestWithParam<BitFieldCase> {};

// Compression 3 selects bit fields, so the masks written after the first 40 header bytes decide
// the format.
TEST_P(BmpBitFields, MasksChooseTheFormat)
{
    const BitFieldCase& c = GetParam();
    BmpFixture s;
    s.headerSize = c.headerSize;
    s.bitCount = c.bitCount;
    s.compression = 3;
    std::copy(std::begin(c.masks), std::end(c.masks), s.masks);
    // Eight bytes covers a 1x1 pixel of up to 32 bits.
    s.pixels.assign(8, 0);
    std::vector<uint8_t> dib = MakeDib(s);
    DecodedImage image;
    // ReadDib reports failure as E_FAIL, while ReadFile reports ERR_UNRECOGNIZED_IMAGE.
    HRESULT hr = image.ReadDib(dib.data(), static_cast<uint32_t>(dib.size()));
    if (c.format == 0) {
        EXPECT_EQ(hr, E_FAIL);
    } else {
        ASSERT_EQ(hr, S_OK);
        EXPECT_EQ(image.format, c.format);
    }
}

// A 40-byte header has no room for masks and is rejected; 52 bytes leaves the alpha mask unread.
// Masks matching no known layout, such as an alpha bit inside the red mask, decode to float RGBA
// instead, and an 8-bit bit-field image is rejected.
INSTANTIATE_TEST_SUITE_P(
    Formats, BmpBitFields,
    testing::Values(BitFieldCase{"Masks40ByteHeader", 40, 16, {0xF800, 0x7E0, 0x1F, 0}, 0},
                    BitFieldCase{"R5G6B5", 108, 16, {0xF800, 0x7E0, 0x1F, 0}, D3DFMT_R5G6B5},
                    BitFieldCase{"X1R5G5B5", 52, 16, {0x7C00, 0x3E0, 0x1F, 0}, D3DFMT_X1R5G5B5},
                    BitFieldCase{"A1R5G5B5", 56, 16, {0x7C00, 0x3E0, 0x1F, 0x8000}, D3DFMT_A1R5G5B5},
                    // With a 52-byte header the alpha mask is not read: X1R5G5B5.
                    BitFieldCase{"AlphaNeeds56Bytes", 52, 16, {0x7C00, 0x3E0, 0x1F, 0x8000}, D3DFMT_X1R5G5B5},
                    BitFieldCase{"A4R4G4B4", 56, 16, {0xF00, 0xF0, 0xF, 0xF000}, D3DFMT_A4R4G4B4},
                    BitFieldCase{"X4R4G4B4", 56, 16, {0xF00, 0xF0, 0xF, 0}, D3DFMT_X4R4G4B4},
                    BitFieldCase{"A8R3G3B2", 56, 16, {0xE0, 0x1C, 0x3, 0xFF00}, D3DFMT_A8R3G3B2},
                    BitFieldCase{"A8L8", 56, 16, {0xFF, 0xFF, 0xFF, 0xFF00}, D3DFMT_A8L8},
                    BitFieldCase{"L16", 56, 16, {0xFFFF, 0xFFFF, 0xFFFF, 0}, D3DFMT_L16},
                    BitFieldCase{"R8G8B8", 56, 24, {0xFF0000, 0xFF00, 0xFF, 0}, D3DFMT_R8G8B8},
                    BitFieldCase{"G16R16", 56, 32, {0xFFFF, 0xFFFF0000, 0, 0}, D3DFMT_G16R16},
                    BitFieldCase{"X8R8G8B8", 56, 32, {0xFF0000, 0xFF00, 0xFF, 0}, D3DFMT_X8R8G8B8},
                    BitFieldCase{"A8R8G8B8", 56, 32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, D3DFMT_A8R8G8B8},
                    BitFieldCase{"A2R10G10B10", 56, 32, {0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000}, D3DFMT_A2R10G10B10},
                    BitFieldCase{"ShiftedX8R8G8B8", 56, 32, {0xFF000000, 0xFF0000, 0xFF00, 0}, D3DFMT_X8R8G8B8},
                    BitFieldCase{"A8B8G8R8", 56, 32, {0xFF, 0xFF00, 0xFF0000, 0xFF000000}, D3DFMT_A8B8G8R8},
                    BitFieldCase{"X8B8G8R8", 56, 32, {0xFF, 0xFF00, 0xFF0000, 0}, D3DFMT_X8B8G8R8},
                    BitFieldCase{"A2B10G10R10", 56, 32, {0x3FF, 0xFFC00, 0x3FF00000, 0xC0000000}, D3DFMT_A2B10G10R10},
                    BitFieldCase{"OtherMasksDecode", 56, 16, {0x7C00, 0x3E0, 0x1F, 0x4000}, D3DFMT_A32B32G32R32F},
                    BitFieldCase{"EightBitRejects", 56, 8, {0xE0, 0x1C, 0x3, 0}, 0}),
    [](const testing::TestParamInfo<BitFieldCase>& info) { return std::string(info.param.name); });

// The alpha mask overlaps red, so the generic path runs and converts each channel to a float in
// [0, 1] by dividing it by its mask's maximum.
TEST(ReadBmp, MaskDecoderScalesEachChannel)
{
    BmpFixture s;
    s.headerSize = 56;
    s.width = 2;
    s.bitCount = 16;
    s.compression = 3;
    s.masks[0] = 0x7C00;
    s.masks[1] = 0x3E0;
    s.masks[2] = 0x1F;
    s.masks[3] = 0x4000;  // overlaps red: not a table layout
    // Pixel 0: red 31, alpha bit set (0x7C00 includes 0x4000). Pixel 1: blue 16 only.
    s.pixels = {0x00, 0x7C, 0x10, 0x00};
    DecodedImage image;
    std::vector<uint8_t> imageFile = MakeBmp(s);
    ASSERT_EQ(Read(image, imageFile), S_OK);
    ASSERT_EQ(image.format, uint32_t{D3DFMT_A32B32G32R32F});
    // Four floats (R, G, B, A) per pixel, so 2 pixels give a 32-byte row. Pixel 0 is 0x7C00: red
    // 31/31 = 1, blue 0 and alpha 1. Pixel 1 is 0x0010: blue 16/31 and alpha 0.
    EXPECT_EQ(image.rowPitch, 32u);
    EXPECT_FLOAT_EQ(LoadF32(image.pixels, 0), 1.0f);
    EXPECT_FLOAT_EQ(LoadF32(image.pixels, 8), 0.0f);
    EXPECT_FLOAT_EQ(LoadF32(image.pixels, 12), 1.0f);
    EXPECT_FLOAT_EQ(LoadF32(image.pixels, 16 + 8), 16.0f / 31.0f);
    EXPECT_FLOAT_EQ(LoadF32(image.pixels, 16 + 12), 0.0f);
}

// Only an alpha mask of 0xFF is set, so the 0xFF bytes in the colour positions contribute nothing.
TEST(ReadBmp, MaskDecoderWithoutColorMasksGivesBlack)
{
    BmpFixture s;
    s.headerSize = 56;
    s.bitCount = 32;
    s.compression = 3;
    s.masks[3] = 0xFF;
    s.pixels = {0x80, 0xFF, 0xFF, 0xFF};
    DecodedImage image;
    std::vector<uint8_t> imageFile = MakeBmp(s);
    ASSERT_EQ(Read(image, imageFile), S_OK);
    EXPECT_FLOAT_EQ(LoadF32(image.pixels, 0), 0.0f);
    // The low byte 0x80 under the alpha mask gives 128/255.
    EXPECT_FLOAT_EQ(LoadF32(image.pixels, 12), 128.0f / 255.0f);
}

TEST(ReadBmp, ShiftedLayoutNeverReadsPastTheFile)
{
    // The colour of the last pixel sits one byte higher; the file ends at its last stored byte.
    BmpFixture s;
    s.headerSize = 56;
    s.width = 1;
    s.height = -1;
    s.bitCount = 32;
    s.compression = 3;
    s.masks[0] = 0xFF000000;
    s.masks[1] = 0xFF0000;
    s.masks[2] = 0xFF00;
    s.pixels = {0x00, 0x10, 0x20, 0x30};
    std::vector<uint8_t> file = MakeBmp(s);
    DecodedImage image;
    ASSERT_EQ(Read(image, file), S_OK);
    EXPECT_EQ(image.format, uint32_t{D3DFMT_X8R8G8B8});
    EXPECT_EQ(image.ownsPixels, 1u);
    // The stored word is 0x30201000; the shifted masks take red 0x30, green 0x20 and blue 0x10,
    // repacked as 0x00302010. The repacking goes to a new buffer, even though the rows are
    // top-down.
    EXPECT_EQ(LoadLe32(image.pixels, 0), 0x00302010u);
}

// The table has only 16 entries, so entries 16 to 255 of the 256-entry palette are filled in.
TEST(ReadBmp, PaletteFillsMissingEntriesWithOpaqueWhite)
{
    BmpFixture s;
    s.width = 2;
    s.bitCount = 4;
    s.colourTable = ColorTable(16);
    s.pixels = {0x1F, 0, 0, 0};
    DecodedImage image;
    std::vector<uint8_t> imageFile = MakeBmp(s);
    ASSERT_EQ(Read(image, imageFile), S_OK);
    ASSERT_EQ(image.format, uint32_t{D3DFMT_P8});
    ASSERT_NE(image.palette, nullptr);
    EXPECT_EQ(image.ownsPalette, 1u);
    // 4-bit indices are widened to one byte each: 2 pixels padded to a 4-byte row. The byte 0x1F
    // gives index 1 from the high nibble first, then 15 from the low one.
    EXPECT_EQ(image.rowPitch, 4u);
    EXPECT_EQ(LoadU8(image.pixels, 0), 1);
    EXPECT_EQ(LoadU8(image.pixels, 1), 15);
    // Entry 15 of the ramp is blue 15, green 30, red 45; the table's fourth byte becomes opaque
    // peFlags 255.
    EXPECT_EQ(image.palette[15].peRed, 45);
    EXPECT_EQ(image.palette[15].peGreen, 30);
    EXPECT_EQ(image.palette[15].peBlue, 15);
    EXPECT_EQ(image.palette[15].peFlags, 255);
    for (int i = 16; i < 256; ++i) {
        ASSERT_EQ(image.palette[i].peRed, 255) << i;
        ASSERT_EQ(image.palette[i].peFlags, 255) << i;
    }
}

// 0xA0 = 1010 0000 gives pixels 0 to 7, and 0x40 = 01... gives pixels 8 and 9, high bit first. The
// 10 one-byte indices pad to a 12-byte row.
TEST(ReadBmp, OneBitIndicesWidenMostSignificantFirst)
{
    BmpFixture s;
    s.width = 10;
    s.bitCount = 1;
    s.colourTable = ColorTable(2);
    s.pixels = {0xA0, 0x40, 0, 0};
    DecodedImage image;
    std::vector<uint8_t> imageFile = MakeBmp(s);
    ASSERT_EQ(Read(image, imageFile), S_OK);
    const uint8_t want[10] = {1, 0, 1, 0, 0, 0, 0, 0, 0, 1};
    for (int x = 0; x < 10; ++x) {
        EXPECT_EQ(LoadU8(image.pixels, x), want[x]) << "x " << x;
    }
    EXPECT_EQ(image.rowPitch, 12u);
}

// Core tables use 3-byte entries, 768 bytes for 256; entry 7 has red 7 * 3 = 21.
TEST(ReadBmp, CoreHeaderUsesThreeByteEntries)
{
    BmpFixture s;
    s.headerSize = 12;
    s.width = 1;
    s.bitCount = 8;
    s.colourTable = ColorTable(256, 3);
    s.pixels = {7, 0, 0, 0};
    DecodedImage image;
    std::vector<uint8_t> imageFile = MakeBmp(s);
    ASSERT_EQ(Read(image, imageFile), S_OK);
    EXPECT_EQ(image.format, uint32_t{D3DFMT_P8});
    EXPECT_EQ(LoadU8(image.pixels, 0), 7);
    EXPECT_EQ(image.palette[7].peRed, 21);
    EXPECT_EQ(image.palette[255].peBlue, 255);
}

// 300 four-byte entries (1200 bytes) precede the pixels. The pixel 9 is read after the whole
// table, while the palette keeps only the first 256 entries.
TEST(ReadBmp, OversizedColorTableKeepsThePixelOffset)
{
    BmpFixture s;
    s.bitCount = 8;
    s.colorsUsed = 300;
    s.colourTable = ColorTable(300);
    s.pixels = {9, 0, 0, 0};
    DecodedImage image;
    std::vector<uint8_t> imageFile = MakeBmp(s);
    ASSERT_EQ(Read(image, imageFile), S_OK);
    EXPECT_EQ(LoadU8(image.pixels, 0), 9);
    EXPECT_EQ(image.palette[255].peBlue, 255);
}

struct RleCase {
    const char* name;
    uint32_t bitCount;
    uint32_t compression;
    int32_t width;
    int32_t height;
    std::vector<uint8_t> stream;
    std::vector<uint8_t> want;  // decoded rows top-down, rowPitch bytes each; empty: rejected
};

class BmpRle : public testing::TestWithParam<RleCase> {};

// Compression 1 is RLE8 and 2 is RLE4; both use palettes, so a full-size table is supplied.
TEST_P(BmpRle, Decodes)
{
    const RleCase& c = GetParam();
    BmpFixture s;
    s.width = c.width;
    s.height = c.height;
    s.bitCount = c.bitCount;
    s.compression = c.compression;
    s.colourTable = ColorTable(c.bitCount == 8 ? 256 : 16);
    s.pixels = c.stream;
    std::vector<uint8_t> dib = MakeDib(s);
    DecodedImage image;
    HRESULT hr = image.ReadDib(dib.data(), static_cast<uint32_t>(dib.size()));
    if (c.want.empty()) {
        EXPECT_EQ(hr, E_FAIL);
        return;
    }
    ASSERT_EQ(hr, S_OK);
    // The decoded buffer must match `want` byte for byte, rows padded to rowPitch and listed
    // top-down.
    ASSERT_EQ(image.rowPitch * image.height, c.want.size());
    for (size_t i = 0; i < c.want.size(); ++i) {
        EXPECT_EQ(LoadU8(image.pixels, i), c.want[i]) << "byte " << i;
    }
}

// Streams fill bottom-up: in Rle8RunThenEndOfBitmap, {3, 0x41} writes three pixels on the bottom
// row, {0, 0} ends the line and {0, 1} ends the bitmap, so the bottom row appears second. In
// Rle8Delta, {0, 2, 2, 1} moves right 2 and up 1 before 9 is written. Absolute runs are padded to
// an even byte count. RLE4 runs alternate the two nibbles (0x12 gives 1 2 1 2 1). Writes or deltas
// that leave the buffer or source are rejected, as are RLE8 with 4 bits and top-down RLE.
INSTANTIATE_TEST_SUITE_P(
    Streams, BmpRle,
    testing::Values(
        RleCase{"Rle8RunThenEndOfBitmap", 8, 1, 4, 2, {3, 0x41, 0, 0, 0, 1}, {0, 0, 0, 0, 0x41, 0x41, 0x41, 0}},
        RleCase{"Rle8EndOfLineMovesUp", 8, 1, 4, 2, {1, 5, 0, 0, 2, 6, 0, 1}, {6, 6, 0, 0, 5, 0, 0, 0}},
        RleCase{"Rle8Delta", 8, 1, 4, 2, {0, 2, 2, 1, 1, 9, 0, 1}, {0, 0, 9, 0, 0, 0, 0, 0}},
        RleCase{"Rle8AbsoluteOddPadded", 8, 1, 4, 1, {0, 3, 1, 2, 3, 0, 1, 4, 0, 1}, {1, 2, 3, 4}},
        RleCase{"Rle4RunAlternatesNibbles", 4, 2, 5, 1, {5, 0x12, 0, 1}, {1, 2, 1, 2, 1, 0, 0, 0}},
        // An absolute run of 5 pixels takes 3 bytes plus one byte of padding.
        RleCase{"Rle4Absolute", 4, 2, 6, 1, {0, 5, 0x12, 0x34, 0x50, 0, 1, 0x77, 0, 1}, {1, 2, 3, 4, 5, 7, 0, 0}},
        RleCase{"RunPastBufferRejects", 8, 1, 4, 1, {5, 1, 0, 1}, {}},
        RleCase{"AbsolutePastSourceRejects", 8, 1, 4, 1, {0, 4, 1, 2}, {}},
        RleCase{"DeltaPastSourceRejects", 8, 1, 4, 1, {0, 2, 1}, {}},
        RleCase{"StreamEndsEarlyRejects", 8, 1, 4, 2, {1, 1}, {}},
        RleCase{"DeltaBelowBufferThenWriteRejects", 8, 1, 4, 1, {0, 2, 0, 5, 1, 1, 0, 1}, {}},
        // The end-of-line on the top row leaves the buffer: decoding stops there.
        RleCase{"EndOfLinePastTopStops", 8, 1, 2, 1, {1, 3, 0, 0}, {3, 0, 0, 0}},
        RleCase{"Rle8WithFourBitsRejects", 4, 1, 4, 1, {0, 1}, {}},
        RleCase{"TopDownRleRejects", 8, 1, 4, -1, {0, 1}, {}}),
    [](const testing::TestParamInfo<RleCase>& info) { return std::string(info.param.name); });

// Each case changes a minimal valid 4-pixel bitmap into a broken one.
struct BadDibCase {
    // Used as a label in failure messages.
    const char* name;
    // Mutates a fixture that starts as a valid 1x1 24-bit bitmap.
    void (*change)(BmpFixture& s);
};

// Each broken header must fail both as a bare DIB (E_FAIL) and when wrapped in a BMP file header
// (ERR_UNRECOGNIZED_IMAGE).
TEST(ReadBmp, RejectsBrokenHeaders)
{
    const BadDibCase cases[] = {
        {"ZeroWidth", [](BmpFixture& s) { s.width = 0; }},
        {"NegativeWidth", [](BmpFixture& s) { s.width = -4; }},
        {"ZeroHeight", [](BmpFixture& s) { s.height = 0; }},
        {"TwoPlanes", [](BmpFixture& s) { s.planes = 2; }},
        {"TwoBits", [](BmpFixture& s) { s.bitCount = 2; }},
        {"CompressionFour", [](BmpFixture& s) { s.compression = 4; }},
        {"HeaderSixteen", [](BmpFixture& s) { s.headerSize = 16; }},
        {"HugeColorCount",
         [](BmpFixture& s) {
             s.bitCount = 8;
             // 0x40000000 entries of 4 bytes is 2^32 bytes, past what 32 bits can hold.
             s.colorsUsed = 0x40000000;
         }},
        {"HugeDimensions",
         [](BmpFixture& s) {
             // The row count and row size together far exceed any buffer the file could describe.
             s.width = 0x7FFFFFFF;
             s.height = 0x7FFFFFFF;
         }},
        {"HugeRleFromTinyData",
         [](BmpFixture& s) {
             // 65536 * 65536 one-byte indices is 2^32 bytes of output, while the stream is only an
             // end-of-bitmap code.
             s.width = 0x10000;
             s.height = 0x10000;
             s.bitCount = 8;
             s.compression = 1;
             s.colourTable = ColorTable(256);
             s.pixels = {0, 1};
         }},
    };
    for (const BadDibCase& c : cases) {
        BmpFixture fixture;
        // Four bytes is one padded row of the default 1x1 24-bit bitmap.
        fixture.pixels = {0, 0, 0, 0};
        c.change(fixture);
        std::vector<uint8_t> dib = MakeDib(fixture);
        DecodedImage image;
        EXPECT_EQ(image.ReadDib(dib.data(), static_cast<uint32_t>(dib.size())), E_FAIL) << c.name;
        EXPECT_EQ(Read(image, MakeBmp(fixture)), ERR_UNRECOGNIZED_IMAGE) << c.name;
    }
}

TEST(ReadBmp, FileHeaderChecks)
{
    BmpFixture s;
    s.pixels = {1, 2, 3, 0};
    std::vector<uint8_t> file = MakeBmp(s);
    DecodedImage image;
    // 13 bytes is one short of the 14-byte file header.
    EXPECT_EQ(image.ReadBmp(file.data(), 13), E_FAIL);
    std::vector<uint8_t> cut = file;
    cut.resize(cut.size() - 1);  // the file-size field now exceeds the buffer
    EXPECT_EQ(image.ReadBmp(cut.data(), static_cast<uint32_t>(cut.size())), E_FAIL);
    // The DIB reader, tried last, sees "BM" and the size as a huge header size.
    DecodedImage viaFile;
    EXPECT_EQ(Read(viaFile, cut), ERR_UNRECOGNIZED_IMAGE);
    std::vector<uint8_t> wrongMagic = file;
    // Breaks the second magic byte, so "BM" no longer matches.
    wrongMagic[1] = 'X';
    EXPECT_EQ(image.ReadBmp(wrongMagic.data(), static_cast<uint32_t>(wrongMagic.size())), E_FAIL);
}

// Without a file header, ReadFile falls through to the DIB reader and reports the Dib format.
TEST(ReadBmp, BareDibIsTriedLast)
{
    BmpFixture s;
    s.bitCount = 32;
    s.pixels = {1, 2, 3, 0};
    std::vector<uint8_t> dib = MakeDib(s);
    DecodedImage image;
    ImageInfo info{};
    ASSERT_EQ(image.ReadFile(dib.data(), static_cast<uint32_t>(dib.size()), &info), S_OK);
    EXPECT_EQ(info.ImageFileFormat, ImageFileFormat::Dib);
    EXPECT_EQ(info.Format, D3DFMT_X8R8G8B8);
}

}  // namespace
