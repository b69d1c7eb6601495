// PNG reader: formats per colour type and depth, tRNS, gamma, palettes, errors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include <png.h>
#include <zlib.h>

#include "imagefile/decoded_image.h"
#include "byte_writer.h"

namespace {

// Describes one PNG for EncodePng. The defaults give a 2 × 1, 8-bit RGB image with no palette, no
// tRNS, no gAMA and no sRGB chunk.
struct PngSpec {
    uint32_t width = 2;
    uint32_t height = 1;
    int bitDepth = 8;
    int colourType = PNG_COLOR_TYPE_RGB;
    int interlace = PNG_INTERLACE_NONE;
    std::vector<uint8_t> samples;  // packed rows as PNG stores them (big-endian 16-bit)
    std::vector<png_color> palette;
    std::vector<uint8_t> paletteAlpha;
    bool greyKey = false;
    // Used only when greyKey is set. Grey images use `gray`; RGB images use `red`, `green` and
    // `blue`.
    png_color_16 key{};
    // Zero or less writes no gAMA chunk.
    double gamma = 0.0;
    bool srgb = false;
};

// libpng write callback: it appends each block to the vector passed as the io pointer in
// png_set_write_fn.
void AppendBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Output goes to memory, so there is nothing to flush.
void NoFlush(png_structp) {}

// Builds a complete PNG in memory from a PngSpec. Chunks are set in the order PLTE, tRNS (palette
// alphas or colour key), gAMA, sRGB, then the info is written, then the rows. On any libpng error
// the result is an empty vector plus a test failure.
std::vector<uint8_t> EncodePng(const PngSpec& s)
{
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by longjmp back to this point. The structs are destroyed here because
    // the normal clean-up at the end is skipped.
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "PNG encoding failed";
        return {};
    }
    png_set_write_fn(png, &out, AppendBytes, NoFlush);
    png_set_IHDR(png, info, s.width, s.height, s.bitDepth, s.colourType, s.interlace, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!s.palette.empty()) {
        png_set_PLTE(png, info, s.palette.data(), static_cast<int>(s.palette.size()));
    }
    if (!s.paletteAlpha.empty()) {
        // For a palette image, tRNS carries one alpha per leading palette entry. Entries beyond it
        // are left for the reader to treat as opaque.
        png_set_tRNS(png, info, s.paletteAlpha.data(), static_cast<int>(s.paletteAlpha.size()), nullptr);
    }
    if (s.greyKey) {
        // For grey or RGB images, tRNS carries a single colour key instead of alphas.
        png_set_tRNS(png, info, nullptr, 0, &s.key);
    }
    if (s.gamma > 0.0) {
        png_set_gAMA(png, info, s.gamma);
    }
    if (s.srgb) {
        png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    }
    png_write_info(png, info);
    // rowBytes comes from libpng after the header is set, so it accounts for bit depth and channel
    // count. For example, 3 one-bit grey pixels pack into 1 byte.
    size_t rowBytes = png_get_rowbytes(png, info);
    std::vector<png_bytep> rows(s.height);
    std::vector<uint8_t> samples = s.samples;
    // Short sample lists are padded with zero bytes and long ones cut, so every row pointer covers
    // a full row.
    samples.resize(rowBytes * s.height);
    for (uint32_t y = 0; y < s.height; ++y) {
        rows[y] = samples.data() + y * rowBytes;
    }
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Goes through ReadFile, not ReadPng, so format detection also picks PNG.
HRESULT ReadPng(DecodedImage& image, const std::vector<uint8_t>& file, ImageInfo* info = nullptr)
{
    return image.ReadFile(file.data(), static_cast<uint32_t>(file.size()), info);
}

TEST(ReadPng, OneBitGreyWidensToL8)
{
    PngSpec s;
    s.width = 3;
    s.colourType = PNG_COLOR_TYPE_GRAY;
    s.bitDepth = 1;
    // 0xA0 is 1010 0000: the first three 1-bit pixels are 1, 0, 1, and the remaining bits are row
    // padding.
    s.samples = {0xA0};
    DecodedImage image;
    ImageInfo info{};
    ASSERT_EQ(ReadPng(image, EncodePng(s), &info), S_OK);
    EXPECT_EQ(info.ImageFileFormat, ImageFileFormat::Png);
    EXPECT_EQ(image.format, uint32_t{D3DFMT_L8});
    // A 1-bit sample is scaled to the full byte range: 1 becomes 255 and 0 stays 0.
    EXPECT_EQ(LoadU8(image.pixels, 0), 255);
    EXPECT_EQ(LoadU8(image.pixels, 1), 0);
    EXPECT_EQ(LoadU8(image.pixels, 2), 255);
}

TEST(ReadPng, RgbGetsAFillerAndTrnsGivesAlpha)
{
    PngSpec s;
    s.samples = {10, 20, 30, 40, 50, 60};
    DecodedImage image;
    ASSERT_EQ(ReadPng(image, EncodePng(s)), S_OK);
    EXPECT_EQ(image.format, uint32_t{D3DFMT_X8R8G8B8});
    EXPECT_EQ(image.rowPitch, 8u);
    // Little-endian X8R8G8B8 from R, G, B = 10, 20, 30. The filler byte is 0xFF, giving
    // 0xFF0A141E.
    EXPECT_EQ(LoadLe32(image.pixels, 0), 0xFF0A141Eu);
    EXPECT_EQ(LoadLe32(image.pixels, 4), 0xFF28323Cu);

    // The key equals the second pixel exactly, so only that pixel becomes transparent, and the
    // presence of a key switches the format to A8R8G8B8.
    s.greyKey = true;
    s.key.red = 40;
    s.key.green = 50;
    s.key.blue = 60;
    DecodedImage keyed;
    ASSERT_EQ(ReadPng(keyed, EncodePng(s)), S_OK);
    EXPECT_EQ(keyed.format, uint32_t{D3DFMT_A8R8G8B8});
    EXPECT_EQ(LoadLe32(keyed.pixels, 0), 0xFF0A141Eu);
    // Same colour as before, with alpha 0 in the top byte.
    EXPECT_EQ(LoadLe32(keyed.pixels, 4), 0x0028323Cu);
}

struct DeepCase {
    const char* name;
    int colourType;
    bool key;
    uint32_t format;
    uint32_t reported;
    std::vector<uint8_t> samples;  // one pixel, big-endian as stored
    std::vector<uint16_t> want;    // 16-bit words in memory order
};

// Runs the same single-pixel 16-bit check for each colour type and key combination listed below.
class PngSixteenBit : public testing::TestWithParam<DeepCase> {};

TEST_P(PngSixteenBit, SamplesAreLittleEndianInFormatOrder)
{
    const DeepCase& c = GetParam();
    PngSpec s;
    s.width = 1;
    s.bitDepth = 16;
    s.colourType = c.colourType;
    s.samples = c.samples;
    s.greyKey = c.key;  // a key that matches nothing
    // Every key field is 7, which no sample here equals. Any alpha that appears therefore comes
    // from the key's presence and stays 0xFFFF.
    s.key.gray = 7;
    s.key.red = 7;
    s.key.green = 7;
    s.key.blue = 7;
    DecodedImage image;
    ImageInfo info{};
    ASSERT_EQ(ReadPng(image, EncodePng(s), &info), S_OK);
    EXPECT_EQ(image.format, c.format);
    EXPECT_EQ(static_cast<uint32_t>(info.Format), c.reported);
    // The image is one pixel wide, so the pitch is two bytes per expected word.
    ASSERT_EQ(image.rowPitch, 2 * c.want.size());
    for (size_t i = 0; i < c.want.size(); ++i) {
        EXPECT_EQ(LoadLe16(image.pixels, 2 * i), c.want[i]) << "word " << i;
    }
}

// Each 16-bit sample is stored big-endian in the file and must load as the same word
// little-endian: bytes 1, 2 become 0x0102. Plain RGB comes out in blue, green, red order. With a
// key or alpha, it comes out red, green, blue, alpha.
INSTANTIATE_TEST_SUITE_P(
    ColorTypes, PngSixteenBit,
    testing::Values(
        DeepCase{"Grey", PNG_COLOR_TYPE_GRAY, false, D3DFMT_L16, D3DFMT_L16, {0x12, 0x34}, {0x1234}},
        DeepCase{"GreyKey", PNG_COLOR_TYPE_GRAY, true, kFormatAL16, D3DFMT_A8L8, {0x12, 0x34}, {0x1234, 0xFFFF}},
        DeepCase{
            "GreyAlpha", PNG_COLOR_TYPE_GRAY_ALPHA, false, kFormatAL16, D3DFMT_A8L8, {1, 2, 3, 4}, {0x0102, 0x0304}},
        DeepCase{"Rgb",
                 PNG_COLOR_TYPE_RGB,
                 false,
                 kFormatR16,
                 D3DFMT_A16B16G16R16,
                 {1, 2, 3, 4, 5, 6},
                 {0x0506, 0x0304, 0x0102}},
        DeepCase{"RgbKey",
                 PNG_COLOR_TYPE_RGB,
                 true,
                 D3DFMT_A16B16G16R16,
                 D3DFMT_A16B16G16R16,
                 {1, 2, 3, 4, 5, 6},
                 {0x0102, 0x0304, 0x0506, 0xFFFF}},
        DeepCase{"Rgba",
                 PNG_COLOR_TYPE_RGB_ALPHA,
                 false,
                 D3DFMT_A16B16G16R16,
                 D3DFMT_A16B16G16R16,
                 {1, 2, 3, 4, 5, 6, 7, 8},
                 {0x0102, 0x0304, 0x0506, 0x0708}}),
    [](const testing::TestParamInfo<DeepCase>& info) { return std::string(info.param.name); });

// Five palette entries, with indices 0, 1, 2 and 4 used by a 4 × 1 image at 8 bits.
PngSpec PaletteImage()
{
    PngSpec s;
    s.width = 4;
    s.colourType = PNG_COLOR_TYPE_PALETTE;
    s.palette = {{10, 20, 30}, {128, 64, 200}, {1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    s.samples = {0, 1, 2, 4};
    return s;
}

// tRNS gives entries 0 to 2 their alphas. Entries 3 and 4 have no tRNS value and read as opaque
// (255). Entry 5 lies past the five PLTE entries and reads as white, opaque.
TEST(ReadPng, PaletteTakesTrnsAlphasAndWhiteBeyondPlte)
{
    PngSpec s = PaletteImage();
    s.paletteAlpha = {0, 100, 200};
    DecodedImage image;
    ASSERT_EQ(ReadPng(image, EncodePng(s)), S_OK);
    ASSERT_EQ(image.format, uint32_t{D3DFMT_P8});
    EXPECT_EQ(image.ownsPalette, 1u);
    // The pixel stays a palette index; the fourth pixel holds index 4.
    EXPECT_EQ(LoadU8(image.pixels, 3), 4);
    EXPECT_EQ(image.palette[0].peFlags, 0);
    EXPECT_EQ(image.palette[1].peFlags, 100);
    EXPECT_EQ(image.palette[2].peFlags, 200);
    EXPECT_EQ(image.palette[3].peFlags, 255);
    EXPECT_EQ(image.palette[1].peRed, 128);
    EXPECT_EQ(image.palette[1].peBlue, 200);
    EXPECT_EQ(image.palette[5].peRed, 255);
    EXPECT_EQ(image.palette[5].peFlags, 255);
}

TEST(ReadPng, PaletteGammaTable)
{
    struct Case {
        const char* name;
        double gamma;
        bool srgb;
        double exponent;  // 0: unchanged
    };
    // The expected exponent is 1 / (2.2 × file gamma). For 0.45455, that is almost exactly 1, so
    // values hardly change. For a linear file (1.0), it is 1/2.2: 128 becomes floor(255 ×
    // (128/255)^0.4545 + 0.5) = 186. An sRGB chunk without gAMA leaves the palette unchanged.
    const Case cases[] = {
        {"NoGamma", 0.0, false, 0.0},
        {"Gamma045455", 0.45455, false, 1.0 / (2.2 * 0.45455)},
        {"LinearFile", 1.0, false, 1.0 / 2.2},
        {"SrgbNoCorrection", 0.0, true, 0.0},
    };
    for (const Case& c : cases) {
        PngSpec s = PaletteImage();
        s.gamma = c.gamma;
        s.srgb = c.srgb;
        DecodedImage image;
        ASSERT_EQ(ReadPng(image, EncodePng(s)), S_OK) << c.name;
        // Expected palette value for input v. An exponent of 0 means the value passes through
        // unchanged; otherwise gamma is applied in [0, 1] and rounded to the nearest integer.
        auto want = [&](int v) {
            if (c.exponent == 0.0) {
                return v;
            }
            return static_cast<int>(std::floor(255.0 * std::pow(v / 255.0, c.exponent) + 0.5));
        };
        // libpng stores gAMA as a fixed-point number; allow its rounding.
        EXPECT_NEAR(image.palette[1].peRed, want(128), 1) << c.name;
        EXPECT_NEAR(image.palette[1].peGreen, want(64), 1) << c.name;
        EXPECT_NEAR(image.palette[0].peRed, want(10), 1) << c.name;
    }
}

// Unlike palette entries, which are corrected in the test's own table, grey samples are corrected
// by libpng during the decode.
TEST(ReadPng, GreyGammaIsCorrectedByLibpng)
{
    PngSpec s;
    s.width = 3;
    s.colourType = PNG_COLOR_TYPE_GRAY;
    s.samples = {0, 64, 255};
    s.gamma = 1.0;
    DecodedImage image;
    ASSERT_EQ(ReadPng(image, EncodePng(s)), S_OK);
    EXPECT_EQ(LoadU8(image.pixels, 0), 0);
    // 64 under an exponent of 1/2.2 is about 136. The endpoints 0 and 255 are unchanged by any
    // exponent.
    EXPECT_NEAR(LoadU8(image.pixels, 1), 255.0 * std::pow(64 / 255.0, 1 / 2.2), 1.0);
    EXPECT_EQ(LoadU8(image.pixels, 2), 255);
}

// The same 9 × 7 RGBA samples, written once plain and once with Adam7 interlacing, must decode to
// identical bytes.
TEST(ReadPng, InterlacedMatchesProgressive)
{
    PngSpec s;
    s.width = 9;
    s.height = 7;
    s.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
    for (uint32_t i = 0; i < 9 * 7 * 4; ++i) {
        s.samples.push_back(static_cast<uint8_t>(i * 37));
    }
    DecodedImage flat;
    ASSERT_EQ(ReadPng(flat, EncodePng(s)), S_OK);
    s.interlace = PNG_INTERLACE_ADAM7;
    DecodedImage interlaced;
    ASSERT_EQ(ReadPng(interlaced, EncodePng(s)), S_OK);
    ASSERT_EQ(flat.rowPitch, interlaced.rowPitch);
    // Compares all seven rows through the shared pitch.
    EXPECT_EQ(std::memcmp(flat.pixels, interlaced.pixels, flat.rowPitch * 7), 0);
}

// Each way a PNG can be damaged must give E_FAIL. Release between tries empties the image, so
// every try starts from a clean state.
TEST(ReadPng, FailuresAreEFail)
{
    PngSpec s;
    s.width = 64;
    s.height = 64;
    for (int i = 0; i < 64 * 64 * 3; ++i) {
        s.samples.push_back(static_cast<uint8_t>(i * 7919 >> 3));
    }
    std::vector<uint8_t> file = EncodePng(s);
    DecodedImage image;
    // Cut inside the image data.
    EXPECT_EQ(image.ReadPng(file.data(), static_cast<uint32_t>(file.size() / 2)), E_FAIL);
    image.Release();
    std::vector<uint8_t> badCrc = file;
    // Bytes 16 to 28 are IHDR's type and data, and 29 to 32 its CRC. Flipping a CRC bit makes the
    // check fail.
    badCrc[29] ^= 1;  // inside IHDR
    EXPECT_EQ(image.ReadPng(badCrc.data(), static_cast<uint32_t>(badCrc.size())), E_FAIL);
    image.Release();
    std::vector<uint8_t> badSignature = file;
    badSignature[1] = 'Q';
    EXPECT_EQ(image.ReadPng(badSignature.data(), static_cast<uint32_t>(badSignature.size())), E_FAIL);
    // Three bytes cannot hold the eight-byte signature.
    EXPECT_EQ(image.ReadPng(file.data(), 3), E_FAIL);
    // A header that claims a huge image over a few bytes of data is refused.
    std::vector<uint8_t> huge = file;
    huge[17] = 0x0F;  // width 0x000F0040
    huge[21] = 0x0F;  // height 0x000F0040
    // The CRC is recomputed over IHDR's type and data (17 bytes from offset 12) and stored
    // big-endian. The file then fails only on its size, not on its checksum.
    uint32_t crc = static_cast<uint32_t>(crc32(0, huge.data() + 12, 17));
    for (int i = 0; i < 4; ++i) {
        huge[29 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
    }
    EXPECT_EQ(image.ReadPng(huge.data(), static_cast<uint32_t>(huge.size())), E_FAIL);
}

TEST(ReadPng, HugeChunkLengthIsRefusedWithoutAllocatingIt)
{
    PngSpec s = PaletteImage();
    std::vector<uint8_t> file = EncodePng(s);
    // After IHDR (8 + 25 bytes): a text chunk whose length claims almost 2 GB.
    const uint8_t chunk[] = {0x74, 0x00, 0x00, 0x00, 'i', 'T', 'X', 't', 'L', 'i', 'c', 0, 0};
    // The chunk is inserted straight after the signature and IHDR. Its length field is big-endian
    // 0x74000000, but only five data bytes follow it.
    file.insert(file.begin() + 33, std::begin(chunk), std::end(chunk));
    DecodedImage image;
    EXPECT_EQ(image.ReadPng(file.data(), static_cast<uint32_t>(file.size())), E_FAIL);
    // The same length on a chunk libpng keeps for us.
    file[37] = 'P';
    file[38] = 'L';
    file[39] = 'T';
    file[40] = 'E';
    DecodedImage palette;
    EXPECT_EQ(palette.ReadPng(file.data(), static_cast<uint32_t>(file.size())), E_FAIL);
}

}  // namespace
