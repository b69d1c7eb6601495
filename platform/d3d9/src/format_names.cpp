// The names of the formats the stand-in knows, for every program that prints
// or reads them (traces, tools, test messages).
#include <d3d9_standin.h>

namespace {

// Builds a D3DFORMAT from four characters with MAKEFOURCC, which puts `a` in the lowest byte and
// `d` in the highest; because it is constexpr, it can fill the constant table below.
constexpr D3DFORMAT FourCc(char a, char b, char c, char d)
{
    return static_cast<D3DFORMAT>(MAKEFOURCC(a, b, c, d));
}

// Column legend: format code, name.
struct FormatNameRow {
    // Compared with == against the caller's value, so each row matches one exact code.
    D3DFORMAT format;
    // Each name is a string literal, so the pointer D3DStandInFormatName returns stays valid for
    // the whole run; the FourCC rows keep their four characters as the name, leading space
    // included.
    const char* name;
};

// Every enumerator of D3DFORMAT in the header's order, then the texture
// library's own formats named by their FourCC characters.
constexpr FormatNameRow kFormatNames[] = {
    {D3DFMT_UNKNOWN, "D3DFMT_UNKNOWN"},
    {D3DFMT_R8G8B8, "D3DFMT_R8G8B8"},
    {D3DFMT_A8R8G8B8, "D3DFMT_A8R8G8B8"},
    {D3DFMT_X8R8G8B8, "D3DFMT_X8R8G8B8"},
    {D3DFMT_R5G6B5, "D3DFMT_R5G6B5"},
    {D3DFMT_X1R5G5B5, "D3DFMT_X1R5G5B5"},
    {D3DFMT_A1R5G5B5, "D3DFMT_A1R5G5B5"},
    {D3DFMT_A4R4G4B4, "D3DFMT_A4R4G4B4"},
    {D3DFMT_R3G3B2, "D3DFMT_R3G3B2"},
    {D3DFMT_A8, "D3DFMT_A8"},
    {D3DFMT_A8R3G3B2, "D3DFMT_A8R3G3B2"},
    {D3DFMT_X4R4G4B4, "D3DFMT_X4R4G4B4"},
    {D3DFMT_A2B10G10R10, "D3DFMT_A2B10G10R10"},
    {D3DFMT_A8B8G8R8, "D3DFMT_A8B8G8R8"},
    {D3DFMT_X8B8G8R8, "D3DFMT_X8B8G8R8"},
    {D3DFMT_G16R16, "D3DFMT_G16R16"},
    {D3DFMT_A2R10G10B10, "D3DFMT_A2R10G10B10"},
    {D3DFMT_A16B16G16R16, "D3DFMT_A16B16G16R16"},
    {D3DFMT_A8P8, "D3DFMT_A8P8"},
    {D3DFMT_P8, "D3DFMT_P8"},
    {D3DFMT_L8, "D3DFMT_L8"},
    {D3DFMT_A8L8, "D3DFMT_A8L8"},
    {D3DFMT_A4L4, "D3DFMT_A4L4"},
    {D3DFMT_V8U8, "D3DFMT_V8U8"},
    {D3DFMT_L6V5U5, "D3DFMT_L6V5U5"},
    {D3DFMT_X8L8V8U8, "D3DFMT_X8L8V8U8"},
    {D3DFMT_Q8W8V8U8, "D3DFMT_Q8W8V8U8"},
    {D3DFMT_V16U16, "D3DFMT_V16U16"},
    {D3DFMT_A2W10V10U10, "D3DFMT_A2W10V10U10"},
    {D3DFMT_UYVY, "D3DFMT_UYVY"},
    {D3DFMT_R8G8_B8G8, "D3DFMT_R8G8_B8G8"},
    {D3DFMT_YUY2, "D3DFMT_YUY2"},
    {D3DFMT_G8R8_G8B8, "D3DFMT_G8R8_G8B8"},
    {D3DFMT_DXT1, "D3DFMT_DXT1"},
    {D3DFMT_DXT2, "D3DFMT_DXT2"},
    {D3DFMT_DXT3, "D3DFMT_DXT3"},
    {D3DFMT_DXT4, "D3DFMT_DXT4"},
    {D3DFMT_DXT5, "D3DFMT_DXT5"},
    {D3DFMT_D16_LOCKABLE, "D3DFMT_D16_LOCKABLE"},
    {D3DFMT_D32, "D3DFMT_D32"},
    {D3DFMT_D15S1, "D3DFMT_D15S1"},
    {D3DFMT_D24S8, "D3DFMT_D24S8"},
    {D3DFMT_D24X8, "D3DFMT_D24X8"},
    {D3DFMT_D24X4S4, "D3DFMT_D24X4S4"},
    {D3DFMT_D16, "D3DFMT_D16"},
    {D3DFMT_D32F_LOCKABLE, "D3DFMT_D32F_LOCKABLE"},
    {D3DFMT_D24FS8, "D3DFMT_D24FS8"},
    {D3DFMT_L16, "D3DFMT_L16"},
    {D3DFMT_VERTEXDATA, "D3DFMT_VERTEXDATA"},
    {D3DFMT_INDEX16, "D3DFMT_INDEX16"},
    {D3DFMT_INDEX32, "D3DFMT_INDEX32"},
    {D3DFMT_Q16W16V16U16, "D3DFMT_Q16W16V16U16"},
    {D3DFMT_R16F, "D3DFMT_R16F"},
    {D3DFMT_G16R16F, "D3DFMT_G16R16F"},
    {D3DFMT_A16B16G16R16F, "D3DFMT_A16B16G16R16F"},
    {D3DFMT_R32F, "D3DFMT_R32F"},
    {D3DFMT_G32R32F, "D3DFMT_G32R32F"},
    {D3DFMT_A32B32G32R32F, "D3DFMT_A32B32G32R32F"},
    {D3DFMT_CxV8U8, "D3DFMT_CxV8U8"},
    {FourCc('A', 'L', '1', '6'), "AL16"},
    {FourCc(' ', 'R', '1', '6'), " R16"},
};
// Fails the build when a row is added or dropped without updating the count, which keeps the table
// at exactly the header's 59 named enumerators plus the two FourCC codes.
static_assert(sizeof(kFormatNames) / sizeof(kFormatNames[0]) == 61,
              "59 enumerators of D3DFORMAT (all but D3DFMT_FORCE_DWORD) and 2 FourCC formats");

}  // namespace

// Searches the 61 rows front to back and returns the first name whose code equals `format`; any
// other value, including FourCC codes not in the table, yields nullptr.
const char* D3DStandInFormatName(D3DFORMAT format)
{
    for (const FormatNameRow& row : kFormatNames) {
        if (row.format == format) return row.name;
    }
    // Reached for any code outside the table, which leaves callers with no string to print.
    return nullptr;
}
