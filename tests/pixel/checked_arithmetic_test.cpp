// Overflow-checked products and sums on the widths their callers use: the
// reader sizes (32 bits), the filter's element counts (size_t) and 64 bits.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#include "pixel/checked_arithmetic.h"

namespace {

// One operand pair, whether the exact result fits in T, and that result when it does.
template <typename T>
struct Case {
    T a;
    T b;
    bool fits;
    T result;
};

TEST(CheckedArithmetic, MultiplicationReportsOverflow32)
{
    // 0x10000 * 0xFFFF = 0xFFFF0000 still fits, while 0x10000 * 0x10000 = 2^32 is the smallest
    // overflowing product of these operands.
    const Case<uint32_t> cases[] = {
        {0, 0xFFFFFFFFu, true, 0},           {0x10000, 0xFFFF, true, 0xFFFF0000u}, {0x10000, 0x10000, false, 0},
        {0xFFFFFFFFu, 1, true, 0xFFFFFFFFu}, {0x80000000u, 2, false, 0},
    };
    for (const auto& c : cases) {
        // A sentinel value: it reveals any write to `out` on a product that fails.
        uint32_t out = 0x5A5A5A5Au;
        EXPECT_EQ(CheckedMul(c.a, c.b, &out), c.fits) << c.a << " * " << c.b;
        EXPECT_EQ(out, c.fits ? c.result : 0x5A5A5A5Au) << c.a << " * " << c.b << ": a failed product writes nothing";
    }
}

TEST(CheckedArithmetic, AdditionReportsOverflow32)
{
    // 0x80000000 + 0x80000000 is exactly 2^32, the first sum that no longer fits in 32 bits.
    const Case<uint32_t> cases[] = {
        {0, 0, true, 0},
        {0xFFFFFFFEu, 1, true, 0xFFFFFFFFu},
        {0xFFFFFFFFu, 1, false, 0},
        {0x80000000u, 0x80000000u, false, 0},
    };
    for (const auto& c : cases) {
        uint32_t out = 7;
        EXPECT_EQ(CheckedAdd(c.a, c.b, &out), c.fits) << c.a << " + " << c.b;
        EXPECT_EQ(out, c.fits ? c.result : 7u) << c.a << " + " << c.b;
    }
}

TEST(CheckedArithmetic, SixtyFourBitWidth)
{
    // (2^32 - 1)^2 = 2^64 - 2^33 + 1, which is 0xFFFFFFFE00000001 and the largest square that
    // fits.
    const Case<uint64_t> products[] = {
        {0xFFFFFFFFu, 0xFFFFFFFFu, true, 0xFFFFFFFE00000001ull},
        {uint64_t(1) << 32, uint64_t(1) << 32, false, 0},
        {uint64_t(1) << 63, 1, true, uint64_t(1) << 63},
        {uint64_t(1) << 63, 2, false, 0},
    };
    for (const auto& c : products) {
        // For 64 bits only the return value of failing products is checked; `out` is read only
        // when the product fits.
        uint64_t out = 0;
        EXPECT_EQ(CheckedMul(c.a, c.b, &out), c.fits) << c.a << " * " << c.b;
        if (c.fits) {
            EXPECT_EQ(out, c.result);
        }
    }
    uint64_t sum = 0;
    EXPECT_TRUE(CheckedAdd(0xFFFFFFFFu, 1, &sum));  // 32-bit operands widen to the result's type
    EXPECT_EQ(sum, uint64_t(1) << 32);
    EXPECT_FALSE(CheckedAdd(~uint64_t(0), 1, &sum));
}

TEST(CheckedArithmetic, SaturatingProductMakesTheAllocationFail)
{
    // Rather than failing, SaturatingMul clamps to the largest size_t. For example, (most / 2 + 1)
    // * 2 would be most + 1 and yields most, so an allocation sized by it asks for everything and
    // fails instead of wrapping to a small size.
    const size_t most = ~size_t(0);
    EXPECT_EQ(SaturatingMul<size_t>(0, most), 0u);
    EXPECT_EQ(SaturatingMul<size_t>(most, 1), most);
    EXPECT_EQ(SaturatingMul<size_t>(640, 480), size_t(307200));
    EXPECT_EQ(SaturatingMul<size_t>(most / 2 + 1, 2), most);
    EXPECT_EQ(SaturatingMul<size_t>(most, most), most);
}

}  // namespace
