#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <set>
#include <string>

#include <d3d9_standin.h>

#include "format_name.h"
#include "pixel/pixel_format.h"

namespace {

// Every program names formats through the stand-in's table: each row of the
// library's table needs a name of its own there, or two formats would read
// alike in traces, tool output and test names.
TEST(FormatNames, EveryPixelFormatRowHasADistinctName)
{
    std::set<std::string> names;
    for (const PixelFormatInfo& info : PixelFormatTable) {
        const char* name = D3DStandInFormatName(static_cast<D3DFORMAT>(info.Format));
        ASSERT_NE(name, nullptr) << "no name for format " << info.Format;
        EXPECT_TRUE(names.insert(name).second) << "duplicate name " << name;
    }
}

// The short names serve as test names: distinct, letters, digits and '_' only.
TEST(FormatNames, ShortNamesAreDistinctIdentifiers)
{
    std::set<std::string> names;
    for (const PixelFormatInfo& info : PixelFormatTable) {
        const std::string name = FormatName(info.Format);
        EXPECT_TRUE(names.insert(name).second) << "duplicate short name " << name;
        ASSERT_FALSE(name.empty());
        for (char c : name) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '_') << name;
    }
}

TEST(FormatNames, NamesAsProgramsPrintThem)
{
    struct Case {
        uint32_t format;
        const char* name;       // the table's, null for none
        const char* shortName;  // the test helper's
    };
    const Case kCases[] = {
        {D3DFMT_A8R8G8B8, "D3DFMT_A8R8G8B8", "A8R8G8B8"},
        {D3DFMT_DXT5, "D3DFMT_DXT5", "DXT5"},
        {D3DFMT_R8G8_B8G8, "D3DFMT_R8G8_B8G8", "R8G8_B8G8"},
        {D3DFMT_UNKNOWN, "D3DFMT_UNKNOWN", "UNKNOWN"},
        {D3DFMT_INDEX16, "D3DFMT_INDEX16", "INDEX16"},
        {kFormatAL16, "AL16", "AL16"},
        {kFormatR16, " R16", "R16"},
        {MakeFourCC('A', 'B', 'C', 'D'), nullptr, "Format1145258561"},
        {D3DFMT_FORCE_DWORD, nullptr, "Format2147483647"},
    };
    for (const Case& c : kCases) {
        const char* have = D3DStandInFormatName(static_cast<D3DFORMAT>(c.format));
        if (c.name == nullptr) {
            EXPECT_EQ(have, nullptr) << "format " << c.format << ": have " << have << ", want none";
        } else {
            ASSERT_NE(have, nullptr) << "format " << c.format << ": no name, want " << c.name;
            EXPECT_STREQ(have, c.name);
        }
        EXPECT_EQ(FormatName(c.format), c.shortName);
    }
}

}  // namespace
