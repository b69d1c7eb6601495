// The words of scene-file lines and the numbers read from them.
#include "host/scene_words.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

// Tab, carriage return, vertical tab and form feed all separate words. A '#' starts a comment even
// when it is glued to a word.
TEST(SceneWords, SplitAtBlanksUpToAComment)
{
    const struct {
        const char* line;
        Words words;
    } kCases[] = {
        {"", {}},
        {"   \t ", {}},
        {"size 64 48", {"size", "64", "48"}},
        {"\tview  0\t1 2 3 4\r", {"view", "0", "1", "2", "3", "4"}},
        {"fog 1 2 # far away", {"fog", "1", "2"}},
        {"fog 1 2#glued", {"fog", "1", "2"}},
        {"# only a comment", {}},
        {"a\vb\fc", {"a", "b", "c"}},
    };
    for (const auto& c : kCases) {
        // The line is given as a begin and end pointer pair, so no terminating null is needed.
        const Words have = SplitWords(c.line, c.line + std::strlen(c.line));
        EXPECT_EQ(have, c.words) << "\"" << c.line << "\"";
    }
}

// The reused vector keeps no words of a longer earlier line.
TEST(SceneWords, ReusedStorageHoldsOnlyTheNewLine)
{
    Words words;
    const std::string first = "one two three four";
    const std::string second = "five";
    // The overload that fills the caller's vector must replace its contents, not append or keep
    // the earlier four words.
    SplitWords(first.data(), first.data() + first.size(), &words);
    SplitWords(second.data(), second.data() + second.size(), &words);
    EXPECT_EQ(words, Words{"five"});
}

// Decimal and 0x hex are accepted within the closed range given. A leading blank is allowed but a
// trailing one is not. A 20-digit number overflows and is refused.
TEST(SceneWords, IntegersWithinTheirRange)
{
    const struct {
        const char* text;
        long long minimum, maximum;
        bool ok;
        int value;
    } kCases[] = {
        {"0", 0, 9, true, 0},
        {"9", 0, 9, true, 9},
        {"10", 0, 9, false, 0},
        {"-1", 0, 9, false, 0},
        {"-4096", -4096, 4096, true, -4096},
        {"0x10", 0, 255, true, 16},
        {"0xFF", 0, 255, true, 255},
        {"0x100", 0, 255, false, 0},
        {"", 0, 9, false, 0},
        {"3x", 0, 9, false, 0},
        {"x3", 0, 9, false, 0},
        {" 3", 0, 9, true, 3},
        {"3 ", 0, 9, false, 0},
        {"99999999999999999999", 0, INT32_MAX, false, 0},
    };
    for (const auto& c : kCases) {
        // The -7 shows whether ToInt wrote the value: every failure must leave it unchanged.
        int value = -7;
        EXPECT_EQ(ToInt(c.text, c.minimum, c.maximum, &value), c.ok) << "\"" << c.text << "\"";
        EXPECT_EQ(value, c.ok ? c.value : -7) << "\"" << c.text << "\"";
    }
}

// Both signed and unsigned 32-bit forms are accepted. Negatives wrap to two's complement, so -1
// becomes 0xFFFFFFFF and -2147483648 becomes 0x80000000. One further below, or 33 bits, is
// refused.
TEST(SceneWords, WordsCoverSignedAndUnsigned32Bits)
{
    const struct {
        const char* text;
        bool ok;
        uint32_t value;
    } kCases[] = {
        {"0", true, 0},
        {"0xFFFFFFFF", true, 0xFFFFFFFFu},
        {"4294967295", true, 0xFFFFFFFFu},
        {"-1", true, 0xFFFFFFFFu},
        {"-2147483648", true, 0x80000000u},
        {"-2147483649", false, 0},
        {"0x100000000", false, 0},
        {"flags", false, 0},
    };
    for (const auto& c : kCases) {
        uint32_t value = 7;
        EXPECT_EQ(ToWord(c.text, &value), c.ok) << "\"" << c.text << "\"";
        EXPECT_EQ(value, c.ok ? c.value : 7u) << "\"" << c.text << "\"";
    }
}

TEST(SceneWords, DoublesIncludeNanAndInfinity)
{
    double value = 0;
    ASSERT_TRUE(ToDouble("-2.5", &value));
    EXPECT_EQ(value, -2.5);
    ASSERT_TRUE(ToDouble("1e3", &value));
    EXPECT_EQ(value, 1000.0);
    ASSERT_TRUE(ToDouble("nan", &value));
    EXPECT_TRUE(std::isnan(value));
    ASSERT_TRUE(ToDouble("-inf", &value));
    EXPECT_TRUE(std::isinf(value) && value < 0);
    // "1e999" overflows a double and is refused like text that is not a number. The value stays
    // 3.0 on every failure.
    for (const char* bad : {"", "1.5x", "one", "1e999"}) {
        value = 3.0;
        EXPECT_FALSE(ToDouble(bad, &value)) << "\"" << bad << "\"";
        EXPECT_EQ(value, 3.0) << "\"" << bad << "\"";
    }
}

}  // namespace
