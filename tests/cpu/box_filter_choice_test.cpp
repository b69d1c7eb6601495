/*
 * Tests the 2x2 box filter over 32-bit pixels and the choice of its implementation. Each output
 * byte is the rounded average of four bytes: two neighbouring pixels from each of two rows. The
 * plain and MMX versions must agree byte for byte. Through the ProcessorTest fixture,
 * BoxFilter32() is shown to pick its slots on first use from the processor's MMX report and the
 * DisableMMX switch, and to keep that choice afterwards.
 */
#include <random>
#include <vector>

#include "cpu/box_filter_choice.h"
#include "fake_processor.h"

namespace {

struct Rows {
    // Each destination pixel reads two 4-byte source pixels from each row, hence 8 bytes per
    // destination pixel. Seeding with a fixed value makes the bytes the same on every run.
    explicit Rows(uint32_t destinationWidth, uint32_t seed) : row0(8 * destinationWidth), row1(8 * destinationWidth)
    {
        std::mt19937 random(seed);
        for (auto& b : row0) b = uint8_t(random());
        for (auto& b : row1) b = uint8_t(random());
    }
    std::vector<uint8_t> row0, row1;
};

TEST(BoxFilter32, PlainAveragesEachByteWithRounding)
{
    const uint8_t row0[8] = {0, 255, 1, 10, 2, 255, 1, 20};
    const uint8_t row1[8] = {0, 255, 0, 30, 1, 254, 0, 40};
    uint8_t out[4] = {9, 9, 9, 9};
    BoxFilter32PlainWithAlpha(out, row0, row1, 1);
    EXPECT_EQ(out[0], 1);    // (0 + 2 + 0 + 1 + 2) >> 2
    EXPECT_EQ(out[1], 255);  // (255 + 255 + 255 + 254 + 2) >> 2
    EXPECT_EQ(out[2], 1);    // (1 + 1 + 0 + 0 + 2) >> 2
    // Traced: (10 + 20 + 30 + 40 + 2) >> 2 = 102 >> 2 = 25.
    EXPECT_EQ(out[3], 25);
    BoxFilter32PlainWithoutAlpha(out, row0, row1, 1);
    EXPECT_EQ(out[3], 0) << "the X byte is written 0";
    EXPECT_EQ(out[1], 255);
}

TEST(BoxFilter32, MmxMatchesPlainOnEveryChannel)
{
    // The widths include odd values and 1, so runs that are not a multiple of 4 pixels are
    // compared too.
    for (uint32_t width : {4u, 8u, 64u, 3u, 5u, 1u}) {
        Rows rows(width, width);
        std::vector<uint8_t> mmx(4 * width), plain(4 * width);
        BoxFilter32Mmx(mmx.data(), rows.row0.data(), rows.row1.data(), width);
        BoxFilter32PlainWithAlpha(plain.data(), rows.row0.data(), rows.row1.data(), width);
        EXPECT_EQ(mmx, plain) << "width " << width;
    }
}

// Calling the WithoutAlpha slot once sets both slots. The MMX version serves both of them.
TEST_F(ProcessorTest, FirstUseChoosesByIsMmxEnabledOnce)
{
    SetCpuid(kCpuidMmx);
    Rows rows(4, 1);
    std::vector<uint8_t> out(16);
    BoxFilter32().WithoutAlpha(out.data(), rows.row0.data(), rows.row1.data(), 4);
    EXPECT_EQ(BoxFilter32().WithAlpha, &BoxFilter32Mmx);
    EXPECT_EQ(BoxFilter32().WithoutAlpha, &BoxFilter32Mmx);
    SetSwitch("DisableMMX", 1);  // later switches leave the choice alone
    BoxFilter32().WithAlpha(out.data(), rows.row0.data(), rows.row1.data(), 4);
    EXPECT_EQ(BoxFilter32().WithAlpha, &BoxFilter32Mmx);
}

TEST_F(ProcessorTest, WithoutMmxThePlainVersionsAreChosen)
{
    // The processor reports MMX, but the switch forces the plain versions. The output starts at
    // 0xAA, so zeros at bytes 3 and 7 show that the X bytes were written.
    SetCpuid(kCpuidMmx);
    SetSwitch("DisableMMX", 1);
    Rows rows(2, 2);
    std::vector<uint8_t> out(8, 0xAA);
    BoxFilter32().WithoutAlpha(out.data(), rows.row0.data(), rows.row1.data(), 2);
    EXPECT_EQ(BoxFilter32().WithAlpha, &BoxFilter32PlainWithAlpha);
    EXPECT_EQ(BoxFilter32().WithoutAlpha, &BoxFilter32PlainWithoutAlpha);
    EXPECT_EQ(out[3], 0);
    EXPECT_EQ(out[7], 0);
}

}  // namespace
