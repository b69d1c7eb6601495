// JPEG reader: formats by component count, agreement with plain libjpeg,
// errors, truncated data and oversized headers.
#include <gtest/gtest.h>

#include "cpu/processor_features.h"
#include "imagefile/decoded_image.h"
#include "byte_writer.h"
#include "jpeg_encoder.h"
#include "jpeg_reference.h"

namespace {

// Fills width × height × components bytes with a repeatable pattern that varies from byte to byte,
// so a decode that swaps channels or rows does not match. Only the low byte of each value is kept:
// for i = 40, (520 ^ 1) = 521, stored as 9.
std::vector<uint8_t> Pattern(uint32_t width, uint32_t height, int components)
{
    std::vector<uint8_t> p(size_t{width} * height * components);
    for (size_t i = 0; i < p.size(); ++i) {
        p[i] = static_cast<uint8_t>((i * 13) ^ (i >> 5));
    }
    return p;
}

// Checks our decode against libjpeg's own, pixel for pixel, with the same DCT.
void ExpectMatchesReference(const DecodedImage& image, const std::vector<uint8_t>& file)
{
    // The reference decode reports its own size and component count; these start at zero so a
    // failed reference decode cannot pass the size checks by chance.
    uint32_t width = 0;
    uint32_t height = 0;
    int components = 0;
    std::vector<uint8_t> want;
    ASSERT_TRUE(DecodeJpegReference(file, IsMmxEnabled() == 0, &width, &height, &components, &want));
    ASSERT_EQ(image.width, width);
    ASSERT_EQ(image.height, height);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            // The reference buffer is tightly packed at `components` bytes per pixel. Our image is
            // addressed through rowPitch, so a padded pitch would still compare correctly.
            const uint8_t* w = want.data() + (size_t{y} * width + x) * components;
            if (components == 1) {
                // Grey images are one byte per pixel, so the texel is at y × rowPitch + x.
                ASSERT_EQ(LoadU8(image.pixels, size_t{y} * image.rowPitch + x), w[0]) << x << "," << y;
            } else {
                // Colour texels are four bytes read little-endian. Comparing the whole word
                // against R << 16 | G << 8 | B also requires the top (X) byte to be zero. For
                // example, a reference pixel {1, 2, 3} must load as 0x00010203.
                uint32_t v = LoadLe32(image.pixels, size_t{y} * image.rowPitch + 4 * x);
                ASSERT_EQ(v, uint32_t{w[0]} << 16 | uint32_t{w[1]} << 8 | w[2]) << x << "," << y;
            }
        }
    }
}

TEST(ReadJpeg, ColourDecodesToX8R8G8B8WithZeroTopByte)
{
    std::vector<uint8_t> file = EncodeJpeg(Pattern(19, 11, 3), 19, 11, 3);
    DecodedImage image;
    ImageInfo info{};
    ASSERT_EQ(image.ReadFile(file.data(), static_cast<uint32_t>(file.size()), &info), S_OK);
    EXPECT_EQ(info.ImageFileFormat, ImageFileFormat::Jpg);
    EXPECT_EQ(image.format, uint32_t{D3DFMT_X8R8G8B8});
    // 19 × 4 = 76 bytes: the pitch has no padding, even for an odd width.
    EXPECT_EQ(image.rowPitch, 19u * 4);
    ExpectMatchesReference(image, file);
}

TEST(ReadJpeg, GreyDecodesToL8)
{
    std::vector<uint8_t> file = EncodeJpeg(Pattern(17, 9, 1), 17, 9, 1);
    DecodedImage image;
    ASSERT_EQ(image.ReadJpeg(file.data(), static_cast<uint32_t>(file.size())), S_OK);
    EXPECT_EQ(image.format, uint32_t{D3DFMT_L8});
    // One byte per grey pixel and no row alignment, so the pitch equals the width of 17.
    EXPECT_EQ(image.rowPitch, 17u);
    ExpectMatchesReference(image, file);
}

TEST(ReadJpeg, CmykIsRejected)
{
    std::vector<uint8_t> file = EncodeJpeg(Pattern(8, 8, 4), 8, 8, 4);
    ASSERT_FALSE(file.empty());
    DecodedImage image;
    // Four components (CMYK) are refused as E_FAIL rather than converted.
    EXPECT_EQ(image.ReadJpeg(file.data(), static_cast<uint32_t>(file.size())), E_FAIL);
}

TEST(ReadJpeg, GarbageFailsQuietly)
{
    std::vector<uint8_t> noise(300);
    for (size_t i = 0; i < noise.size(); ++i) {
        // Bytes that follow no JPEG structure, so libjpeg's error path is taken; the reader must
        // return instead of exiting.
        noise[i] = static_cast<uint8_t>(i * 151 + 7);
    }
    DecodedImage image;
    EXPECT_EQ(image.ReadJpeg(noise.data(), static_cast<uint32_t>(noise.size())), E_FAIL);
    // Unlike ReadFile, which returns D3DERR_INVALIDCALL, the JPEG reader reports a zero length or
    // a null pointer as a plain E_FAIL.
    EXPECT_EQ(image.ReadJpeg(noise.data(), 0), E_FAIL);
    EXPECT_EQ(image.ReadJpeg(nullptr, 10), E_FAIL);
}

TEST(ReadJpeg, TruncatedDataEndsWithAnEndMarker)
{
    std::vector<uint8_t> file = EncodeJpeg(Pattern(64, 64, 3), 64, 64, 3);
    // Cut in the middle of the scan: libjpeg is handed an end marker and fills
    // the rest; the reader never reads past the buffer.
    for (size_t cut : {file.size() / 2, file.size() - 2}) {
        std::vector<uint8_t> part(file.begin(), file.begin() + static_cast<long>(cut));
        DecodedImage image;
        EXPECT_EQ(image.ReadJpeg(part.data(), static_cast<uint32_t>(part.size())), S_OK) << cut;
        // The width survives the cut because the frame header lies before both cut points.
        EXPECT_EQ(image.width, 64u);
    }
    // Cut inside the headers: no image.
    std::vector<uint8_t> header(file.begin(), file.begin() + 40);
    // Forty bytes end inside the header segments, before any frame header, so there are no
    // dimensions and the read fails.
    DecodedImage image;
    EXPECT_EQ(image.ReadJpeg(header.data(), static_cast<uint32_t>(header.size())), E_FAIL);
}

TEST(ReadJpeg, SkipPastTheEndIsClamped)
{
    // An APP segment whose length runs past the end of the data.
    std::vector<uint8_t> file = {0xFF, 0xD8, 0xFF, 0xE1, 0xFF, 0xF0, 1, 2, 3};
    // SOI, then an APP1 marker whose two length bytes claim far more than the three bytes that
    // follow. Skipping the segment must stop at the end of the buffer, leaving no frame and
    // E_FAIL.
    DecodedImage image;
    EXPECT_EQ(image.ReadJpeg(file.data(), static_cast<uint32_t>(file.size())), E_FAIL);
}

TEST(ReadJpeg, HugeFrameFromTinyDataIsRefused)
{
    std::vector<uint8_t> file = EncodeJpeg(Pattern(8, 8, 3), 8, 8, 3);
    // Find the baseline frame header and claim 65000 x 65000 pixels.
    for (size_t i = 0; i + 8 < file.size(); ++i) {
        // FF C0 is the baseline frame marker. It is followed by a two-byte length and a precision
        // byte, so height sits at +5..+6 and width at +7..+8, both big-endian. The loop bound
        // keeps i + 8 in range, and only the first marker found is patched.
        if (file[i] == 0xFF && file[i + 1] == 0xC0) {
            file[i + 5] = 0xFD;
            file[i + 6] = 0xE8;
            file[i + 7] = 0xFD;
            file[i + 8] = 0xE8;
            break;
        }
    }
    // The 8 × 8 scan cannot fill 65000 × 65000 pixels, so the reader must refuse instead of
    // allocating for the claimed size.
    DecodedImage image;
    EXPECT_EQ(image.ReadJpeg(file.data(), static_cast<uint32_t>(file.size())), E_FAIL);
}

}  // namespace
