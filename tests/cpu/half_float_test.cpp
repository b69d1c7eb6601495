/*
 * Tests a half-precision format that has no infinity or NaN. Exponent 31 is finite, so infinite,
 * NaN and out-of-range floats saturate to 0x7FFF or 0xFFFF by sign. Rounding is to nearest even,
 * including into subnormals. The single-value functions are checked at boundaries, every half is
 * round-tripped, and the plain array slots are checked. The SSE2 slots chosen by SetUpMathDispatch
 * are compared bit for bit with the plain ones, with the fixture's fake CPUID steering the choice.
 */
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "fake_processor.h"

namespace {

// memcpy reinterprets the bytes without breaking aliasing rules. Comparing bits is exact and tells
// -0 from 0.
uint32_t Bits(float f)
{
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

float FromBits(uint32_t b)
{
    float f;
    std::memcpy(&f, &b, 4);
    return f;
}

struct ToHalfCase {
    float in;
    uint16_t want;
};

TEST(FloatToHalf, BoundaryValues)
{
    const float inf = std::numeric_limits<float>::infinity();
    // Traced for 100000: exponent 16 + 15 = 31, and the mantissa 0.52587890625 * 1024 = 538.5
    // rounds to the even 538 (0x21A), giving 0x7C00 | 0x21A = 0x7E1A.
    const ToHalfCase cases[] = {
        {0.0f, 0x0000},
        {-0.0f, 0x8000},
        {1.0f, 0x3C00},
        {-2.0f, 0xC000},
        {65504.0f, 0x7BFF},
        {65536.0f, 0x7C00},   // exponent 31 is an ordinary exponent
        {100000.0f, 0x7E1A},  // finite, exponent 31 (100000 = 1.52587890625 * 2^16, rounded)
        {131008.0f, 0x7FFF},  // the largest magnitude
        {1e6f, 0x7FFF},
        {-1e6f, 0xFFFF},
        {inf, 0x7FFF},
        {-inf, 0xFFFF},
        {std::numeric_limits<float>::quiet_NaN(), 0x7FFF},
        {FromBits(0x3F801000), 0x3C00},  // 1 + 2^-11: halfway, rounds to even (down)
        {FromBits(0x3F803000), 0x3C02},  // 1 + 3 * 2^-11: halfway, rounds to even (up)
        {FromBits(0x3F801001), 0x3C01},  // just above halfway
        {5.9604645e-8f, 0x0001},         // 2^-24, the smallest subnormal
        {2.9802322e-8f, 0x0000},         // 2^-25: halfway to zero, even wins
        {4.4703484e-8f, 0x0001},         // 1.5 * 2^-25
        {6.1035156e-5f, 0x0400},         // 2^-14, the smallest normal
        {3.0517578e-5f, 0x0200},         // 2^-15
        {1e-30f, 0x0000},
    };
    for (const ToHalfCase& c : cases) {
        EXPECT_EQ(FloatToHalf(c.in), c.want) << "for " << c.in << " (bits 0x" << std::hex << Bits(c.in) << ")";
    }
    EXPECT_EQ(FloatToHalf(-std::numeric_limits<float>::quiet_NaN()), 0xFFFF) << "NaN keeps its sign";
}

struct ToFloatCase {
    uint16_t in;
    float want;
};

TEST(HalfToFloat, BoundaryValues)
{
    const ToFloatCase cases[] = {
        {0x7C00, 65536.0f},  // not infinity
        {0x7FFF, 131008.0f},     {0xFC00, -65536.0f},     {0x7BFF, 65504.0f},      {0x3C00, 1.0f},
        {0x0001, 5.9604645e-8f}, {0x03FF, 6.0975552e-5f}, {0x0400, 6.1035156e-5f}, {0x0000, 0.0f},
    };
    for (const ToFloatCase& c : cases) {
        EXPECT_EQ(Bits(HalfToFloat(c.in)), Bits(c.want)) << "for 0x" << std::hex << c.in;
    }
    EXPECT_EQ(Bits(HalfToFloat(0x8000)), 0x80000000u) << "negative zero";
}

TEST(HalfFloat, EveryHalfRoundTrips)
{
    // A uint32_t counter lets the loop end after 0xFFFF; a 16-bit counter would wrap. Every half
    // must give a non-NaN float that converts back to itself, so no two halves share a float,
    // including 0x8000 and 0x0000.
    for (uint32_t h = 0; h < 0x10000; ++h) {
        const float f = HalfToFloat(uint16_t(h));
        ASSERT_FALSE(std::isnan(f)) << std::hex << h;
        ASSERT_EQ(FloatToHalf(f), h) << "have 0x" << std::hex << FloatToHalf(f) << ", want 0x" << h;
    }
}

TEST(HalfFloat, ArraySlotsMatchTheSingleValueForms)
{
    std::vector<uint16_t> halves(0x10000);
    for (uint32_t h = 0; h < 0x10000; ++h) halves[h] = uint16_t(h);
    std::vector<float> floats(0x10000);
    // The whole set goes through the plain array forms in both directions and must come back
    // unchanged.
    PlainMathImplementations().Float16To32Array(floats.data(), halves.data(), 0x10000);
    std::vector<uint16_t> back(0x10000);
    PlainMathImplementations().Float32To16Array(back.data(), floats.data(), 0x10000);
    EXPECT_EQ(back, halves);
}

// The SSE2 half-to-float slot must agree bit for bit with the plain one for
// every half, tails of every length included.
TEST_F(ProcessorTest, Sse2HalfToFloatIsBitIdentical)
{
    // With the fake removed, DetectSse2 asks the real processor, and the test is skipped where
    // SSE2 code could not run. The fake then reports SSE2 so the dispatch must choose it.
    // ASSERT_NE makes sure the test is not comparing the plain slot with itself.
    SetCpuidFunction(nullptr);
    if (!DetectSse2()) GTEST_SKIP() << "this processor has no SSE2";
    SetCpuid(kCpuidMmx | kCpuidSse | kCpuidSse2);
    SetCpuidFunction(&FakeCpuid::Run);
    ASSERT_EQ(SetUpMathDispatch(), ProcessorPath::Sse2);
    ASSERT_NE(MathDispatch().Float16To32Array, PlainMathImplementations().Float16To32Array);

    std::vector<uint16_t> halves(0x10000);
    for (uint32_t h = 0; h < 0x10000; ++h) halves[h] = uint16_t(h);
    // Each run is the last `count` halves and ends at 0xFFFF. The counts 0xFFFF, 3 and 1 leave
    // different remainders.
    for (uint32_t count : {0x10000u, 0xFFFFu, 3u, 1u}) {
        std::vector<float> fast(count), plain(count);
        MathDispatch().Float16To32Array(fast.data(), halves.data() + (0x10000 - count), count);
        PlainMathImplementations().Float16To32Array(plain.data(), halves.data() + (0x10000 - count), count);
        for (uint32_t i = 0; i < count; ++i) {
            ASSERT_EQ(Bits(fast[i]), Bits(plain[i])) << "half 0x" << std::hex << halves[0x10000 - count + i];
        }
    }
}

// The SSE2 float-to-half slot against the plain one: a sweep across every
// exponent plus dense runs around each boundary of the algorithm.
TEST_F(ProcessorTest, Sse2FloatToHalfIsBitIdentical)
{
    SetCpuidFunction(nullptr);
    if (!DetectSse2()) GTEST_SKIP() << "this processor has no SSE2";
    SetCpuid(kCpuidMmx | kCpuidSse | kCpuidSse2);
    SetCpuidFunction(&FakeCpuid::Run);
    ASSERT_EQ(SetUpMathDispatch(), ProcessorPath::Sse2);

    std::vector<uint32_t> patterns;
    // A 64-bit counter ends the loop after 0xFFFFFFFF instead of wrapping. This gives 1,047,809
    // patterns spread over the whole range, NaN patterns included.
    for (uint64_t b = 0; b <= 0xFFFFFFFFull; b += 4099) patterns.push_back(uint32_t(b));
    for (uint32_t edge : {0x47FFEFFFu, 0x38800000u, 0x38000000u, 0x33000000u, 0x7F800000u, 0x00800000u, 0u}) {
        for (uint32_t sign : {0u, 0x80000000u}) {
            // For each edge, 6001 offsets are tried with both signs. For edge 0, negative offsets
            // wrap to the top of the unsigned range before the sign bit is flipped.
            for (int d = -3000; d <= 3000; ++d) patterns.push_back((edge + uint32_t(d)) ^ sign);
        }
    }
    for (uint32_t h = 0; h < 0x10000; ++h) {  // every half and its neighbours in float
        const uint32_t b = Bits(HalfToFloat(uint16_t(h)));
        // Adding 0xFFFFFFFF wraps to one below the half's float bits.
        for (uint32_t d : {0u, 1u, 0x0FFFu, 0x1000u, 0x1001u, 0xFFFFFFFFu}) patterns.push_back(b + d);
    }
    std::vector<float> values(patterns.size());
    for (size_t i = 0; i < patterns.size(); ++i) values[i] = FromBits(patterns[i]);
    std::vector<uint16_t> fast(values.size()), plain(values.size());
    // Only the 16-bit results are compared, so a NaN input needs both slots to give the same half.
    MathDispatch().Float32To16Array(fast.data(), values.data(), uint32_t(values.size()));
    PlainMathImplementations().Float32To16Array(plain.data(), values.data(), uint32_t(values.size()));
    for (size_t i = 0; i < values.size(); ++i) {
        ASSERT_EQ(fast[i], plain[i]) << "float bits 0x" << std::hex << patterns[i];
    }
}

}  // namespace
