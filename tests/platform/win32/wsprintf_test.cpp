// wsprintfA: conversions, flags, widths, size prefixes and the 1024-byte limit.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

namespace {

// Formats into a buffer larger than the limit and checks the returned count.
template <typename... Args>
std::string Format(const char* format, Args... args)
{
    // The buffer is larger than the 1024-byte limit and prefilled with 'Z'. A missing terminator
    // then shows up as a strlen different from the returned count.
    char buffer[1100];
    std::memset(buffer, 'Z', sizeof buffer);
    const int count = wsprintfA(buffer, format, args...);
    // The returned count must equal the string length, so it excludes the terminating NUL.
    EXPECT_EQ(static_cast<size_t>(count), std::strlen(buffer)) << format;
    return buffer;
}

// Each case pairs a label for the failure message with the formatted result and the expected text.
struct Case {
    const char* name;
    std::string have;
    const char* want;
};

TEST(WsprintfTest, Conversions)
{
    // The code unit 0xE9 is not ASCII, and the wide-string cases below expect it written as '?'.
    const uint16_t wide[] = {'W', 'i', 0xE9, 0};
    const Case cases[] = {
        {"error box text", Format("%s : %s", "CreateDevice", "D3DERR_INVALIDCALL"),
         "CreateDevice : D3DERR_INVALIDCALL"},
        {"signed", Format("%d %i", -12, 34), "-12 34"},
        {"int32 extremes", Format("%d %d", INT32_MIN, INT32_MAX), "-2147483648 2147483647"},
        {"unsigned", Format("%u", 0xFFFFFFFFu), "4294967295"},
        {"hex", Format("%x %X", 0xBEEFu, 0xBEEFu), "beef BEEF"},
        {"character", Format("[%c]", 'q'), "[q]"},
        {"percent", Format("100%%"), "100%"},
        {"null string", Format("%s", static_cast<const char*>(nullptr)), "(null)"},
        {"unknown conversion copied", Format("%y"), "y"},
        {"lone percent at end", Format("ab%"), "ab"},
        {"wide string", Format("%ls", wide), "Wi?"},
        {"wide string by %S", Format("%S", wide), "Wi?"},
        {"narrow by %hs", Format("%hs", "n"), "n"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.have, c.want) << c.name;
}

TEST(WsprintfTest, FlagsWidthsAndPrecision)
{
    const Case cases[] = {
        {"right aligned", Format("[%5d]", 42), "[   42]"},
        {"left aligned", Format("[%-5d]", 42), "[42   ]"},
        {"zero padded", Format("[%05d]", 42), "[00042]"},
        {"zero padded negative", Format("[%05d]", -42), "[-0042]"},
        {"zero padded hex", Format("%08X", 0xABCu), "00000ABC"},
        {"alternate hex", Format("%#x %#X %#x", 255u, 255u, 0u), "0xff 0XFF 0"},
        {"width smaller than number", Format("%2d", 12345), "12345"},
        {"string width", Format("[%6s][%-6s]", "ab", "cd"), "[    ab][cd    ]"},
        {"string precision", Format("[%.3s]", "abcdef"), "[abc]"},
        {"number precision", Format("[%.4d]", 7), "[0007]"},
        {"char width", Format("[%3c]", 'x'), "[  x]"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.have, c.want) << c.name;
}

// An 'h' prefix keeps the low 16 bits. 0x18000 becomes 0x8000, which is -32768 signed. 0x12345
// becomes 0x2345 = 9029, and 0xABCDEF becomes cdef.
TEST(WsprintfTest, SizePrefixes)
{
    const Case cases[] = {
        // 'l' is a 32-bit Windows long, whatever the host's long is.
        {"long signed", Format("%ld", static_cast<LONG>(-5)), "-5"},
        {"long unsigned", Format("%lu", static_cast<DWORD>(4000000000u)), "4000000000"},
        {"long hex", Format("%lx", static_cast<DWORD>(0xDEADBEEFu)), "deadbeef"},
        {"short signed", Format("%hd", 0x18000), "-32768"},
        {"short unsigned", Format("%hu", 0x12345), "9029"},
        {"short hex", Format("%hx", 0xABCDEF), "cdef"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.have, c.want) << c.name;
}

TEST(WsprintfTest, PointerPrintsAllDigits)
{
    const std::string have = Format("%p", reinterpret_cast<void*>(static_cast<uintptr_t>(0xAB)));
    // %p writes two uppercase hex digits per pointer byte, zero-padded. With 8-byte pointers that
    // is 14 zeros followed by AB.
    EXPECT_EQ(have, std::string(sizeof(void*) * 2 - 2, '0') + "AB");
}

// The 1024-byte limit includes the NUL, so at most 1023 characters are written and 1023 is
// returned.
TEST(WsprintfTest, OutputStopsAt1024BytesWithNul)
{
    const std::string big(2000, 'a');
    char buffer[1100];
    std::memset(buffer, 'Z', sizeof buffer);
    // The 2000 'a's fill the limit, so the trailing %d never appears.
    EXPECT_EQ(wsprintfA(buffer, "%s%d", big.c_str(), 5), 1023);
    EXPECT_EQ(buffer[1022], 'a');
    EXPECT_EQ(buffer[1023], '\0');
    EXPECT_EQ(buffer[1024], 'Z') << "nothing written past the limit";

    std::memset(buffer, 'Z', sizeof buffer);
    // Padding from a large width is cut at the same limit.
    EXPECT_EQ(wsprintfA(buffer, "%2000d", 1), 1023);
    EXPECT_EQ(buffer[1024], 'Z');
    std::memset(buffer, 'Z', sizeof buffer);
    // Literal format text longer than the limit is cut the same way and still ends with a NUL.
    EXPECT_EQ(wsprintfA(buffer, big.c_str()), 1023);
    EXPECT_EQ(buffer[1023], '\0');
}

}  // namespace
