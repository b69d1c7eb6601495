// TGA reader: header checks, colour maps, orientations, run-length packets.
#include <gtest/gtest.h>

#include "imagefile/decoded_image.h"
#include "byte_writer.h"

namespace {

// Holds the TGA header fields plus optional colour-map and pixel bytes. The defaults describe a
// 1x1 uncompressed true-colour (type 2) 32-bit image.
struct TgaFixture {
    uint8_t idLength = 0;
    uint8_t colourMapType = 0;
    uint8_t imageType = 2;
    uint16_t mapFirst = 0;
    uint16_t mapLength = 0;
    uint8_t mapEntryBits = 0;
    uint16_t width = 1;
    uint16_t height = 1;
    uint8_t depth = 32;
    // In the descriptor, bit 0x20 means rows are stored top to bottom and bit 0x10 right to left;
    // the low bits, here 8, give the attribute bit count.
    uint8_t descriptor = 0x28;
    std::vector<uint8_t> map;
    std::vector<uint8_t> pixels;
};

std::vector<uint8_t> MakeTga(const TgaFixture& s)
{
    ByteWriter w;
    w.U8(s.idLength).U8(s.colourMapType).U8(s.imageType).U16(s.mapFirst).U16(s.mapLength).U8(s.mapEntryBits);
    // The two zero fields are the image's x and y origin.
    w.U16(0).U16(0).U16(s.width).U16(s.height).U8(s.depth).U8(s.descriptor);
    // The image ID, if any, is filled with 'i' bytes, which a reader must skip.
    w.Fill(s.idLength, 'i');
    w.Data().insert(w.Data().end(), s.map.begin(), s.map.end());
    w.Data().insert(w.Data().end(), s.pixels.begin(), s.pixels.end());
    return w.Data();
}

HRESULT ReadTga(DecodedImage& image, const std::vector<uint8_t>& file)
{
    // Calls ReadTga directly, bypassing format detection in ReadFile.
    return image.ReadTga(file.data(), static_cast<uint32_t>(file.size()));
}

// 2x2 32-bit pixels whose first byte is the pixel number in top-down, left-to-right order.
TgaFixture FourPixels(uint8_t descriptor, const std::vector<int>& storedOrder)
{
    TgaFixture s;
    s.width = 2;
    s.height = 2;
    s.descriptor = descriptor;
    for (int n : storedOrder) {
        // Stored as B, G, R, A: the first byte carries the pixel number, and alpha is opaque.
        s.pixels.insert(s.pixels.end(), {static_cast<uint8_t>(n), 0, 0, 0xFF});
    }
    return s;
}

// storedOrder lists the display numbers of the pixels as they appear in the file; inPlace says the
// decoder should use the file bytes directly rather than copy them.
struct OrientationCase {
    const char* name;
    uint8_t descriptor;
    std::vector<int> storedOrder;
    bool inPlace;
};

class TgaOrientation : public testing::TestWithParam<OrientationCase> {};

TEST_P(TgaOrientation, DecodesTopDownLeftToRight)
{
    const OrientationCase& c = GetParam();
    std::vector<uint8_t> file = MakeTga(FourPixels(c.descriptor, c.storedOrder));
    DecodedImage image;
    ASSERT_EQ(ReadTga(image, file), S_OK);
    EXPECT_EQ(image.format, uint32_t{D3DFMT_A8R8G8B8});
    EXPECT_EQ(image.rowPitch, 8u);
    // Only the top-left layout needs no reordering, so only that case points into the file, just
    // past its 18-byte header, without owning the bytes.
    EXPECT_EQ(image.ownsPixels, c.inPlace ? 0u : 1u);
    if (c.inPlace) {
        EXPECT_EQ(image.pixels, static_cast<const void*>(file.data() + 18));
    }
    for (int n = 0; n < 4; ++n) {
        EXPECT_EQ(LoadU8(image.pixels, 4 * n), n) << "pixel " << n;
    }
}

// For example, bottom-left (0x08) stores the bottom row first, so the file order is 2, 3, 0, 1.
INSTANTIATE_TEST_SUITE_P(Descriptors, TgaOrientation,
                         testing::Values(OrientationCase{"TopLeft", 0x28, {0, 1, 2, 3}, true},
                                         OrientationCase{"BottomLeft", 0x08, {2, 3, 0, 1}, false},
                                         OrientationCase{"TopRight", 0x38, {1, 0, 3, 2}, false},
                                         OrientationCase{"BottomRight", 0x18, {3, 2, 1, 0}, false}),
                         [](const testing::TestParamInfo<OrientationCase>& info) {
                             return std::string(info.param.name);
                         });

// The two pixels are 0x7FFF and 0x0000, neither with bit 15 set, so alpha is ignored despite the 8
// attribute bits in the default descriptor; setting 0x80 in the high byte of pixel 1 switches the
// format to A1R5G5B5.
TEST(ReadTga, SixteenBitAlphaOnlyWhenATopBitIsSet)
{
    TgaFixture s;
    s.width = 2;
    s.depth = 16;
    s.pixels = {0xFF, 0x7F, 0x00, 0x00};
    DecodedImage clear;
    std::vector<uint8_t> clearFile = MakeTga(s);
    ASSERT_EQ(ReadTga(clear, clearFile), S_OK);
    EXPECT_EQ(clear.format, uint32_t{D3DFMT_X1R5G5B5});
    s.pixels[3] = 0x80;
    DecodedImage set;
    std::vector<uint8_t> setFile = MakeTga(s);
    ASSERT_EQ(ReadTga(set, setFile), S_OK);
    EXPECT_EQ(set.format, uint32_t{D3DFMT_A1R5G5B5});
}

// Unlike colour-map entries, a 32-bit pixel with zero alpha keeps its alpha format.
TEST(ReadTga, ThirtyTwoBitKeepsZeroAlpha)
{
    TgaFixture s;
    s.pixels = {1, 2, 3, 0};
    DecodedImage image;
    std::vector<uint8_t> imageFile = MakeTga(s);
    ASSERT_EQ(ReadTga(image, imageFile), S_OK);
    EXPECT_EQ(image.format, uint32_t{D3DFMT_A8R8G8B8});
}

// The map covers palette indices 10..29 and every entry has alpha 0, so all of them become opaque.
// Palette slots outside the map are filled with white.
TEST(ReadTga, ColorMapWithZeroAlphasBecomesOpaque)
{
    TgaFixture s;
    s.imageType = 1;
    s.colourMapType = 1;
    s.mapFirst = 10;
    s.mapLength = 20;
    s.mapEntryBits = 32;
    s.depth = 8;
    for (int k = 0; k < 20; ++k) {
        s.map.insert(s.map.end(), {static_cast<uint8_t>(k), 0x20, 0x30, 0});
    }
    s.pixels = {12};
    DecodedImage image;
    std::vector<uint8_t> imageFile = MakeTga(s);
    ASSERT_EQ(ReadTga(image, imageFile), S_OK);
    ASSERT_EQ(image.format, uint32_t{D3DFMT_P8});
    EXPECT_EQ(LoadU8(image.pixels, 0), 12);
    // Index 12 is map entry 12 - 10 = 2, whose first byte (blue) is 2.
    EXPECT_EQ(image.palette[12].peBlue, 2);
    EXPECT_EQ(image.palette[12].peGreen, 0x20);
    EXPECT_EQ(image.palette[12].peRed, 0x30);
    for (int i : {10, 29}) {
        EXPECT_EQ(image.palette[i].peFlags, 255) << i;
        EXPECT_EQ(image.palette[i].peGreen, 0x20) << i;
    }
    for (int i : {0, 9, 30, 255}) {
        EXPECT_EQ(image.palette[i].peRed, 255) << i;
        EXPECT_EQ(image.palette[i].peGreen, 255) << i;
    }
}

TEST(ReadTga, ColorMapEntryLayouts)
{
    struct Case {
        uint8_t bits;
        std::vector<uint8_t> entry;
        PALETTEENTRY want;
    };
    // 15-bit 0x7C1F has red 31, green 0 and blue 31, with alpha always 255. 16-bit blue 16 widens
    // as (16 << 3) | (16 >> 2) = 0x84. 24- and 32-bit entries are stored B, G, R[, A], and a
    // nonzero alpha is kept. Each want is listed red, green, blue, flags.
    const Case cases[] = {
        {15, {0x1F, 0x7C}, {0xFF, 0x00, 0xFF, 255}},  // 5-bit red 31, blue 31
        {16, {0x10, 0x80}, {0x00, 0x00, 0x84, 255}},  // top bit set: alpha 255; blue 16 -> 0x84
        {24, {1, 2, 3}, {3, 2, 1, 255}},
        {32, {1, 2, 3, 4}, {3, 2, 1, 4}},
    };
    for (const Case& c : cases) {
        TgaFixture s;
        s.imageType = 1;
        s.colourMapType = 1;
        s.mapLength = 1;
        s.mapEntryBits = c.bits;
        s.depth = 8;
        s.map = c.entry;
        s.pixels = {0};
        DecodedImage image;
        std::vector<uint8_t> imageFile = MakeTga(s);
        ASSERT_EQ(ReadTga(image, imageFile), S_OK) << int{c.bits};
        EXPECT_EQ(image.palette[0].peRed, c.want.peRed) << int{c.bits};
        EXPECT_EQ(image.palette[0].peGreen, c.want.peGreen) << int{c.bits};
        EXPECT_EQ(image.palette[0].peBlue, c.want.peBlue) << int{c.bits};
        EXPECT_EQ(image.palette[0].peFlags, c.want.peFlags) << int{c.bits};
    }
}

TEST(ReadTga, RunPacketRepeatsOnePixel)
{
    TgaFixture s;
    // Type 10 is run-length true colour; header byte 0x83 has the run bit 0x80 and a count of 3 +
    // 1 = 4 pixels.
    s.imageType = 10;
    s.width = 4;
    s.depth = 24;
    s.pixels = {0x83, 1, 2, 3};
    DecodedImage image;
    std::vector<uint8_t> imageFile = MakeTga(s);
    ASSERT_EQ(ReadTga(image, imageFile), S_OK);
    EXPECT_EQ(image.format, uint32_t{D3DFMT_R8G8B8});
    for (int x = 0; x < 4; ++x) {
        // Each 24-bit pixel is 3 bytes, and its third byte is 3 in every copy.
        EXPECT_EQ(LoadU8(image.pixels, 3 * x + 2), 3) << x;
    }
}

TEST(ReadTga, PacketsCrossRowsAndStayInsideTheImage)
{
    TgaFixture s;
    s.imageType = 11;  // run-length grey
    s.width = 2;
    s.height = 2;
    s.depth = 8;
    // 0x20 gives top-down rows with no attribute bits, so the stored order is the display order.
    s.descriptor = 0x20;
    // A raw packet of 3 crosses into the second row, then a run covers the rest.
    s.pixels = {0x02, 1, 2, 3, 0x80, 4};
    DecodedImage image;
    std::vector<uint8_t> imageFile = MakeTga(s);
    ASSERT_EQ(ReadTga(image, imageFile), S_OK);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(LoadU8(image.pixels, i), i + 1) << i;
    }
    // A run far longer than the image: the image is filled and nothing more is written.
    s.pixels = {0xFF, 9};
    DecodedImage overlong;
    std::vector<uint8_t> overlongFile = MakeTga(s);
    ASSERT_EQ(ReadTga(overlong, overlongFile), S_OK);
    EXPECT_EQ(LoadU8(overlong.pixels, 3), 9);
}

struct BadTgaCase {
    const char* name;
    TgaFixture fixture;
};

TEST(ReadTga, RejectsBrokenFiles)
{
    std::vector<BadTgaCase> cases;
    // base is a valid 1x1 32-bit image; each case below changes one thing to break it.
    auto base = [] {
        TgaFixture s;
        s.pixels = {1, 2, 3, 4};
        return s;
    };
    // with copies base, applies the change, and records the case under its name.
    auto with = [&](const char* name, auto change) {
        TgaFixture s = base();
        change(s);
        cases.push_back({name, s});
    };
    with("ImageType0", [](TgaFixture& s) { s.imageType = 0; });
    with("ImageType32", [](TgaFixture& s) { s.imageType = 32; });
    with("ImageType33", [](TgaFixture& s) { s.imageType = 33; });
    with("MapType2", [](TgaFixture& s) { s.colourMapType = 2; });
    with("ZeroWidth", [](TgaFixture& s) { s.width = 0; });
    with("ZeroHeight", [](TgaFixture& s) { s.height = 0; });
    // Type 2 true colour does not accept 8-bit depth.
    with("Depth8TrueColour", [](TgaFixture& s) { s.depth = 8; });
    with("GreyDepth16", [](TgaFixture& s) {
        s.imageType = 3;
        s.depth = 16;
    });
    with("MappedWithoutMap", [](TgaFixture& s) {
        s.imageType = 1;
        s.depth = 8;
    });
    // 8-bit colour-map entries are not an accepted entry size.
    with("MapEntry8", [](TgaFixture& s) {
        s.colourMapType = 1;
        s.mapLength = 1;
        s.mapEntryBits = 8;
        s.map = {0};
    });
    // Entries 200..299 run past the 256-entry palette.
    with("PaletteRangePast256", [](TgaFixture& s) {
        s.imageType = 1;
        s.colourMapType = 1;
        s.depth = 8;
        s.mapFirst = 200;
        s.mapLength = 100;
        s.mapEntryBits = 24;
        s.map.assign(300, 0);
    });
    with("TruncatedId", [](TgaFixture& s) {
        s.idLength = 10;
        s.pixels.clear();
    });
    // Width 2 needs 8 pixel bytes; only 4 are given.
    with("TruncatedPixels", [](TgaFixture& s) { s.width = 2; });
    // Bottom-up rows take the reordering path, which must also check the data length.
    with("TruncatedBottomUp", [](TgaFixture& s) {
        s.descriptor = 0;
        s.height = 2;
    });
    // The run of 1 uses the only pixel; the second pixel then needs a packet header that is
    // missing.
    with("MissingPacketHeader", [](TgaFixture& s) {
        s.imageType = 10;
        s.width = 2;
        s.pixels = {0x80, 1, 2, 3, 4};
    });
    // A raw packet of one 32-bit pixel needs 4 bytes, but only 2 follow.
    with("RawPacketShort", [](TgaFixture& s) {
        s.imageType = 10;
        s.pixels = {0x00, 1, 2};
    });
    // One 128-pixel run cannot cover 65535 * 65535 pixels.
    with("HugeRleFromTinyData", [](TgaFixture& s) {
        s.imageType = 10;
        s.width = 0xFFFF;
        s.height = 0xFFFF;
        s.pixels = {0xFF, 1, 2, 3, 4};
    });
    for (const BadTgaCase& c : cases) {
        DecodedImage image;
        EXPECT_EQ(ReadTga(image, MakeTga(c.fixture)), E_FAIL) << c.name;
    }
}

// TGA has no magic number, so ReadFile reaches it only after the formats it can identify by
// signature have declined the data.
TEST(ReadTga, IsTriedAfterTheMagicNumberFormats)
{
    TgaFixture s;
    s.pixels = {1, 2, 3, 4};
    std::vector<uint8_t> file = MakeTga(s);
    DecodedImage image;
    ImageInfo info{};
    ASSERT_EQ(image.ReadFile(file.data(), static_cast<uint32_t>(file.size()), &info), S_OK);
    EXPECT_EQ(info.ImageFileFormat, ImageFileFormat::Tga);
}

}  // namespace
