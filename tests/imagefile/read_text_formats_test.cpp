// PPM, PFM and Radiance HDR readers.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "imagefile/decoded_image.h"
#include "byte_writer.h"

namespace {

HRESULT Read(DecodedImage& image, const std::vector<uint8_t>& file, ImageInfo* info = nullptr)
{
    // Narrows the size to uint32_t, which is what ReadFile takes; ReadFile detects the format
    // itself, and info may be null when a test does not check the format.
    return image.ReadFile(file.data(), static_cast<uint32_t>(file.size()), info);
}

std::vector<uint8_t> Bytes(const std::string& s)
{
    // The case strings are built with explicit lengths, so embedded zero bytes survive into the
    // vector.
    return std::vector<uint8_t>(s.begin(), s.end());
}

// ---- PPM

TEST(ReadPpm, RawSamplesScaleByTheMaximum)
{
    // Each entry in want is one 4-byte pixel read little-endian, so it reads as 0xAARRGGBB with
    // alpha always 0xFF for the X8R8G8B8 output.
    struct Case {
        const char* name;
        std::string file;
        uint32_t want[2];
    };
    // Scaling is sample * 255 / maximum, truncated: in AsciiSixteenBit 32768 * 255 / 65535 = 127.5
    // gives 0x7F; in the saturating case, with maximum 10, 20 clamps to 0xFF, 10 gives 0xFF and 5
    // gives 127.5, so 0x7F.
    const Case cases[] = {
        {"Max255",
         std::string("P6\n2\n1\n255\n") + std::string("\x01\x02\x03\x04\x05\x06", 6),
         {0xFF010203u, 0xFF040506u}},
        // 7 * 255 / 15 = 119 (truncated).
        {"Max15", std::string("P6 2 1 15\n") + std::string("\x07\x00\x0F\x0F\x0F\x0F", 6), {0xFF7700FFu, 0xFFFFFFFFu}},
        {"CrLfAfterMaximum",
         std::string("P6 2 1 255\r\n") + std::string("\x01\x02\x03\x04\x05\x06", 6),
         {0xFF010203u, 0xFF040506u}},
        {"Ascii", "P3\n# comment\n2 1\n255\n1 2 3\n4 5 6\n", {0xFF010203u, 0xFF040506u}},
        {"AsciiCommentInsidePixel", "P3 2 1 255 1 2 # note\n3 4 5 6", {0xFF010203u, 0xFF040506u}},
        {"AsciiSixteenBit", "P3 2 1 65535 65535 0 32768 0 0 0", {0xFFFF007Fu, 0xFF000000u}},
        // Samples above the maximum saturate instead of wrapping into other channels.
        {"AsciiAboveMaximumSaturates", "P3 2 1 10 20 10 5 0 0 0", {0xFFFFFF7Fu, 0xFF000000u}},
    };
    // A fresh DecodedImage per case keeps one case's pixels from leaking into the next.
    for (const Case& c : cases) {
        DecodedImage image;
        ImageInfo info{};
        ASSERT_EQ(Read(image, Bytes(c.file), &info), S_OK) << c.name;
        EXPECT_EQ(info.ImageFileFormat, ImageFileFormat::Ppm) << c.name;
        EXPECT_EQ(image.format, uint32_t{D3DFMT_X8R8G8B8}) << c.name;
        // Two pixels of 4 bytes each give a row pitch of 8.
        EXPECT_EQ(image.rowPitch, 8u) << c.name;
        EXPECT_EQ(LoadLe32(image.pixels, 0), c.want[0]) << c.name;
        EXPECT_EQ(LoadLe32(image.pixels, 4), c.want[1]) << c.name;
    }
}

TEST(ReadPpm, Rejects)
{
    // ReadPpm is called directly, so P5 and P1 must fail there rather than be handled by another
    // reader. The raw 16-bit maximum is rejected although the same maximum is accepted for P3.
    // HugeFromTinyData declares 65535 * 65535 pixels but supplies 3 bytes, so the size must be
    // checked against the data.
    const std::pair<const char*, std::string> cases[] = {
        {"P5", "P5 1 1 255\n\x01"},
        {"P1", "P1 1 1\n1"},
        {"RawSixteenBit", "P6 1 1 65535\n\x01\x02\x03\x04\x05\x06"},
        {"ZeroWidth", "P6 0 1 255\n"},
        {"ZeroHeight", "P3 1 0 255\n"},
        {"ZeroMaximum", "P3 1 1 0 0 0 0"},
        {"NonDigitToken", "P3 1 1 255 1 2 x"},
        {"NegativeSize", "P6 -1 1 255\n\x01\x02\x03"},
        {"RawTruncated", "P6 2 1 255\n\x01\x02\x03\x04\x05"},
        {"AsciiTruncated", "P3 2 1 255 1 2 3 4 5"},
        {"HugeFromTinyData", "P6 65535 65535 255\n\x01\x02\x03"},
        {"OverflowingNumber", "P6 99999999999 1 255\n\x01\x02\x03"},
    };
    for (const auto& c : cases) {
        DecodedImage image;
        // Every case must return exactly E_FAIL, not just any failure code.
        EXPECT_EQ(image.ReadPpm(c.second.data(), static_cast<uint32_t>(c.second.size())), E_FAIL) << c.first;
    }
}

// ---- PFM

std::vector<uint8_t> MakePfm(const std::string& header, uint32_t floats, bool bigEndian)
{
    // Builds a PFM file whose float number i holds the value i, so each decoded value shows which
    // stored float it came from.
    ByteWriter w;
    w.Text(header);
    for (uint32_t i = 0; i < floats; ++i) {
        w.F32(static_cast<float>(i), bigEndian);
    }
    return w.Data();
}

TEST(ReadPfm, RowsAreStoredBottomUpInEitherByteOrder)
{
    // By the PFM convention a negative scale means little-endian data and a positive one
    // big-endian, so each header is paired with the byte order it announces.
    for (bool bigEndian : {false, true}) {
        // 24 floats are 4 * 2 pixels of three channels each.
        std::vector<uint8_t> file = MakePfm(bigEndian ? "PF\n4 2\n1.0\n" : "PF\n4 2\n-1.0\n", 24, bigEndian);
        DecodedImage image;
        ImageInfo info{};
        ASSERT_EQ(Read(image, file, &info), S_OK) << bigEndian;
        EXPECT_EQ(info.ImageFileFormat, ImageFileFormat::Pfm);
        EXPECT_EQ(image.format, uint32_t{D3DFMT_A32B32G32R32F});
        // The three stored channels expand to four floats per pixel: 4 pixels * 16 bytes gives a
        // pitch of 64.
        EXPECT_EQ(image.rowPitch, 64u);
        // Stored row 0 (floats 0..11) is the bottom row.
        EXPECT_FLOAT_EQ(LoadF32(image.pixels, 64 + 0), 0.0f);
        // Offset 64 + 4 is green of the bottom-left pixel, which is stored float 1; offset 64 + 12
        // is the added alpha, which is 1.0.
        EXPECT_FLOAT_EQ(LoadF32(image.pixels, 64 + 4), 1.0f);
        EXPECT_FLOAT_EQ(LoadF32(image.pixels, 64 + 12), 1.0f);
        // The top row comes from stored row 1, which starts at float 12 (4 pixels * 3 floats).
        EXPECT_FLOAT_EQ(LoadF32(image.pixels, 0), 12.0f);
        // Offset 48 + 8 is blue of top-row pixel 3: 12 + 3 * 3 + 2 = 23.
        EXPECT_FLOAT_EQ(LoadF32(image.pixels, 48 + 8), 23.0f);
    }
}

TEST(ReadPfm, GreyFillsAllThreeChannels)
{
    // Pf stores one float per pixel: floats 0 and 1 for the two pixels, with a negative scale so
    // the data is little-endian.
    std::vector<uint8_t> file = MakePfm("Pf\n2 1\n-2.5\n", 2, false);
    DecodedImage image;
    ASSERT_EQ(Read(image, file), S_OK);
    // Pixel 1 starts at byte 16; its single sample 1.0 fills red, green and blue, and alpha is
    // also 1.0. The scale's magnitude of 2.5 leaves the sample unchanged.
    EXPECT_FLOAT_EQ(LoadF32(image.pixels, 16), 1.0f);
    EXPECT_FLOAT_EQ(LoadF32(image.pixels, 20), 1.0f);
    EXPECT_FLOAT_EQ(LoadF32(image.pixels, 24), 1.0f);
    EXPECT_FLOAT_EQ(LoadF32(image.pixels, 28), 1.0f);
}

TEST(ReadPfm, Rejects)
{
    // The header must be three lines: the magic word, exactly two size words, and exactly one
    // scale word, each ending in a line feed. ShortData supplies 5 of the 6 floats a 2x1 RGB image
    // needs. HugeSize must fail rather than wrap in its size arithmetic.
    const std::pair<const char*, std::vector<uint8_t>> cases[] = {
        {"ThirdWordOnSizeLine", MakePfm("Pf\n2 1 3\n-1\n", 2, false)},
        {"ScaleWithTrailingWord", MakePfm("Pf\n2 1\n-1 x\n", 2, false)},
        {"NoLineFeedAfterMagic", MakePfm("PF 2 1\n-1\n", 6, false)},
        {"ShortData", MakePfm("PF\n2 1\n-1\n", 5, false)},
        {"ZeroWidth", MakePfm("PF\n0 1\n-1\n", 0, false)},
        {"HugeSize", MakePfm("PF\n4294967295 4294967295\n-1\n", 4, false)},
        {"MissingScaleLine", MakePfm("PF\n2 1\n", 0, false)},
    };
    for (const auto& c : cases) {
        DecodedImage image;
        EXPECT_EQ(image.ReadPfm(c.second.data(), static_cast<uint32_t>(c.second.size())), E_FAIL) << c.first;
    }
}

// ---- HDR

// Flat RGBE pixels after a header and resolution line.
std::vector<uint8_t> MakeHdr(const std::string& header, const std::string& resolution, const std::vector<uint8_t>& data)
{
    // Lays out header, an empty line, the resolution line, and then the pixel bytes.
    ByteWriter w;
    // kRgbeHeader already ends with a newline, so the extra one makes the empty line that ends the
    // Radiance header.
    w.Text(header).Text("\n").Text(resolution).Text("\n");
    // The pixel bytes are appended raw, not through Text.
    w.Data().insert(w.Data().end(), data.begin(), data.end());
    return w.Data();
}

const std::string kRgbeHeader = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n";

// Each output pixel is four floats (16 bytes) with red first, so red of (x, y) sits at y *
// rowPitch + 16 * x.
float Red(const DecodedImage& image, uint32_t x, uint32_t y)
{
    return LoadF32(image.pixels, y * image.rowPitch + 16 * x);
}

TEST(ReadHdr, FlatPixelsAndExposure)
{
    // Pixel 0 is the RGBE bytes (128, 64, 32) with exponent 129; pixel 1 is all zero bytes.
    std::vector<uint8_t> data = {128, 64, 32, 129, 0, 0, 0, 0};
    DecodedImage image;
    ImageInfo info{};
    ASSERT_EQ(Read(image, MakeHdr(kRgbeHeader, "-Y 1 +X 2", data), &info), S_OK);
    EXPECT_EQ(info.ImageFileFormat, ImageFileFormat::Hdr);
    EXPECT_EQ(image.format, uint32_t{D3DFMT_A32B32G32R32F});
    // A channel decodes as (mantissa + 0.5) * 2^(exponent - 136): here 128.5 * 2^-7 = 128.5 / 128.
    EXPECT_FLOAT_EQ(Red(image, 0, 0), 128.5f / 128.0f);
    EXPECT_FLOAT_EQ(LoadF32(image.pixels, 4), 64.5f / 128.0f);
    // Offset 12 is alpha, which is set to 1.0.
    EXPECT_FLOAT_EQ(LoadF32(image.pixels, 12), 1.0f);
    // An exponent byte of 0 is not an exact zero.
    EXPECT_FLOAT_EQ(Red(image, 1, 0), std::ldexp(0.5f, -136));

    DecodedImage exposed;
    // The two EXPOSURE lines multiply to 2 * 4 = 8 and decoded values are divided by that product;
    // a space after the equals sign is accepted.
    ASSERT_EQ(Read(exposed, MakeHdr(kRgbeHeader + "EXPOSURE= 2\nEXPOSURE=4\n", "-Y 1 +X 2", data)), S_OK);
    EXPECT_FLOAT_EQ(Red(exposed, 0, 0), 128.5f / 128.0f / 8.0f);
}

TEST(ReadHdr, OldStyleRepeatCodes)
{
    // First pixel, then a repeat of 3, then a new pixel.
    std::vector<uint8_t> data = {128, 128, 128, 129, 1, 1, 1, 3, 10, 10, 10, 136};
    DecodedImage image;
    ASSERT_EQ(Read(image, MakeHdr(kRgbeHeader, "-Y 1 +X 5", data)), S_OK);
    for (uint32_t x = 0; x < 4; ++x) {
        EXPECT_NEAR(Red(image, x, 0), 1.004f, 0.001f) << x;
    }
    EXPECT_FLOAT_EQ(Red(image, 4, 0), 10.5f);
    // Consecutive repeat codes grow by a byte: 1 + (1 << 8) is more than the line holds.
    std::vector<uint8_t> overlong = {128, 128, 128, 129, 1, 1, 1, 1, 1, 1, 1, 1};
    DecodedImage rejected;
    EXPECT_EQ(rejected.ReadHdr(MakeHdr(kRgbeHeader, "-Y 1 +X 5", overlong).data(),
                               static_cast<uint32_t>(MakeHdr(kRgbeHeader, "-Y 1 +X 5", overlong).size())),
              E_FAIL);
}

TEST(ReadHdr, NewStyleRunLength)
{
    // Length 8: red is one run of 8, green 8 literals, blue a run, exponent a run.
    std::vector<uint8_t> data = {2, 2, 0, 8, 136, 100, 8, 1, 2, 3, 4, 5, 6, 7, 8, 136, 50, 136, 128};
    DecodedImage image;
    ASSERT_EQ(Read(image, MakeHdr(kRgbeHeader, "-Y 1 +X 8", data)), S_OK);
    // Red is the run value 100, so it decodes to 100.5 / 256.
    EXPECT_FLOAT_EQ(Red(image, 7, 0), 100.5f / 256.0f);
    // Offset 16 * 3 + 4 is green of pixel 3, the literal 4.
    EXPECT_FLOAT_EQ(LoadF32(image.pixels, 16 * 3 + 4), 4.5f / 256.0f);

    std::vector<uint8_t> wrongLength = data;
    // A length field of 7 no longer matches the declared width of 8, and the line is rejected.
    wrongLength[3] = 7;
    DecodedImage bad;
    std::vector<uint8_t> file = MakeHdr(kRgbeHeader, "-Y 1 +X 8", wrongLength);
    EXPECT_EQ(bad.ReadHdr(file.data(), static_cast<uint32_t>(file.size())), E_FAIL);
    std::vector<uint8_t> overrun = data;
    overrun[4] = 137;  // a run of 9 in a line of 8
    file = MakeHdr(kRgbeHeader, "-Y 1 +X 8", overrun);
    EXPECT_EQ(bad.ReadHdr(file.data(), static_cast<uint32_t>(file.size())), E_FAIL);
}

// Pairs a resolution string with where the image should place the first two pixels of stored
// scanline 0.
struct OrientationCase {
    const char* resolution;
    // Where scanline 0's first and second pixels land (x, y).
    uint32_t first[2];
    uint32_t second[2];
};

class HdrOrientation : public testing::TestWithParam<OrientationCase> {};

TEST_P(HdrOrientation, PlacesScanlines)
{
    const OrientationCase& c = GetParam();
    // Six pixels numbered by their red byte 1..6 (exponent 136: value = n + 0.5).
    std::vector<uint8_t> data;
    for (uint8_t n = 1; n <= 6; ++n) {
        data.insert(data.end(), {n, 0, 0, 136});
    }
    DecodedImage image;
    ASSERT_EQ(Read(image, MakeHdr(kRgbeHeader, c.resolution, data)), S_OK);
    // The X count sets the width and the Y count the height, whichever order the axes appear in.
    EXPECT_EQ(image.width, 3u);
    EXPECT_EQ(image.height, 2u);
    EXPECT_FLOAT_EQ(Red(image, c.first[0], c.first[1]), 1.5f);
    EXPECT_FLOAT_EQ(Red(image, c.second[0], c.second[1]), 2.5f);
}

// +Y puts scanline 0 on the bottom row; -X fills rows right to left. When X comes first each
// scanline is a column: "+X 3 -Y 2" runs down column 0, and "-X 3 +Y 2" runs up column 2 from the
// bottom. Runs of several spaces between fields are tolerated.
INSTANTIATE_TEST_SUITE_P(Axes, HdrOrientation,
                         testing::Values(OrientationCase{"-Y 2 +X 3", {0, 0}, {1, 0}},
                                         OrientationCase{"+Y 2 +X 3", {0, 1}, {1, 1}},
                                         OrientationCase{"-Y 2 -X 3", {2, 0}, {1, 0}},
                                         OrientationCase{"+X 3 -Y 2", {0, 0}, {0, 1}},
                                         OrientationCase{"-X 3 +Y 2", {2, 1}, {2, 0}},
                                         OrientationCase{"-Y       2 +X      3", {0, 0}, {1, 0}}));

TEST(ReadHdr, Rejects)
{
    std::vector<uint8_t> pixel = {1, 2, 3, 4};
    // A FORMAT line naming 32-bit_rle_rgbe is required. The axes must be one Y and one X, each
    // with a sign. The last three cases declare more pixels than the four data bytes can supply,
    // and must fail.
    const std::pair<const char*, std::vector<uint8_t>> cases[] = {
        {"NoFormatLine", MakeHdr("#?RADIANCE\n", "-Y 1 +X 1", pixel)},
        {"UnknownFormat", MakeHdr("#?RADIANCE\nFORMAT=32-bit_rle_abcd\n", "-Y 1 +X 1", pixel)},
        {"BadExposure", MakeHdr(kRgbeHeader + "EXPOSURE=x\n", "-Y 1 +X 1", pixel)},
        {"ZeroSize", MakeHdr(kRgbeHeader, "-Y 0 +X 1", pixel)},
        {"SameAxisTwice", MakeHdr(kRgbeHeader, "-Y 1 +Y 1", pixel)},
        {"NoSecondAxis", MakeHdr(kRgbeHeader, "-Y 1 X 1", pixel)},
        {"BadFirstAxis", MakeHdr(kRgbeHeader, "-Z 1 +X 1", pixel)},
        {"Truncated", MakeHdr(kRgbeHeader, "-Y 2 +X 1", pixel)},
        {"HugeFromTinyData", MakeHdr(kRgbeHeader, "-Y 30000 +X 30000", pixel)},
        {"LargeFromTinyData", MakeHdr(kRgbeHeader, "-Y 4000 +X 4000", pixel)},
    };
    for (const auto& c : cases) {
        DecodedImage image;
        EXPECT_EQ(image.ReadHdr(c.second.data(), static_cast<uint32_t>(c.second.size())), E_FAIL) << c.first;
        // A failed read must leave no pixel buffer behind.
        EXPECT_EQ(image.pixels, nullptr) << c.first;
    }
}

}  // namespace
