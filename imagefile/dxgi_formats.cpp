#include "imagefile/dxgi_formats.h"

namespace {

// DXGI formats with an exact Direct3D 9 twin: same bits in the same places with
// the same meaning. sRGB and typeless variants, integer formats, BC4 to BC7,
// R8G8_UNORM and everything else have none and are refused. Single-channel
// R8 and R16 become the luminance formats, which is how Direct3D 9 stores one
// colour channel. Columns: DXGI value, DXGI name, Direct3D 9 format.
constexpr DxgiFormatRow kDxgiFormats[] = {
    // clang-format off
    {2,   "R32G32B32A32_FLOAT", D3DFMT_A32B32G32R32F},
    {10,  "R16G16B16A16_FLOAT", D3DFMT_A16B16G16R16F},
    {11,  "R16G16B16A16_UNORM", D3DFMT_A16B16G16R16},
    {13,  "R16G16B16A16_SNORM", D3DFMT_Q16W16V16U16},
    {16,  "R32G32_FLOAT",       D3DFMT_G32R32F},
    {24,  "R10G10B10A2_UNORM",  D3DFMT_A2B10G10R10},
    {28,  "R8G8B8A8_UNORM",     D3DFMT_A8B8G8R8},
    {31,  "R8G8B8A8_SNORM",     D3DFMT_Q8W8V8U8},
    {34,  "R16G16_FLOAT",       D3DFMT_G16R16F},
    {35,  "R16G16_UNORM",       D3DFMT_G16R16},
    {37,  "R16G16_SNORM",       D3DFMT_V16U16},
    {41,  "R32_FLOAT",          D3DFMT_R32F},
    {51,  "R8G8_SNORM",         D3DFMT_V8U8},
    {54,  "R16_FLOAT",          D3DFMT_R16F},
    {56,  "R16_UNORM",          D3DFMT_L16},
    {61,  "R8_UNORM",           D3DFMT_L8},
    {65,  "A8_UNORM",           D3DFMT_A8},
    {68,  "R8G8_B8G8_UNORM",    D3DFMT_R8G8_B8G8},
    {69,  "G8R8_G8B8_UNORM",    D3DFMT_G8R8_G8B8},
    {71,  "BC1_UNORM",          D3DFMT_DXT1},
    {74,  "BC2_UNORM",          D3DFMT_DXT3},
    {77,  "BC3_UNORM",          D3DFMT_DXT5},
    {85,  "B5G6R5_UNORM",       D3DFMT_R5G6B5},
    {86,  "B5G5R5A1_UNORM",     D3DFMT_A1R5G5B5},
    {87,  "B8G8R8A8_UNORM",     D3DFMT_A8R8G8B8},
    {88,  "B8G8R8X8_UNORM",     D3DFMT_X8R8G8B8},
    {107, "YUY2",               D3DFMT_YUY2},
    {115, "B4G4R4A4_UNORM",     D3DFMT_A4R4G4B4},
    // clang-format on
};

}  // namespace

D3DFORMAT FindDxgiFormat(uint32_t dxgiFormat)
{
    for (const DxgiFormatRow& row : kDxgiFormats) {
        if (row.dxgiFormat == dxgiFormat) {
            return row.format;
        }
    }
    return D3DFMT_UNKNOWN;
}

const DxgiFormatRow* DxgiFormatTable(uint32_t* count)
{
    *count = static_cast<uint32_t>(sizeof kDxgiFormats / sizeof kDxgiFormats[0]);
    return kDxgiFormats;
}
