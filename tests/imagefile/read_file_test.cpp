// ReadFile: argument checks, the order of tries, clean-up between them, the
// ImageInfo it fills and the numeric locale around the call.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

#include "imagefile/decoded_image.h"
#include "byte_writer.h"
#include "temp_folder.h"

namespace {

TEST(ReadFile, NullOrEmptyDataIsAnInvalidCall)
{
    DecodedImage image;
    uint8_t byte = 0;
    ImageInfo info{};
    info.Width = 77;
    EXPECT_EQ(image.ReadFile(nullptr, 10, &info), D3DERR_INVALIDCALL);
    EXPECT_EQ(image.ReadFile(&byte, 0, &info), D3DERR_INVALIDCALL);
    EXPECT_EQ(info.Width, 77u);
}

TEST(ReadFile, UnrecognisedDataLeavesTheNodeEmptyAndInfoUntouched)
{
    // "BM" with a file size beyond the buffer: the BMP reader refuses, and the
    // DIB reader sees a header size far past the end.
    std::vector<uint8_t> data = {'B', 'M', 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    DecodedImage image;
    ImageInfo info{};
    info.Width = 77;
    EXPECT_EQ(image.ReadFile(data.data(), static_cast<uint32_t>(data.size()), &info), ERR_UNRECOGNIZED_IMAGE);
    EXPECT_EQ(info.Width, 77u);
    EXPECT_EQ(image.pixels, nullptr);
    EXPECT_EQ(image.palette, nullptr);
    EXPECT_EQ(image.ownsPixels, 0u);
    EXPECT_EQ(image.nextLevel, nullptr);
    EXPECT_EQ(image.nextFace, nullptr);
}

TEST(ReadFile, FailedTriesAreCleanedUp)
{
    // A PPM whose header allocates the pixels before its data runs out; no
    // later reader accepts it, so the allocation must be released (the leak
    // checker of the sanitizer build sees it otherwise).
    std::string ppm = "P3 2 2 255 1 2 3 4 5 6 7";
    DecodedImage image;
    EXPECT_EQ(image.ReadFile(ppm.data(), static_cast<uint32_t>(ppm.size()), nullptr), ERR_UNRECOGNIZED_IMAGE);
    EXPECT_EQ(image.pixels, nullptr);
    EXPECT_EQ(image.ownsPixels, 0u);
}

TEST(ReadFile, ReportsInfoAndTheFullBox)
{
    std::string ppm = "P6 3 2 255\n" + std::string(18, '\x10');
    DecodedImage image;
    ImageInfo info;
    std::memset(&info, 0xAB, sizeof info);
    ASSERT_EQ(image.ReadFile(ppm.data(), static_cast<uint32_t>(ppm.size()), &info), S_OK);
    EXPECT_EQ(info.Width, 3u);
    EXPECT_EQ(info.Height, 2u);
    EXPECT_EQ(info.Depth, 1u);
    EXPECT_EQ(info.MipLevels, 1u);
    EXPECT_EQ(info.Format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(info.ResourceType, D3DRTYPE_TEXTURE);
    EXPECT_EQ(info.ImageFileFormat, ImageFileFormat::Ppm);
    EXPECT_EQ(image.resourceType, uint32_t{D3DRTYPE_TEXTURE});
    EXPECT_EQ(image.fileFormat, static_cast<uint32_t>(ImageFileFormat::Ppm));
    EXPECT_EQ(image.left, 0u);
    EXPECT_EQ(image.top, 0u);
    EXPECT_EQ(image.right, 3u);
    EXPECT_EQ(image.bottom, 2u);
    EXPECT_EQ(image.front, 0u);
    EXPECT_EQ(image.back, 1u);
    // Info may be omitted.
    DecodedImage again;
    EXPECT_EQ(again.ReadFile(ppm.data(), static_cast<uint32_t>(ppm.size()), nullptr), S_OK);
}

TEST(ReadFile, ToReportedFormat)
{
    EXPECT_EQ(ToReportedFormat(kFormatAL16), D3DFMT_A8L8);
    EXPECT_EQ(ToReportedFormat(kFormatR16), D3DFMT_A16B16G16R16);
    EXPECT_EQ(ToReportedFormat(D3DFMT_DXT1), D3DFMT_DXT1);
    EXPECT_EQ(ToReportedFormat(0), D3DFMT_UNKNOWN);
}

TEST(ReadFile, ImageFileFormatNumbering)
{
    EXPECT_EQ(static_cast<uint32_t>(ImageFileFormat::Bmp), 0u);
    EXPECT_EQ(static_cast<uint32_t>(ImageFileFormat::Jpg), 1u);
    EXPECT_EQ(static_cast<uint32_t>(ImageFileFormat::Tga), 2u);
    EXPECT_EQ(static_cast<uint32_t>(ImageFileFormat::Png), 3u);
    EXPECT_EQ(static_cast<uint32_t>(ImageFileFormat::Dds), 4u);
    EXPECT_EQ(static_cast<uint32_t>(ImageFileFormat::Ppm), 5u);
    EXPECT_EQ(static_cast<uint32_t>(ImageFileFormat::Dib), 6u);
    EXPECT_EQ(static_cast<uint32_t>(ImageFileFormat::Hdr), 7u);
    EXPECT_EQ(static_cast<uint32_t>(ImageFileFormat::Pfm), 8u);
    EXPECT_STREQ(ImageFileFormatName(ImageFileFormat::Hdr), "HDR");
}

}  // namespace

// With LOCPATH set, glibc's setlocale keeps the search list it builds; that
// allocation is the C library's, not the reader's, so the leak checker of the
// sanitizer build is told to ignore it.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:__argz_add_sep\n";
}

namespace {

// Sets LC_NUMERIC to a locale whose decimal separator is a comma: an installed
// one, or one compiled into a temporary folder with localedef (a few seconds).
bool SetCommaNumericLocale(TempFolder* generated)
{
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE", "fr_FR"}) {
        if (std::setlocale(LC_NUMERIC, name) != nullptr) {
            return true;
        }
    }
    if (generated->Path().empty()) {
        return false;
    }
    std::string command = "localedef -i de_DE -f UTF-8 " + generated->File("de_DE.UTF-8") + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) {
        return false;
    }
    setenv("LOCPATH", generated->Path().c_str(), 1);
    return std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
}

TEST(ReadFile, DecimalPointParsesUnderACommaLocaleWhichIsRestored)
{
    std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    TempFolder generated("mvlocale");
    bool haveCommaLocale = SetCommaNumericLocale(&generated);
    if (!haveCommaLocale) {
        std::setlocale(LC_NUMERIC, previous.c_str());
        GTEST_SKIP() << "no locale with a decimal comma is available";
    }
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    std::string before = std::setlocale(LC_NUMERIC, nullptr);
    ByteWriter w;
    w.Text("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\nEXPOSURE=0.5\n\n-Y 1 +X 1\n").Bytes({128, 0, 0, 129});
    DecodedImage image;
    HRESULT hr = image.ReadFile(w.Data().data(), static_cast<uint32_t>(w.Size()), nullptr);
    std::string after = std::setlocale(LC_NUMERIC, nullptr);
    std::string separatorAfter = std::localeconv()->decimal_point;
    std::string pfm = "PF\n1 1\n-1.5\n" + std::string(12, '\0');
    DecodedImage floats;
    HRESULT pfmHr = floats.ReadFile(pfm.data(), static_cast<uint32_t>(pfm.size()), nullptr);
    std::setlocale(LC_NUMERIC, previous.c_str());
    unsetenv("LOCPATH");
    ASSERT_EQ(hr, S_OK);
    // 0.5 read as 0 (a comma locale stops at the point) would give infinity.
    EXPECT_FLOAT_EQ(LoadF32(image.pixels, 0), 128.5f / 128.0f / 0.5f);
    EXPECT_EQ(pfmHr, S_OK);
    EXPECT_EQ(after, before);
    EXPECT_EQ(separatorAfter, ",");
}

TEST(ReadFile, LocaleIsUnchangedAfterTheCall)
{
    std::string before = std::setlocale(LC_NUMERIC, nullptr);
    std::string pfm = "PF\n1 1\n-1.5\n" + std::string(12, '\0');
    DecodedImage image;
    ASSERT_EQ(image.ReadFile(pfm.data(), static_cast<uint32_t>(pfm.size()), nullptr), S_OK);
    EXPECT_EQ(std::string(std::setlocale(LC_NUMERIC, nullptr)), before);
}

}  // namespace
