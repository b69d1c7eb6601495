// Why a file was refused: each reason once, the decoded-size budget against
// bomb headers of every container, allocation failure, and ReadImageInfo
// agreeing with ReadFile.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include <png.h>

#include "imagefile/decoded_image.h"
#include "blank_png.h"
#include "byte_writer.h"
#include "jpeg_encoder.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The bytes of a string, without any terminating zero.
Bytes Text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

// A bottom-up 8-bit BMP of 2 x 2 with a 2-entry colour table.
ByteWriter SmallBmp(uint32_t planes = 1, uint32_t compression = 0)
{
    // Offsets: a 14-byte file header, a 40-byte info header, and an 8-byte colour table put the
    // pixels at 62. Two rows of 2 pixels padded to 4 bytes give a file size of 70.
    ByteWriter w;
    w.Text("BM").U32(14 + 40 + 8 + 8).U32(0).U32(14 + 40 + 8);
    // Size, width, height, planes, bit count, compression, then image size, two resolutions,
    // colours used (2) and colours important.
    w.U32(40).I32(2).I32(2).U16(planes).U16(8).U32(compression).U32(0).U32(0).U32(0).U32(2).U32(0);
    w.U32(0x000000).U32(0xFFFFFF);
    // Two rows, each of two palette indices followed by two padding bytes.
    w.Bytes({0, 1, 0, 0, 1, 0, 0, 0});
    return w;
}

// A 40-byte BMP header of any size with nothing after it.
Bytes BmpHeader(int32_t width, int32_t height, uint32_t bitCount)
{
    // The declared file size equals the header size and the pixel offset is 54, so a reader sees
    // the dimensions with no pixel bytes.
    ByteWriter w;
    w.Text("BM").U32(14 + 40).U32(0).U32(54);
    w.U32(40).I32(width).I32(height).U16(1).U16(bitCount).U32(0).U32(0).U32(0).U32(0).U32(0).U32(0);
    return w.Data();
}

// A DDS header (legacy A8R8G8B8 unless `dx10Format` is given), then `payload` bytes.
Bytes DdsFile(uint32_t width, uint32_t height, uint32_t payload, int64_t dx10Format = -1, uint32_t dimension = 3,
              uint32_t arraySize = 1)
{
    // The header fields are given in order (size, flags, height, width, and so on), then 44 bytes
    // of zero padding. Values are written as given by the test.
    ByteWriter w;
    w.Text("DDS ").U32(124).U32(0x1007).U32(height).U32(width).U32(0).U32(0).U32(1);
    w.Fill(44, 0);
    // Negative means the legacy pixel format. Otherwise the pixel format names DX10, and an extra
    // 20-byte header follows the main one.
    if (dx10Format < 0) {
        w.U32(32).U32(0x41).U32(0).U32(32).U32(0xFF0000).U32(0xFF00).U32(0xFF).U32(0xFF000000);
    } else {
        w.U32(32).U32(0x4).Text("DX10").U32(0).U32(0).U32(0).U32(0).U32(0);
    }
    // The legacy header is 4 + 124 = 128 bytes. With the extended header it becomes 148, as the
    // truncation case expects.
    w.U32(0x1000).U32(0).U32(0).U32(0).U32(0);
    if (dx10Format >= 0) {
        w.U32(static_cast<uint32_t>(dx10Format)).U32(dimension).U32(0).U32(arraySize).U32(0);
    }
    // The payload bytes stand for the pixel data. Their value does not matter to any case here.
    w.Fill(payload, 0x40);
    return w.Data();
}

// An 18-byte TGA header and `payload` bytes.
Bytes TgaFile(uint32_t width, uint32_t height, uint32_t depth, uint32_t imageType, uint32_t payload)
{
    ByteWriter w;
    // Header fields in order: ID length, colour-map type, image type, colour-map spec, origin,
    // width, height, bit depth, and descriptor 0x20. Widths and heights are 16-bit, so 65535 is
    // the largest claim possible.
    w.U8(0).U8(0).U8(imageType).U16(0).U16(0).U8(0).U16(0).U16(0).U16(width).U16(height).U8(depth).U8(0x20);
    w.Fill(payload, 0);
    return w.Data();
}

// A small JPEG whose frame header is patched to claim width x height.
Bytes JpegClaiming(uint32_t width, uint32_t height)
{
    // A real 8 × 8 JPEG is used, so only its frame size is wrong.
    Bytes jpeg = EncodeJpeg(Bytes(8 * 8 * 3, 0x80), 8, 8, 3);
    for (size_t i = 2; i + 9 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            // Height then width, big-endian, at the same offsets after the FF C0 marker as in the
            // JPEG reader test.
            jpeg[i + 5] = static_cast<uint8_t>(height >> 8);
            jpeg[i + 6] = static_cast<uint8_t>(height);
            jpeg[i + 7] = static_cast<uint8_t>(width >> 8);
            jpeg[i + 8] = static_cast<uint8_t>(width);
            break;
        }
    }
    return jpeg;
}

// Taken by value, so the caller's bytes stay whole.
Bytes Truncate(Bytes bytes, size_t size)
{
    bytes.resize(size);
    return bytes;
}

// One refused file, with what both ReadFile and ReadImageInfo must report about it.
struct RefusalCase {
    const char* name;
    std::function<Bytes()> make;
    // When false, `container` is not checked.
    bool recognised;
    ImageFileFormat container;
    ReadResult result;
    const char* reason;  // the whole reason, or its start when it ends with '*'
    // False where the fault lies in the pixel data, which only ReadFile reaches. The header-only
    // read then succeeds.
    bool headerDecides;  // ReadImageInfo refuses it as well
};

std::string Describe(const RefusalCase& c)
{
    return c.name;
}

// Sizes in the expected reasons follow from the builders. SmallBmp is 70 bytes, so cutting it to
// 60 is short. 2 × 2 A8R8G8B8 needs 16 bytes. The DX10 header ends at 148. "P6 2 2 255\n" is 11
// bytes plus 12 pixel bytes, which makes 23, against 11 + 9 = 20 present.
const RefusalCase kRefusals[] = {
    {"Unknown", [] { return Text("hello, world"); }, false, ImageFileFormat::Bmp, ReadResult::Bad,
     "no known container signature", true},
    {"BmpFileTruncated", [] { return Truncate(SmallBmp().Data(), 60); }, true, ImageFileFormat::Bmp,
     ReadResult::Truncated, "file truncated (file header says 70 bytes, has 60)", true},
    {"BmpPixelsTruncated",
     [] {
         // The file header is made to agree with the cut, so only the pixel data falls short. The
         // 68 bytes needed are 62, plus a padded row of 4, plus the 2 bytes of the last row.
         ByteWriter w = SmallBmp();
         w.PatchU32(2, 66);
         return Truncate(w.Data(), 66);
     },
     true, ImageFileFormat::Bmp, ReadResult::Truncated, "pixel data truncated (needs 68 bytes, has 66)", true},
    {"BmpPlanes", [] { return SmallBmp(2).Data(); }, true, ImageFileFormat::Bmp, ReadResult::Bad,
     "plane count 2 is not 1", true},
    {"BmpCompression", [] { return SmallBmp(1, 4).Data(); }, true, ImageFileFormat::Bmp, ReadResult::Unsupported,
     "unsupported compression 4", true},
    {"BmpRunLeavesImage",
     [] {
         // RLE8 compression. The plain pixel rows are replaced by a run of 5 pixels of index 1 in
         // a 2-wide row, followed by the end-of-bitmap escape. The file size is patched to match.
         ByteWriter w = SmallBmp(1, 1);
         w.Data().resize(w.Size() - 8);
         w.Bytes({5, 1, 0, 1});
         w.PatchU32(2, static_cast<uint32_t>(w.Size()));
         return w.Data();
     },
     true, ImageFileFormat::Bmp, ReadResult::Bad, "a run leaves the image", false},
    {"BmpZeroMask",
     [] {
         // A 16-bit image with compression 3 (bit fields): twelve mask bytes after the info header
         // put the pixels at 66. The third mask, blue, is zero.
         ByteWriter w;
         w.Text("BM").U32(14 + 40 + 12 + 8).U32(0).U32(66);
         w.U32(40).I32(2).I32(2).U16(1).U16(16).U32(3).U32(0).U32(0).U32(0).U32(0).U32(0);
         w.U32(0xFF00).U32(0xFF).U32(0).Fill(8, 0);
         return w.Data();
     },
     true, ImageFileFormat::Bmp, ReadResult::Bad, "bit-field mask of zero (red 0xFF00, green 0xFF, blue 0x0)", true},
    {"DdsTruncated", [] { return DdsFile(2, 2, 15); }, true, ImageFileFormat::Dds, ReadResult::Truncated,
     "pixel data truncated (face 0, level 0 needs 16 bytes, has 15)", true},
    {"DdsDxgiFormat", [] { return DdsFile(2, 2, 16, 98); }, true, ImageFileFormat::Dds, ReadResult::Unsupported,
     "unsupported DXGI format 98", true},
    {"DdsDx10Array", [] { return DdsFile(2, 2, 32, 87, 3, 2); }, true, ImageFileFormat::Dds, ReadResult::Unsupported,
     "unsupported DX10 array size 2", true},
    {"DdsDx10OneDimensional", [] { return DdsFile(2, 1, 8, 87, 2); }, true, ImageFileFormat::Dds,
     ReadResult::Unsupported, "unsupported DX10 resource dimension 2 (1D)", true},
    {"DdsDx10HeaderTruncated", [] { return Truncate(DdsFile(2, 2, 0, 87), 140); }, true, ImageFileFormat::Dds,
     ReadResult::Truncated, "DX10 header truncated (needs 148 bytes, has 140)", true},
    {"PngTruncated", [] { return Truncate(MakeBlankPng(4, 4, PNG_COLOR_TYPE_GRAY, 8), 40); }, true,
     ImageFileFormat::Png, ReadResult::Truncated, "data truncated", true},
    {"PngBadHeader",
     [] {
         Bytes png = MakeBlankPng(4, 4, PNG_COLOR_TYPE_GRAY, 8);
         png[29] ^= 1;  // a byte of the header's CRC
         return png;
     },
     true, ImageFileFormat::Png, ReadResult::Bad, "IHDR: CRC error", true},
    {"JpegCmyk", [] { return EncodeJpeg(Bytes(8 * 8 * 4, 0x80), 8, 8, 4); }, true, ImageFileFormat::Jpg,
     ReadResult::Unsupported, "unsupported colour space with 4 components", true},
    {"JpegNoFrame",
     [] {
         // SOI directly followed by EOI. The "*" reason accepts any text, since the wording comes
         // from libjpeg.
         return Bytes{0xFF, 0xD8, 0xFF, 0xD9};
     },
     true, ImageFileFormat::Jpg, ReadResult::Bad, "*", true},
    {"PpmHeight", [] { return Text("P6 2 -2 255\n"); }, true, ImageFileFormat::Ppm, ReadResult::Bad,
     "height is not a decimal number", true},
    {"PpmTruncated", [] { return Text("P6 2 2 255\n123456789"); }, true, ImageFileFormat::Ppm, ReadResult::Truncated,
     "pixel data truncated (needs 23 bytes, has 20)", false},
    {"PpmSixteenBit", [] { return Text("P6 1 1 65535\n123456"); }, true, ImageFileFormat::Ppm, ReadResult::Unsupported,
     "binary samples of 16 bits (maximum 65535)", true},
    {"PfmSize", [] { return Text("PF\nwide high\n-1.0\n"); }, true, ImageFileFormat::Pfm, ReadResult::Bad,
     "no size line", true},
    {"HdrFormat", [] { return Text("#?RADIANCE\n\n-Y 1 +X 1\n\x80\x80\x80\x80"); }, true, ImageFileFormat::Hdr,
     ReadResult::Unsupported, "no FORMAT= line", true},
    {"TgaGrey16", [] { return TgaFile(2, 2, 16, 3, 8); }, true, ImageFileFormat::Tga, ReadResult::Unsupported,
     "unsupported grey image at 16 bits per pixel", true},
    {"TgaEmpty", [] { return TgaFile(0, 2, 24, 2, 8); }, true, ImageFileFormat::Tga, ReadResult::Bad,
     "no image (0 x 2)", true},
    {"DibHeaderSize",
     [] {
         ByteWriter w;
         // A first dword of 16 is not accepted as a DIB header size. With no BM signature either,
         // the data is not recognised at all.
         w.U32(16).Fill(40, 0);
         return w.Data();
     },
     false, ImageFileFormat::Bmp, ReadResult::Bad, "no known container signature", true},
    {"DibTruncated",
     [] {
         ByteWriter w;
         // A headerless 4 × 4, 24-bit DIB. Rows are 12 bytes, so it needs 40 + 48 = 88 bytes and
         // has 40 + 10 = 50.
         w.U32(40).I32(4).I32(4).U16(1).U16(24).U32(0).U32(0).U32(0).U32(0).U32(0).U32(0).Fill(10, 0);
         return w.Data();
     },
     true, ImageFileFormat::Dib, ReadResult::Truncated, "pixel data truncated (needs 88 bytes, has 50)", true},
};

class Refusal : public ::testing::TestWithParam<RefusalCase> {};

// A reason ending in '*' is compared as a prefix without the '*'; an empty prefix matches
// anything.
void ExpectReport(const ReadReport& report, const RefusalCase& c, const char* what)
{
    EXPECT_EQ(report.recognised, c.recognised) << what;
    if (c.recognised) {
        EXPECT_EQ(report.container, c.container) << what;
    }
    EXPECT_EQ(report.result, c.result) << what << ": " << report.reason;
    std::string want = c.reason;
    if (!want.empty() && want.back() == '*') {
        EXPECT_EQ(report.reason.compare(0, want.size() - 1, want, 0, want.size() - 1), 0)
            << what << ": have \"" << report.reason << "\", want \"" << want << "\"";
    } else {
        EXPECT_EQ(report.reason, want) << what;
    }
}

TEST_P(Refusal, ReportsItsReason)
{
    const RefusalCase& c = GetParam();
    Bytes bytes = c.make();
    // Guards against a builder producing nothing, which would test the invalid-call path instead.
    ASSERT_FALSE(bytes.empty());
    DecodedImage image;
    ReadReport report;
    // Every refusal, whether bad, truncated or unsupported, leaves ReadFile with the same HRESULT;
    // only the report tells them apart.
    EXPECT_EQ(image.ReadFile(bytes.data(), static_cast<uint32_t>(bytes.size()), nullptr, &report),
              ERR_UNRECOGNIZED_IMAGE);
    ExpectReport(report, c, "ReadFile");
    // A recognised container is described as "NAME: reason"; an unrecognised file is described by
    // its reason alone.
    std::string description = DescribeReadReport(report);
    if (c.recognised) {
        EXPECT_EQ(description, std::string(ImageFileFormatName(c.container)) + ": " + report.reason);
    } else {
        EXPECT_EQ(description, "no known container signature");
    }
    // The header-only read sees the same refusal wherever the header decides.
    ReadReport headerReport;
    ImageInfo info{};
    HRESULT headerHr = ReadImageInfo(bytes.data(), static_cast<uint32_t>(bytes.size()), &info, &headerReport);
    if (c.headerDecides) {
        EXPECT_EQ(headerHr, ERR_UNRECOGNIZED_IMAGE);
        ExpectReport(headerReport, c, "ReadImageInfo");
    } else {
        EXPECT_EQ(headerHr, S_OK);
    }
}

INSTANTIATE_TEST_SUITE_P(Reasons, Refusal, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<RefusalCase>& info) { return Describe(info.param); });

TEST(ReadReportTest, AcceptedFileAndInvalidCall)
{
    std::string ppm = "P6 1 1 255\n" + std::string(3, '\x10');
    DecodedImage image;
    ReadReport report;
    // A reason left over from earlier use must be cleared by a successful read.
    report.reason = "stale";
    ASSERT_EQ(image.ReadFile(ppm.data(), static_cast<uint32_t>(ppm.size()), nullptr, &report), S_OK);
    EXPECT_EQ(report.result, ReadResult::Ok);
    EXPECT_TRUE(report.recognised);
    EXPECT_EQ(report.container, ImageFileFormat::Ppm);
    EXPECT_EQ(report.reason, "");
    // On success the description is only the container name.
    EXPECT_EQ(DescribeReadReport(report), "PPM");

    DecodedImage empty;
    // A zero size is an invalid call even with valid data, and the report is reset to
    // unrecognised.
    EXPECT_EQ(empty.ReadFile(ppm.data(), 0, nullptr, &report), D3DERR_INVALIDCALL);
    EXPECT_FALSE(report.recognised);
    EXPECT_EQ(ReadImageInfo(nullptr, 4, nullptr, &report), D3DERR_INVALIDCALL);
}

TEST(ReadReportTest, ResultsMapToTheLibraryHresults)
{
    EXPECT_EQ(ToHresult(ReadResult::Ok), S_OK);
    EXPECT_EQ(ToHresult(ReadResult::OutOfMemory), E_OUTOFMEMORY);
    // A refusal for size and a truncation share E_FAIL; only ReadResult separates them.
    EXPECT_EQ(ToHresult(ReadResult::TooLarge), E_FAIL);
    EXPECT_EQ(ToHresult(ReadResult::Truncated), E_FAIL);
}

// Headers that claim far more than any texture, for every container. Each is
// refused as too large from its header, before anything is allocated.
struct BombCase {
    const char* name;
    std::function<Bytes()> make;
    ImageFileFormat container;
};

const BombCase kBombs[] = {
    {"Bmp", [] { return BmpHeader(60000, 60000, 24); }, ImageFileFormat::Bmp},
    {"Dib",
     [] {
         // The negative height makes this a top-down image. The reason still gives 60000 × 60000,
         // so the magnitude counts toward the budget.
         Bytes bmp = BmpHeader(60000, -60000, 24);
         // Dropping the 14-byte file header leaves a bare DIB starting at its info header.
         return Bytes(bmp.begin() + 14, bmp.end());
     },
     ImageFileFormat::Dib},
    {"Tga", [] { return TgaFile(65535, 65535, 32, 10, 16); }, ImageFileFormat::Tga},
    {"Dds", [] { return DdsFile(60000, 60000, 16); }, ImageFileFormat::Dds},
    {"DdsDx10", [] { return DdsFile(60000, 60000, 16, 71); }, ImageFileFormat::Dds},
    {"Png", [] { return MakeBlankPng(60000, 60000, PNG_COLOR_TYPE_GRAY, 1); }, ImageFileFormat::Png},
    {"Jpeg", [] { return JpegClaiming(60000, 60000); }, ImageFileFormat::Jpg},
    {"Ppm", [] { return Text("P6 60000 60000 255\n"); }, ImageFileFormat::Ppm},
    {"Pfm", [] { return Text("PF\n60000 60000\n-1.0\n"); }, ImageFileFormat::Pfm},
    {"Hdr", [] { return Text("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 60000 +X 60000\n"); }, ImageFileFormat::Hdr},
};

class Bomb : public ::testing::TestWithParam<BombCase> {};

TEST_P(Bomb, IsRefusedAsTooLargeFromItsHeader)
{
    const BombCase& c = GetParam();
    Bytes bytes = c.make();
    // Both entry points must refuse the same header with the same report.
    for (bool headerOnly : {false, true}) {
        DecodedImage image;
        ReadReport report;
        ImageInfo info{};
        HRESULT hr = headerOnly ? ReadImageInfo(bytes.data(), static_cast<uint32_t>(bytes.size()), &info, &report)
                                : image.ReadFile(bytes.data(), static_cast<uint32_t>(bytes.size()), &info, &report);
        EXPECT_EQ(hr, ERR_UNRECOGNIZED_IMAGE) << headerOnly;
        EXPECT_TRUE(report.recognised);
        EXPECT_EQ(report.container, c.container);
        EXPECT_EQ(report.result, ReadResult::TooLarge) << report.reason;
        // 65535 appears only for the TGA case, whose 16-bit fields cannot reach 60000 by design
        // here.
        EXPECT_EQ(report.reason.rfind("too large (60000 x 60000 texels", 0) == 0 ||
                      report.reason.rfind("too large (65535 x 65535 texels", 0) == 0,
                  true)
            << report.reason;
    }
}

INSTANTIATE_TEST_SUITE_P(Containers, Bomb, ::testing::ValuesIn(kBombs),
                         [](const ::testing::TestParamInfo<BombCase>& info) { return std::string(info.param.name); });

// A valid 20000 x 20000 PNG (400 million texels): refused from its header under
// the default budget, in milliseconds and without the 1.6 GB it would decode to.
TEST(DecodeBudget, RefusesA20000SquarePngBeforeAllocating)
{
    // 400 million texels is more than the default texel budget of 16384² = 268435456.
    Bytes png = MakeBlankPng(20000, 20000, PNG_COLOR_TYPE_RGB_ALPHA, 8);
    DecodedImage image;
    ReadReport report;
    EXPECT_EQ(image.ReadFile(png.data(), static_cast<uint32_t>(png.size()), nullptr, &report), ERR_UNRECOGNIZED_IMAGE);
    EXPECT_EQ(report.container, ImageFileFormat::Png);
    EXPECT_EQ(report.result, ReadResult::TooLarge);
    EXPECT_EQ(report.reason, "too large (20000 x 20000 texels, budget 268435456)");
    EXPECT_EQ(DescribeReadReport(report), "PNG: too large (20000 x 20000 texels, budget 268435456)");

    // With a budget that admits it, the header-only read still reads no pixels.
    DecodeLimits generous;
    // Exactly the texel count and 4 bytes per texel, so both inclusive limits are met.
    generous.maxTexels = uint64_t{20000} * 20000;
    generous.maxBytes = uint64_t{20000} * 20000 * 4;
    ImageInfo info{};
    ASSERT_EQ(ReadImageInfo(png.data(), static_cast<uint32_t>(png.size()), &info, &report, &generous), S_OK);
    EXPECT_EQ(info.Width, 20000u);
    EXPECT_EQ(info.Height, 20000u);
    EXPECT_EQ(info.Format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(info.ImageFileFormat, ImageFileFormat::Png);
}

// Guards the helper that the budget tests rely on: its output must be a PNG that ReadFile accepts.
TEST(DecodeBudget, BlankPngBuilderMakesValidFiles)
{
    Bytes png = MakeBlankPng(33, 17, PNG_COLOR_TYPE_RGB, 8);
    DecodedImage image;
    ASSERT_EQ(image.ReadFile(png.data(), static_cast<uint32_t>(png.size()), nullptr), S_OK);
    EXPECT_EQ(image.width, 33u);
    EXPECT_EQ(image.height, 17u);
    // Row 16, texel 32 is the last texel. A blank RGB image loads there as black with an opaque
    // filler.
    EXPECT_EQ(LoadLe32(image.pixels, 16 * image.rowPitch + 4 * 32), 0xFF000000u);
}

TEST(DecodeBudget, LimitsAreInclusive)
{
    // 4 × 2 = 8 texels, decoded to X8R8G8B8 at 4 bytes each, gives 32 bytes. A limit equal to
    // either value is accepted, and one below it is refused.
    std::string ppm = "P6 4 2 255\n" + std::string(24, '\x10');
    struct Case {
        uint64_t maxTexels;
        uint64_t maxBytes;
        bool accepted;
        const char* reason;
    };
    const Case cases[] = {
        {8, 32, true, ""},
        {7, 32, false, "too large (4 x 2 texels, budget 7)"},
        {8, 31, false, "too large (32 bytes decoded, budget 31)"},
    };
    for (const Case& c : cases) {
        DecodeLimits limits;
        limits.maxTexels = c.maxTexels;
        limits.maxBytes = c.maxBytes;
        DecodedImage image;
        ReadReport report;
        HRESULT hr = image.ReadFile(ppm.data(), static_cast<uint32_t>(ppm.size()), nullptr, &report, &limits);
        EXPECT_EQ(hr == S_OK, c.accepted) << c.maxTexels << " " << c.maxBytes;
        EXPECT_EQ(report.reason, c.reason);
    }
}

TEST(DecodeBudget, DefaultsAdmitTheLargestTexture)
{
    DecodeLimits defaults;
    EXPECT_EQ(defaults.maxTexels, uint64_t{16384} * 16384);
    EXPECT_EQ(defaults.maxBytes, uint64_t{16384} * 16384 * 4);
    // A 16384 x 16384 DXT1 header is within the budget; the data is missing.
    Bytes dds = DdsFile(16384, 16384, 16, 71);
    DecodedImage image;
    ReadReport report;
    // Passing the budget alone is not acceptance: the header then needs DXT1 data it lacks, so the
    // refusal is a truncation rather than a size refusal.
    EXPECT_EQ(image.ReadFile(dds.data(), static_cast<uint32_t>(dds.size()), nullptr, &report), ERR_UNRECOGNIZED_IMAGE);
    EXPECT_EQ(report.result, ReadResult::Truncated) << report.reason;
}

#if defined(__SANITIZE_ADDRESS__)
// GCC defines __SANITIZE_ADDRESS__; Clang exposes the same fact through __has_feature.
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// Current virtual size of this process in bytes, from /proc.
uint64_t VirtualSize()
{
    // The first field of statm is the total size in pages. A failed open or read gives 0.
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    unsigned long long pages = 0;
    if (f != nullptr) {
        if (std::fscanf(f, "%llu", &pages) != 1) {
            pages = 0;
        }
        std::fclose(f);
    }
    // Assumes 4096-byte pages.
    return pages * 4096;
}

// In a child process whose address space is capped, a PNG that needs 256 MB of
// pixels fails as out of memory, reported, without an exception or abort.
TEST(AllocationFailure, IsReportedAsOutOfMemory)
{
    // An address-space cap cannot be combined with the sanitizer's shadow memory, and a 32-bit
    // process is not tested.
    if (kAddressSanitizer || sizeof(void*) < 8) {
        GTEST_SKIP() << "address-space limits do not combine with the sanitizer's shadow memory";
    }
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // 8192 × 8192 × 4 bytes is 256 MB, within the default budget, so only the allocation can fail.
    Bytes png = MakeBlankPng(8192, 8192, PNG_COLOR_TYPE_RGB_ALPHA, 8);
    // Inside the child, the cap is the current size plus 96 MB, too little for 256 MB of pixels.
    // The child exits 0 only if the report says PNG out of memory, and its stderr must contain
    // that description.
    EXPECT_EXIT(
        {
            rlimit limit{};
            limit.rlim_cur = limit.rlim_max = VirtualSize() + (96u << 20);
            setrlimit(RLIMIT_AS, &limit);
            DecodedImage image;
            ReadReport report;
            HRESULT hr = image.ReadFile(png.data(), static_cast<uint32_t>(png.size()), nullptr, &report);
            bool ok = hr == ERR_UNRECOGNIZED_IMAGE && report.result == ReadResult::OutOfMemory &&
                      report.container == ImageFileFormat::Png;
            std::fprintf(stderr, "%s\n", DescribeReadReport(report).c_str());
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "PNG: out of memory");
}

}  // namespace

namespace {

// A JPEG cut in half still decodes (libjpeg fills the missing rows), and the
// report says what was noticed.
TEST(ReadReportTest, CutJpegDecodesWithAWarning)
{
    Bytes pixels(64 * 64 * 3);
    for (size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = static_cast<uint8_t>(i * 7);
    }
    Bytes jpeg = EncodeJpeg(pixels, 64, 64, 3);
    DecodedImage whole;
    ReadReport report;
    ASSERT_EQ(whole.ReadFile(jpeg.data(), static_cast<uint32_t>(jpeg.size()), nullptr, &report), S_OK);
    // The same report object is reused; a clean decode leaves its warning empty.
    EXPECT_EQ(report.warning, "");
    // Halving cuts into the scan, past the headers, so the size is still known.
    jpeg.resize(jpeg.size() / 2);
    DecodedImage cut;
    ASSERT_EQ(cut.ReadFile(jpeg.data(), static_cast<uint32_t>(jpeg.size()), nullptr, &report), S_OK);
    EXPECT_EQ(report.result, ReadResult::Ok);
    // The warning is libjpeg's own message text, carried into the report while the result stays
    // Ok.
    EXPECT_EQ(report.warning, "Premature end of JPEG file");
}

}  // namespace
