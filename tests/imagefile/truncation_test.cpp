// Every proper prefix of a small valid file: the readers whose containers fix
// their size reject it; PNG and JPEG prefixes are decoded or rejected without
// reading past the buffer (the sanitizer build checks that part).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "imagefile/decoded_image.h"
#include "byte_writer.h"
#include "jpeg_encoder.h"

namespace {

using Reader = HRESULT (DecodedImage::*)(const void*, uint32_t);

struct PrefixCase {
    const char* name;
    Reader reader;
    std::function<std::vector<uint8_t>()> make;
};

std::vector<uint8_t> SmallBmp()
{
    // 3 x 2, 8 bits, bottom-up, 4-entry colour table.
    ByteWriter w;
    w.Text("BM").U32(14 + 40 + 16 + 8).U32(0).U32(0);
    w.U32(40).I32(3).I32(2).U16(1).U16(8).U32(0).U32(0).U32(0).U32(0).U32(4).U32(0);
    w.Fill(16, 0x40);
    w.Bytes({0, 1, 2, 0, 3, 2, 1, 0});
    return w.Data();
}

std::vector<uint8_t> SmallTga()
{
    ByteWriter w;
    w.U8(3).U8(0).U8(2).U16(0).U16(0).U8(0).U16(0).U16(0).U16(2).U16(2).U8(24).U8(0x00);
    w.Text("abc");
    w.Fill(12, 0x55);
    return w.Data();
}

std::vector<uint8_t> SmallDds()
{
    ByteWriter w;
    w.Text("DDS ").U32(124).U32(0x1007).U32(2).U32(2).U32(0).U32(0).U32(2);
    w.Fill(44, 0);
    w.U32(32).U32(0x41).U32(0).U32(32).U32(0xFF0000).U32(0xFF00).U32(0xFF).U32(0xFF000000);
    w.U32(0x1000).U32(0).U32(0).U32(0).U32(0);
    w.Fill(16 + 4, 0x11);
    return w.Data();
}

std::vector<uint8_t> SmallPfm()
{
    ByteWriter w;
    w.Text("PF\n2 2\n-1.0\n");
    for (int i = 0; i < 12; ++i) {
        w.F32(static_cast<float>(i));
    }
    return w.Data();
}

std::vector<uint8_t> SmallPpm()
{
    ByteWriter w;
    w.Text("P6\n# c\n2 2\n255\n");
    w.Fill(12, 0x77);
    return w.Data();
}

std::vector<uint8_t> SmallHdr()
{
    ByteWriter w;
    w.Text("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\nEXPOSURE=2\n\n-Y 2 +X 8\n");
    for (int row = 0; row < 2; ++row) {
        // New-style scanline of 8: a run for each component.
        w.Bytes({2, 2, 0, 8, 136, 10, 136, 20, 136, 30, 136, 128});
    }
    return w.Data();
}

class ExactSizeReaders : public testing::TestWithParam<PrefixCase> {};

TEST_P(ExactSizeReaders, RejectEveryProperPrefix)
{
    const PrefixCase& c = GetParam();
    std::vector<uint8_t> file = c.make();
    {
        DecodedImage whole;
        ASSERT_EQ((whole.*c.reader)(file.data(), static_cast<uint32_t>(file.size())), S_OK);
    }
    for (size_t length = 0; length < file.size(); ++length) {
        // A copy of exactly `length` bytes, so that a read past it is a finding.
        std::vector<uint8_t> prefix(file.begin(), file.begin() + static_cast<long>(length));
        DecodedImage image;
        const uint8_t* data = prefix.empty() ? file.data() : prefix.data();
        EXPECT_NE((image.*c.reader)(data, static_cast<uint32_t>(length)), S_OK) << "length " << length;
    }
}

INSTANTIATE_TEST_SUITE_P(Containers, ExactSizeReaders,
                         testing::Values(PrefixCase{"Bmp", &DecodedImage::ReadBmp, SmallBmp},
                                         PrefixCase{"Tga", &DecodedImage::ReadTga, SmallTga},
                                         PrefixCase{"Dds", &DecodedImage::ReadDds, SmallDds},
                                         PrefixCase{"Pfm", &DecodedImage::ReadPfm, SmallPfm},
                                         PrefixCase{"Ppm", &DecodedImage::ReadPpm, SmallPpm},
                                         PrefixCase{"Hdr", &DecodedImage::ReadHdr, SmallHdr}),
                         [](const testing::TestParamInfo<PrefixCase>& info) { return std::string(info.param.name); });

TEST(Truncation, JpegPrefixesStayInsideTheBuffer)
{
    std::vector<uint8_t> pixels(24 * 16 * 3);
    for (size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = static_cast<uint8_t>(i * 29);
    }
    std::vector<uint8_t> file = EncodeJpeg(pixels, 24, 16, 3);
    ASSERT_FALSE(file.empty());
    int accepted = 0;
    for (size_t length = 1; length < file.size(); ++length) {
        std::vector<uint8_t> prefix(file.begin(), file.begin() + static_cast<long>(length));
        DecodedImage image;
        HRESULT hr = image.ReadJpeg(prefix.data(), static_cast<uint32_t>(length));
        EXPECT_TRUE(hr == S_OK || hr == E_FAIL) << "length " << length;
        accepted += hr == S_OK;
    }
    // Once the headers are complete, a cut scan still gives an image.
    EXPECT_GT(accepted, 0);
}

}  // namespace
