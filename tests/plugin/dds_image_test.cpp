// The host's bitmaps as the plug-in reads them, and the 32-bit DDS image kept
// from them: exact header and pixel bytes, every supported layout, and headers
// that promise more than the file holds.
#include "byte_writer.h"
#include "test_bitmap.h"

#include "plugin/dds_image.h"
#include "plugin/device_textures.h"
#include "plugin/host_bitmap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

constexpr Bgr kBlack{0, 0, 0};
constexpr Bgr kWhite{255, 255, 255};
constexpr Bgr kOrange{0, 132, 255};  // exact in 5 bits per channel too

struct KeptImageDeleter {
    void operator()(void* image) const { FreeKeptImage(image); }
};
using KeptImageOwner = std::unique_ptr<void, KeptImageDeleter>;

// The DDS image of `file`, or an empty image when the bitmap is refused.
struct Built {
    ReadResult result;
    KeptImageOwner data;
    uint32_t size;
    const uint8_t* Pixel(uint32_t width, uint32_t x, uint32_t y) const
    {
        return static_cast<const uint8_t*>(data.get()) + kDdsHeaderBytes + (y * width + x) * 4;
    }
};

Built Build(const std::vector<uint8_t>& file, bool blackTransparent)
{
    // Exactly the file's bytes on the heap, so that a read past them is caught by the sanitizer.
    std::unique_ptr<uint8_t[]> exact(new uint8_t[file.size()]);
    if (!file.empty()) std::memcpy(exact.get(), file.data(), file.size());
    HostBitmap bitmap;
    ReadResult result = ReadHostBitmap(exact.get(), static_cast<uint32_t>(file.size()), &bitmap);
    KeptImage image;
    if (result == ReadResult::Ok) result = BuildDdsImage(bitmap, blackTransparent, &image);
    return Built{result, KeptImageOwner(image.data), image.size};
}

BgrRows BlackAndWhite4x2()
{
    return {{kBlack, kWhite, kWhite, kBlack}, {kWhite, kBlack, kBlack, kWhite}};
}

TEST(DdsImage, HeaderIsTheFixedUncompressedA8R8G8B8Header)
{
    const Built dds = Build(EncodeBitmap(BlackAndWhite4x2(), 8), false);
    ASSERT_EQ(dds.result, ReadResult::Ok);
    // Every header byte: the fields below, zero elsewhere.
    const std::vector<std::pair<size_t, uint32_t>> fields = {
        {0, 0x20534444},  {4, 124},         {8, 0x100F},       {12, 2},          {16, 4},
        {20, 16},         {76, 32},         {80, 0x41},        {84, 0},          {88, 32},
        {92, 0x00FF0000}, {96, 0x0000FF00}, {100, 0x000000FF}, {104, 0xFF000000}};
    for (size_t at = 0; at < kDdsHeaderBytes; at += 4) {
        uint32_t want = 0;
        for (const auto& field : fields)
            if (field.first == at) want = field.second;
        EXPECT_EQ(LoadLe32(dds.data.get(), at), want) << "header byte " << at;
    }
}

// An 8-bit 4 x 2 bitmap of palette black and white: 160 bytes, black texels
// transparent only under blackTransparent.
TEST(DdsImage, EightBitFourByTwoIs160BytesAndBlackTransparentOnlyWhenAsked)
{
    for (const bool blackTransparent : {true, false}) {
        SCOPED_TRACE(blackTransparent ? "blackTransparent" : "opaque");
        const Built dds = Build(EncodeBitmap(BlackAndWhite4x2(), 8), blackTransparent);
        ASSERT_EQ(dds.result, ReadResult::Ok);
        EXPECT_EQ(dds.size, 160u);
        const BgrRows want = BlackAndWhite4x2();
        for (uint32_t y = 0; y < 2; ++y)
            for (uint32_t x = 0; x < 4; ++x) {
                const uint8_t* p = dds.Pixel(4, x, y);
                const Bgr& c = want[y][x];
                EXPECT_EQ(Bgr({p[0], p[1], p[2]}), c) << x << "," << y;
                const int alpha = (blackTransparent && c == kBlack) ? 0 : 255;
                EXPECT_EQ(p[3], alpha) << x << "," << y;
            }
    }
}

TEST(DdsImage, TwentyFourBitFourByOneIs144BytesStartingWithTheFirstPixel)
{
    const BgrRows image = {{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}}};
    const Built dds = Build(EncodeBitmap(image, 24), false);
    ASSERT_EQ(dds.result, ReadResult::Ok);
    EXPECT_EQ(dds.size, 144u);
    const uint8_t* p = dds.Pixel(4, 0, 0);
    EXPECT_EQ(std::vector<int>(p, p + 8), (std::vector<int>{1, 2, 3, 255, 4, 5, 6, 255}));
}

TEST(DdsImage, FirstRowInTheFileBecomesTheLastRow)
{
    // Three rows from the top: red, green, blue; the file stores blue first.
    const BgrRows image = {{{0, 0, 255}}, {{0, 255, 0}}, {{255, 0, 0}}};
    const std::vector<uint8_t> file = EncodeBitmap(image, 24);
    ASSERT_EQ(file[54], 255);  // the first row in the file is the blue bottom row
    const Built dds = Build(file, false);
    ASSERT_EQ(dds.result, ReadResult::Ok);
    EXPECT_EQ(dds.Pixel(1, 0, 0)[2], 255);  // red on top
    EXPECT_EQ(dds.Pixel(1, 0, 2)[0], 255);  // blue at the bottom
}

// Every supported layout of the same 3 x 2 image (rows of 3 pixels are padded
// at every bit count but 32) gives the same DDS image.
struct LayoutCase {
    const char* name;
    int bitCount;
    bool topDown;
};

class DdsImageLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(DdsImageLayout, GivesTheImageTopRowFirst)
{
    const bool twoColors = GetParam().bitCount == 1;
    const Bgr third = twoColors ? kWhite : kOrange;
    const BgrRows image = {{kWhite, kBlack, third}, {kBlack, third, kWhite}};
    const Built dds = Build(EncodeBitmap(image, GetParam().bitCount, GetParam().topDown), true);
    ASSERT_EQ(dds.result, ReadResult::Ok);
    ASSERT_EQ(dds.size, 128u + 3 * 2 * 4);
    EXPECT_EQ(LoadLe32(dds.data.get(), 12), 2u);
    EXPECT_EQ(LoadLe32(dds.data.get(), 16), 3u);
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t x = 0; x < 3; ++x) {
            const uint8_t* p = dds.Pixel(3, x, y);
            const Bgr& c = image[y][x];
            EXPECT_EQ(Bgr({p[0], p[1], p[2]}), c)
                << "have " << int(p[0]) << "," << int(p[1]) << "," << int(p[2]) << " at " << x << "," << y;
            EXPECT_EQ(p[3], c == kBlack ? 0 : 255) << x << "," << y;
        }
}

INSTANTIATE_TEST_SUITE_P(Layouts, DdsImageLayout,
                         ::testing::Values(LayoutCase{"Bits1", 1, false}, LayoutCase{"Bits4", 4, false},
                                           LayoutCase{"Bits8", 8, false}, LayoutCase{"Bits16", 16, false},
                                           LayoutCase{"Bits24", 24, false}, LayoutCase{"Bits32", 32, false},
                                           LayoutCase{"Bits1TopDown", 1, true}, LayoutCase{"Bits4TopDown", 4, true},
                                           LayoutCase{"Bits8TopDown", 8, true}, LayoutCase{"Bits16TopDown", 16, true},
                                           LayoutCase{"Bits24TopDown", 24, true},
                                           LayoutCase{"Bits32TopDown", 32, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DdsImage, ShortPaletteIsReadFromItsSizeAndIndicesBeyondItAreBlack)
{
    // A two-entry palette: the pixels follow it at byte 62, not at 1078.
    std::vector<uint8_t> file = EncodeBitmap({{kWhite, kOrange, kWhite, kOrange}}, 8, false, 2);
    ASSERT_EQ(file.size(), 62u + 4);
    file[62 + 3] = 7;  // an index past the palette
    const Built dds = Build(file, false);
    ASSERT_EQ(dds.result, ReadResult::Ok);
    EXPECT_EQ(dds.Pixel(4, 1, 0)[2], 255);  // orange's red
    EXPECT_EQ(dds.Pixel(4, 3, 0)[0] | dds.Pixel(4, 3, 0)[1] | dds.Pixel(4, 3, 0)[2], 0);
}

// Headers that promise what the file does not hold, as one-field changes to
// a valid 8-bit 4 x 2 bitmap (1,086 bytes: 54 header, 1,024 palette, 8 pixels).
struct HostileCase {
    const char* name;
    size_t offset;   // field to change; 0 for none
    int fieldBytes;  // 2 or 4
    uint32_t value;
    size_t keepBytes;  // truncate the file to this many bytes; 0 keeps it whole
    ReadResult want;
};

class HostileBitmap : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileBitmap, IsRefusedWithoutReadingPastTheFile)
{
    const HostileCase& c = GetParam();
    std::vector<uint8_t> file = EncodeBitmap(BlackAndWhite4x2(), 8);
    ASSERT_EQ(file.size(), 1086u);
    if (c.offset) {
        for (int i = 0; i < c.fieldBytes; ++i) file[c.offset + i] = static_cast<uint8_t>(c.value >> (8 * i));
    }
    if (c.keepBytes) file.resize(c.keepBytes);
    const Built dds = Build(file, false);
    EXPECT_EQ(dds.result, c.want);
    EXPECT_EQ(dds.data != nullptr, c.want == ReadResult::Ok);
}

constexpr uint32_t kMinus(uint32_t v)
{
    return 0u - v;
}

INSTANTIATE_TEST_SUITE_P(
    Headers, HostileBitmap,
    ::testing::Values(HostileCase{"Valid", 0, 0, 0, 0, ReadResult::Ok},
                      HostileCase{"EndsAtTheLastRow", 0, 0, 0, 1086, ReadResult::Ok},
                      HostileCase{"LastRowShort", 0, 0, 0, 1085, ReadResult::Truncated},
                      HostileCase{"OneByte", 0, 0, 0, 1, ReadResult::Truncated},
                      HostileCase{"HeadersShort", 0, 0, 0, 53, ReadResult::Truncated},
                      HostileCase{"ShorterThanThePalette", 0, 0, 0, 54 + 100, ReadResult::Truncated},
                      HostileCase{"PaletteEndsAtTheFile", 0, 0, 0, 1078, ReadResult::Truncated},
                      HostileCase{"PaletteLargerThanEightBitsAllow", 46, 4, 257, 0, ReadResult::Bad},
                      HostileCase{"WidthLargerThanTheFile", 18, 4, 1000, 0, ReadResult::Truncated},
                      HostileCase{"HeightLargerThanTheFile", 22, 4, 3, 0, ReadResult::Truncated},
                      HostileCase{"TopDownHeightLargerThanTheFile", 22, 4, kMinus(3), 0, ReadResult::Truncated},
                      HostileCase{"WidthAboveTheLimit", 18, 4, 16385, 0, ReadResult::Unsupported},
                      HostileCase{"HeightAboveTheLimit", 22, 4, 0x7FFFFFFF, 0, ReadResult::Unsupported},
                      HostileCase{"MostNegativeHeight", 22, 4, 0x80000000u, 0, ReadResult::Unsupported},
                      HostileCase{"ZeroWidth", 18, 4, 0, 0, ReadResult::Bad},
                      HostileCase{"ZeroHeight", 22, 4, 0, 0, ReadResult::Bad},
                      HostileCase{"NegativeWidth", 18, 4, kMinus(4), 0, ReadResult::Bad},
                      HostileCase{"PixelOffsetPastTheFile", 10, 4, 1083, 0, ReadResult::Truncated},
                      HostileCase{"PixelOffsetMaximal", 10, 4, 0xFFFFFFFFu, 0, ReadResult::Truncated},
                      HostileCase{"InfoHeaderPastTheFile", 14, 4, 0xFFFFFFF0u, 0, ReadResult::Truncated},
                      HostileCase{"CoreHeader", 14, 4, 12, 0, ReadResult::Unsupported},
                      HostileCase{"Rle8", 30, 4, 1, 0, ReadResult::Unsupported},
                      HostileCase{"BitFields", 30, 4, 3, 0, ReadResult::Unsupported},
                      HostileCase{"ZeroBitCount", 28, 2, 0, 0, ReadResult::Unsupported},
                      HostileCase{"TwoBits", 28, 2, 2, 0, ReadResult::Unsupported},
                      HostileCase{"SixtyFourBits", 28, 2, 64, 0, ReadResult::Unsupported},
                      // 24 bits need 12 bytes a row where 8 bits needed 4: the rows pass the file's end.
                      HostileCase{"TwentyFourBitRowsPastTheFile", 28, 2, 24, 0, ReadResult::Truncated}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
