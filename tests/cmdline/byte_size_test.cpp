// Byte sizes with K/M/G suffixes, as mvtex's --max-input reads them.
#include "cmdline/byte_size.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct SizeCase {
    const char* text;
    bool ok;
    uint64_t bytes;  // when ok
};

// Suffixes are case-insensitive powers of 1024 and may be followed by B or iB. One space may
// separate the number and the suffix. Fractions and exponents are refused, and so is a suffix
// without digits. 15E is 15 << 60, which still fits; 16E would be 2^64.
const SizeCase kSizeCases[] = {
    {"0", true, 0},
    {"1", true, 1},
    {"4096", true, 4096},
    {"1K", true, 1024},
    {"1k", true, 1024},
    {"1kb", true, 1024},
    {"1KiB", true, 1024},
    {"256M", true, uint64_t{256} << 20},
    {"3G", true, uint64_t{3} << 30},
    {"1g", true, uint64_t{1} << 30},
    {"1T", true, uint64_t{1} << 40},
    {"2 M", true, uint64_t{2} << 20},
    {"7 ", true, 7},
    {"1B", true, 1},
    {"15E", true, uint64_t{15} << 60},
    {"18446744073709551615", true, UINT64_MAX},
    // Refused.
    {"", false, 0},
    {" ", false, 0},
    {"1.5M", false, 0},
    {"1e3", false, 0},
    {"10X", false, 0},
    {"M10", false, 0},
    {"1M2", false, 0},
    {"1 K B", false, 0},
    {"16E", false, 0},  // 2^64: one past the largest
};

// Reads `text` through an option made by AddByteSizeOption; false for a usage error.
bool ParseThroughOption(const std::string& text, uint64_t* bytes)
{
    CLI::App app("test");
    AddByteSizeOption(&app, "--size", bytes, "a size");
    std::vector<std::string> args = {"--size", text};
    std::reverse(args.begin(), args.end());  // CLI11 takes the vector last word first
    try {
        // A text the option refuses surfaces as CLI::ParseError, which is turned into false here.
        app.parse(args);
    } catch (const CLI::ParseError&) {
        return false;
    }
    return true;
}

TEST(ByteSize, SuffixesCountIn1024s)
{
    for (const SizeCase& c : kSizeCases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        // The value starts at 12345 so that a refusal can be seen to leave it unchanged, and a
        // successful "0" must overwrite it.
        uint64_t bytes = 12345;
        std::string error;
        EXPECT_EQ(ParseByteSize(c.text, &bytes, &error), c.ok) << "have " << bytes;
        if (c.ok) {
            EXPECT_EQ(bytes, c.bytes);
            EXPECT_TRUE(error.empty()) << error;
        } else {
            EXPECT_EQ(bytes, 12345u) << "a refused size leaves the value alone";
            EXPECT_FALSE(error.empty());
        }
    }
}

// The option and the function read every text alike.
TEST(ByteSize, OptionReadsAsTheFunction)
{
    // Only the accepted value is compared here, because the option path gives no error text.
    for (const SizeCase& c : kSizeCases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        uint64_t bytes = 12345;
        EXPECT_EQ(ParseThroughOption(c.text, &bytes), c.ok);
        if (c.ok) {
            EXPECT_EQ(bytes, c.bytes);
        }
    }
}

// With no arguments the default must survive. The option's type name SIZE must appear both in the
// help and on the option itself.
TEST(ByteSize, OptionKeepsItsDefaultAndShowsSize)
{
    CLI::App app("test");
    uint64_t bytes = uint64_t{256} << 20;
    CLI::Option* option = AddByteSizeOption(&app, "--max-input", &bytes, "the limit");
    std::vector<std::string> none;
    app.parse(none);
    EXPECT_EQ(bytes, uint64_t{256} << 20);
    EXPECT_NE(app.help().find("--max-input SIZE"), std::string::npos) << app.help();
    EXPECT_EQ(option->get_type_name(), "SIZE");
}

// With a null error pointer, a refused text must still return false and nothing is written to the
// pointer.
TEST(ByteSize, NullErrorIsAllowed)
{
    uint64_t bytes = 0;
    EXPECT_FALSE(ParseByteSize("lots", &bytes, nullptr));
}

}  // namespace
