// The helpers every reader relies on: the decode budget, the bounds-checked
// cursor and header lines (checked products are tested with pixel/).
#include <gtest/gtest.h>

#include <cstring>

#include "imagefile/byte_reader.h"
#include "imagefile/checked_size.h"
#include "imagefile/header_line.h"
#include "imagefile/read_result.h"

namespace {

// Checks the shared reader helpers against fixed inputs: the decode budget, the mapping from
// ReadResult to HRESULT, ByteReader's bounds-checked reads, seeks and skips together with the
// little-endian load and store helpers, and the header line reader with MatchesAt. Each test
// stands alone and no state passes between them.
TEST(CheckedSize, DecodeBudgetHasAFloorAndARatio)
{
    // Both limits are inclusive: exactly kMinDecodeBudget passes and one byte more fails, and 128
    // << 20 with 1 << 20 and 128 passes while one byte above that product fails.
    EXPECT_TRUE(FitsDecodeBudget(kMinDecodeBudget, 20, 128));
    EXPECT_FALSE(FitsDecodeBudget(kMinDecodeBudget + 1, 20, 128));
    EXPECT_TRUE(FitsDecodeBudget(128u << 20, 1u << 20, 128));
    EXPECT_FALSE(FitsDecodeBudget((128u << 20) + 1, 1u << 20, 128));
}

TEST(ReadResultMapping, OnePlaceForTheHresults)
{
    EXPECT_EQ(ToHresult(ReadResult::Ok), S_OK);
    EXPECT_EQ(ToHresult(ReadResult::Bad), E_FAIL);
    EXPECT_EQ(ToHresult(ReadResult::Truncated), E_FAIL);
    EXPECT_EQ(ToHresult(ReadResult::Unsupported), E_FAIL);
    EXPECT_EQ(ToHresult(ReadResult::OutOfMemory), E_OUTOFMEMORY);
}

TEST(ByteReader, EveryAccessIsChecked)
{
    const uint8_t data[] = {1, 2, 3, 4, 5, 6, 7};
    ByteReader r(data, sizeof data);
    uint32_t v32 = 0;
    uint16_t v16 = 0;
    uint8_t v8 = 0;
    ASSERT_TRUE(r.ReadU32(&v32));
    EXPECT_EQ(v32, 0x04030201u);
    ASSERT_TRUE(r.ReadU16(&v16));
    EXPECT_EQ(v16, 0x0605);
    EXPECT_FALSE(r.ReadU16(&v16));  // one byte left: nothing is consumed
    // The position stays at 6, the 4 bytes of the U32 plus the 2 of the U16, after the failed
    // read.
    EXPECT_EQ(r.Position(), 6u);
    EXPECT_EQ(r.Take(2), nullptr);
    ASSERT_TRUE(r.ReadU8(&v8));
    EXPECT_EQ(v8, 7);
    EXPECT_EQ(r.Remaining(), 0u);
    EXPECT_FALSE(r.Skip(1));
    // Seeking to exactly the size, 7, is allowed, but one past it is not.
    EXPECT_FALSE(r.Seek(8));
    EXPECT_TRUE(r.Seek(7));
    EXPECT_TRUE(r.Seek(0));
    EXPECT_TRUE(r.Skip(7));
    // Starting at data + 1, the three bytes 2, 3 and 4 are read low byte first, giving 0x040302.
    EXPECT_EQ(LoadLe24(data + 1), 0x040302u);
    uint8_t out[4] = {};
    StoreLeFloat(out, 1.0f);
    EXPECT_EQ(LoadLe32(out), 0x3F800000u);
    EXPECT_EQ(LoadLeFloat(out), 1.0f);
}

TEST(HeaderLine, NeedsALineFeedWithinTheLimit)
{
    char line[kHeaderLineCapacity];
    uint32_t next = 0;
    std::string text = "abc\ndef";
    const auto* data = reinterpret_cast<const uint8_t*>(text.data());
    auto size = static_cast<uint32_t>(text.size());
    // The line feed at index 3 ends the line and is not copied, so next is 4, the first byte after
    // it.
    ASSERT_TRUE(ReadHeaderLine(data, size, 0, line, &next));
    EXPECT_STREQ(line, "abc");
    EXPECT_EQ(next, 4u);
    EXPECT_FALSE(ReadHeaderLine(data, size, 4, line, &next));  // no line feed
    EXPECT_FALSE(ReadHeaderLine(data, size, 3, line, &next));  // empty line
    EXPECT_FALSE(ReadHeaderLine(data, size, 7, line, &next));  // at the end

    // A 255-character line plus its feed still fits in line, while 256 characters are refused.
    std::string longest(255, 'x');
    longest += '\n';
    ASSERT_TRUE(ReadHeaderLine(reinterpret_cast<const uint8_t*>(longest.data()), static_cast<uint32_t>(longest.size()),
                               0, line, &next));
    EXPECT_EQ(std::strlen(line), 255u);
    std::string tooLong(256, 'x');
    tooLong += '\n';
    EXPECT_FALSE(ReadHeaderLine(reinterpret_cast<const uint8_t*>(tooLong.data()), static_cast<uint32_t>(tooLong.size()),
                                0, line, &next));
    // With size 7, "def" fits at offset 4, but at offset 5 only two bytes remain.
    EXPECT_TRUE(MatchesAt(data, size, 4, "def", 3));
    EXPECT_FALSE(MatchesAt(data, size, 5, "def", 3));
}

}  // namespace
