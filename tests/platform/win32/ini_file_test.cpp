// INI files: reads with defaults, case rules and number parsing; writes that
// keep the rest of the file.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <thread>
#include <vector>

#include "temp_folder.h"

namespace {

// Every test starts from this text. It has a comment line, a Debug section whose keys exercise
// integer parsing, a section name padded with blanks inside its brackets, blank lines between
// sections and a second Debug section. The CRLF line ends let the write tests compare the whole
// file byte for byte.
const char kFixture[] = "; host settings\r\n"
                        "[Debug]\r\n"
                        "WIREFRAME = 1\r\n"
                        "Negative=-42\r\n"
                        "Spaces=   17  \r\n"
                        "Plus=+5\r\n"
                        "Hex=0x10\r\n"
                        "Trailing=12abc\r\n"
                        "Empty=\r\n"
                        "Text=abc\r\n"
                        "Quoted=\"hello world\"\r\n"
                        "Big=4294967295\r\n"
                        "\r\n"
                        "[  ClipMask  ]\r\n"
                        "Color=0\r\n"
                        "LeftTopX=25\r\n"
                        "\r\n"
                        "[Debug]\r\n"
                        "Later=9\r\n";

// SetUp rewrites the fixture file before each test, so a test that changes the file leaves nothing
// behind for the next one.
class IniFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The test stops here, before any file is written, if the folder has no path.
        ASSERT_FALSE(m_dir.Path().empty());
        m_path = m_dir.File("host.ini");
        // WriteText opens the file in binary mode, so the CRLF line ends reach the disk unchanged
        // and later comparisons against kFixture hold.
        WriteText(m_path, kFixture);
    }
    // GetPrivateProfileIntA returns a UINT, so the cast makes negatives comparable. "-42" comes
    // back as 4294967254 and casts to -42, and 4294967295 casts to -1.
    int ReadInt(const char* section, const char* key, int fallback)
    {
        return static_cast<int>(GetPrivateProfileIntA(section, key, fallback, m_path.c_str()));
    }
    // The buffer is one byte longer than the nSize passed and is filled with 'Z'. After the call
    // the byte at the returned length must be NUL and the spare byte must still be 'Z'. Example:
    // size 6 on "hello world" leaves "hello\0", returns 5, and buffer[6] stays 'Z'.
    std::string ReadString(const char* section, const char* key, const char* fallback, DWORD size = 256)
    {
        std::vector<char> buffer(size + 1, 'Z');
        const DWORD length = GetPrivateProfileStringA(section, key, fallback, buffer.data(), size, m_path.c_str());
        // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
        // returning void.
        EXPECT_EQ(buffer[length], '\0') << "the result ends with a NUL at the returned length";
        EXPECT_EQ(buffer[size], 'Z') << "nothing written past nSize";
        return std::string(buffer.data(), length);
    }

    TempFolder m_dir;
    std::string m_path;
};

// One row of the table. The name is printed when that row fails.
struct IntCase {
    const char* name;
    const char* section;
    const char* key;
    int fallback;
    int want;
};

TEST_F(IniFileTest, GetPrivateProfileIntReadsLeadingSignedDecimal)
{
    // Blanks are trimmed around names both in the file and in the call. "0x10" reads as 0 because
    // parsing stops at the 'x'. "12abc" stops at 'a'. "Later" lives only in the second [Debug],
    // and the fallback 8 shows that only the first section of that name is searched.
    const IntCase cases[] = {
        {"exact case", "Debug", "WIREFRAME", 0, 1},
        {"key case differs", "Debug", "wireframe", 0, 1},
        {"section case differs", "DEBUG", "WireFrame", 0, 1},
        {"blanks around section name in file", "CLIPMASK", "Color", -1, 0},
        {"blanks around names in call", " clipmask ", " leftTopX ", 0, 25},
        {"negative", "Debug", "Negative", 0, -42},
        {"leading and trailing blanks", "Debug", "Spaces", 0, 17},
        {"plus sign", "Debug", "Plus", 0, 5},
        {"0x is not special", "Debug", "Hex", 7, 0},
        {"trailing junk ignored", "Debug", "Trailing", 0, 12},
        {"empty value gives 0", "Debug", "Empty", 7, 0},
        {"text gives 0", "Debug", "Text", 7, 0},
        {"full 32 bits", "Debug", "Big", 0, -1},
        {"missing key gives default", "Debug", "Nope", -1, -1},
        {"missing section gives default", "Mode", "EMULATION", 100, 100},
        {"key of another section is not seen", "ClipMask", "WIREFRAME", 3, 3},
        {"first of two same-named sections wins", "Debug", "Later", 8, 8},
        {"comment is no key", "Debug", "; host settings", 4, 4},
    };
    // EXPECT keeps the loop going, so one run reports every failing row by name.
    for (const IntCase& c : cases) EXPECT_EQ(ReadInt(c.section, c.key, c.fallback), c.want) << c.name;
}

TEST_F(IniFileTest, MissingFileGivesDefaults)
{
    const std::string missing = m_dir.File("none.ini");
    // The fallback comes back as a UINT too, so -1 is cast back to compare.
    EXPECT_EQ(static_cast<int>(GetPrivateProfileIntA("CLIPMASK", "Color", -1, missing.c_str())), -1);
    EXPECT_EQ(GetPrivateProfileIntA("DEBUG", "WIREFRAME", 0, missing.c_str()), 0u);
    char buffer[16];
    // The returned 4 is the length of "dflt" without its NUL.
    EXPECT_EQ(GetPrivateProfileStringA("a", "b", "dflt", buffer, sizeof buffer, missing.c_str()), 4u);
    EXPECT_STREQ(buffer, "dflt");
    // A directory where the file should be reads as missing too.
    EXPECT_EQ(GetPrivateProfileIntA("DEBUG", "WIREFRAME", 5, m_dir.Path().c_str()), 5u);
}

TEST_F(IniFileTest, GetPrivateProfileStringValuesDefaultsAndTruncation)
{
    EXPECT_EQ(ReadString("Debug", "Text", "x"), "abc");
    // Quotes around the whole value are removed.
    EXPECT_EQ(ReadString("Debug", "Quoted", "x"), "hello world");
    EXPECT_EQ(ReadString("Debug", "Spaces", "x"), "17");
    EXPECT_EQ(ReadString("Debug", "Empty", "x"), "");
    // Trailing blanks of the default are dropped as well: "fallback  " becomes "fallback".
    EXPECT_EQ(ReadString("Debug", "Missing", "fallback  "), "fallback");
    // A null default reads as an empty string.
    EXPECT_EQ(ReadString("Debug", "Missing", nullptr), "");
    // nSize 6 leaves room for five characters and the NUL, so "hello world" is cut to "hello".
    EXPECT_EQ(ReadString("Debug", "Quoted", "x", 6), "hello");
    // nSize 1 has room for the NUL only.
    EXPECT_EQ(ReadString("Debug", "Text", "x", 1), "");
}

TEST_F(IniFileTest, GetPrivateProfileStringListsSectionsAndKeys)
{
    char buffer[256];
    // With null section and key, the section names come back in file order, each NUL-terminated,
    // with one more NUL at the end. The duplicate Debug is listed twice and ClipMask loses its
    // padding. The 22 bytes give a returned length of 21.
    DWORD length = GetPrivateProfileStringA(nullptr, nullptr, "", buffer, sizeof buffer, m_path.c_str());
    EXPECT_EQ(std::string(buffer, length + 1), std::string("Debug\0ClipMask\0Debug\0\0", 22));
    EXPECT_EQ(buffer[length + 1], '\0');
    // A section name is matched regardless of case and of the blanks inside its brackets.
    length = GetPrivateProfileStringA("clipmask", nullptr, "", buffer, sizeof buffer, m_path.c_str());
    EXPECT_EQ(std::string(buffer, length + 1), std::string("Color\0LeftTopX\0\0", 16));
    // Truncated lists still end with two NULs.
    length = GetPrivateProfileStringA("clipmask", nullptr, "", buffer, 9, m_path.c_str());
    // nSize 9 holds "Color\0" (6 bytes), then "L", then two NULs. The returned 7 is nSize minus 2.
    EXPECT_EQ(length, 7u);
    EXPECT_EQ(std::string(buffer, 9), std::string("Color\0L\0\0", 9));
}

TEST_F(IniFileTest, WriteReplacesKeyAndKeepsEverythingElse)
{
    ASSERT_TRUE(WritePrivateProfileStringA("CLIPMASK", "color", "3", m_path.c_str()));
    std::string want = kFixture;
    // The line is rewritten with the key spelled as in the call, replacing the 7 characters of
    // "Color=0". The section is still found through its padded name.
    want.replace(want.find("Color=0"), 7, "color=3");
    EXPECT_EQ(ReadText(m_path), want);
    EXPECT_EQ(ReadInt("ClipMask", "Color", -1), 3);
}

TEST_F(IniFileTest, WriteAddsKeyToExistingSectionBeforeItsBlankLines)
{
    ASSERT_TRUE(WritePrivateProfileStringA("ClipMask", "RightTopX", "80", m_path.c_str()));
    std::string want = kFixture;
    // 13 is the length of "LeftTopX=25\r\n", so the new line goes after the section's last key and
    // before the blank line that ends it.
    want.insert(want.find("LeftTopX=25\r\n") + 13, "RightTopX=80\r\n");
    EXPECT_EQ(ReadText(m_path), want);
    EXPECT_EQ(ReadInt("CLIPMASK", "RIGHTTOPX", 0), 80);
}

TEST_F(IniFileTest, WriteAddsNewSectionAtTheEnd)
{
    ASSERT_TRUE(WritePrivateProfileStringA("MODE", "EMULATION", "hard", m_path.c_str()));
    // The new section goes after everything else, named as spelled in the call.
    EXPECT_EQ(ReadText(m_path), std::string(kFixture) + "[MODE]\r\nEMULATION=hard\r\n");
    EXPECT_EQ(ReadString("mode", "emulation", ""), "hard");
    EXPECT_EQ(ReadInt("Debug", "Negative", 0), -42);
}

TEST_F(IniFileTest, WriteCreatesMissingFile)
{
    const std::string fresh = m_dir.File("fresh.ini");
    ASSERT_TRUE(WritePrivateProfileStringA("MODE", "EMULATION", "hard", fresh.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("MODE", "Level", "-3", fresh.c_str()));
    // The second write lands in the section the first one created, and the new file gets CRLF line
    // ends.
    EXPECT_EQ(ReadText(fresh), "[MODE]\r\nEMULATION=hard\r\nLevel=-3\r\n");
    EXPECT_EQ(static_cast<int>(GetPrivateProfileIntA("mode", "level", 0, fresh.c_str())), -3);
}

TEST_F(IniFileTest, WriteKeepsUnixLineEnds)
{
    const std::string unix = m_dir.File("unix.ini");
    WriteText(unix, "[A]\nx=1\n[B]\ny=2");
    ASSERT_TRUE(WritePrivateProfileStringA("a", "z", "3", unix.c_str()));
    // The file's own LF line ends are used, and the last line "y=2" gains the line end it lacked.
    EXPECT_EQ(ReadText(unix), "[A]\nx=1\nz=3\n[B]\ny=2\n");
}

TEST_F(IniFileTest, NullStringDeletesKeyAndNullKeyDeletesSection)
{
    // A null value removes just that key; its neighbour Plus stays.
    ASSERT_TRUE(WritePrivateProfileStringA("debug", "negative", nullptr, m_path.c_str()));
    EXPECT_EQ(ReadInt("Debug", "Negative", 99), 99);
    EXPECT_EQ(ReadInt("Debug", "Plus", 0), 5);
    ASSERT_TRUE(WritePrivateProfileStringA("debug", nullptr, nullptr, m_path.c_str()));
    // A null key removes both Debug sections, each with the blank line after it. The blank line
    // that ends ClipMask and the leading comment stay.
    EXPECT_EQ(ReadText(m_path), "; host settings\r\n[  ClipMask  ]\r\nColor=0\r\nLeftTopX=25\r\n\r\n");
    // Deleting what is not there succeeds and changes nothing.
    ASSERT_TRUE(WritePrivateProfileStringA("nothing", "here", nullptr, m_path.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("nothing", nullptr, nullptr, m_path.c_str()));
    EXPECT_EQ(ReadText(m_path), "; host settings\r\n[  ClipMask  ]\r\nColor=0\r\nLeftTopX=25\r\n\r\n");
    const std::string never = m_dir.File("never.ini");
    ASSERT_TRUE(WritePrivateProfileStringA("a", "b", nullptr, never.c_str()));
    // access returns -1 when no such file exists.
    EXPECT_EQ(access(never.c_str(), F_OK), -1) << "deleting from a missing file creates nothing";
}

TEST_F(IniFileTest, WriteRefusesUnsafeInputAndUnwritablePlaces)
{
    // A write succeeding with any of these rows would break the file's line structure or name no
    // key. The first value would add an [Evil] section line of its own.
    struct Case {
        const char* name;
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"line break in value", "Debug", "Text", "a\r\n[Evil]\r\nx=1"},
        {"line break in key", "Debug", "a\nb", "1"},
        {"bracket in section", "De]bug", "a", "1"},
        {"equals in key", "Debug", "a=b", "1"},
        {"empty key", "Debug", "  ", "1"},
        {"null section", nullptr, "a", "1"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(WritePrivateProfileStringA(c.section, c.key, c.value, m_path.c_str())) << c.name;
        // After each refusal the file must still equal kFixture byte for byte.
        EXPECT_EQ(ReadText(m_path), kFixture) << c.name;
    }
    // The parent directory does not exist.
    EXPECT_FALSE(WritePrivateProfileStringA("A", "b", "1", m_dir.File("no/such/dir.ini").c_str()));
    EXPECT_FALSE(WritePrivateProfileStringA("A", "b", "1", m_dir.Path().c_str())) << "a directory is no file";
}

TEST_F(IniFileTest, ConcurrentWritersInOneProcessLoseNothing)
{
    constexpr int kThreads = 4;
    constexpr int kKeysEach = 20;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        // Threads with odd t write to Odd and even ones to Even, so two threads share each
        // section. Keys are unique per thread and index: thread 3, k 7 writes "K3_7=7" into Odd.
        writers.emplace_back([this, t] {
            for (int k = 0; k < kKeysEach; ++k) {
                const std::string key = "K" + std::to_string(t) + "_" + std::to_string(k);
                // The return value is not checked here; the reads after the joins are the check.
                WritePrivateProfileStringA(t % 2 ? "Odd" : "Even", key.c_str(), std::to_string(k).c_str(),
                                           m_path.c_str());
            }
        });
    }
    for (std::thread& writer : writers) writer.join();
    for (int t = 0; t < kThreads; ++t)
        for (int k = 0; k < kKeysEach; ++k) {
            const std::string key = "K" + std::to_string(t) + "_" + std::to_string(k);
            // All 80 keys must read back their k. The fallback -1 marks a lost write.
            EXPECT_EQ(ReadInt(t % 2 ? "Odd" : "Even", key.c_str(), -1), k) << key;
        }
    // The fixture's own values must survive the concurrent rewrites.
    EXPECT_EQ(ReadInt("Debug", "Negative", 0), -42);
}

}  // namespace
