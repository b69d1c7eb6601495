// The codec tests' helpers: surfaces (SurfaceBuffer), FloatColor made,
// compared and printed, and format names for test case names.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "pixel/pixel_format.h"
#include "pixel/row_codec.h"
#include "surface_buffer.h"

inline FloatColor Color(float r, float g, float b, float a)
{
    return FloatColor{r, g, b, a};
}

inline std::ostream& operator<<(std::ostream& out, const FloatColor& c)
{
    return out << "(" << c.R << ", " << c.G << ", " << c.B << ", " << c.A << ")";
}

inline bool operator==(const FloatColor& a, const FloatColor& b)
{
    return a.R == b.R && a.G == b.G && a.B == b.B && a.A == b.A;
}

inline std::string FormatName(uint32_t format)
{
    struct Name {
        uint32_t format;
        const char* name;
    };
    static const Name kNames[] = {
        {D3DFMT_R8G8B8, "R8G8B8"},
        {D3DFMT_A8R8G8B8, "A8R8G8B8"},
        {D3DFMT_X8R8G8B8, "X8R8G8B8"},
        {D3DFMT_R5G6B5, "R5G6B5"},
        {D3DFMT_X1R5G5B5, "X1R5G5B5"},
        {D3DFMT_A8P8, "A8P8"},
        {D3DFMT_P8, "P8"},
        {D3DFMT_A1R5G5B5, "A1R5G5B5"},
        {D3DFMT_A4R4G4B4, "A4R4G4B4"},
        {D3DFMT_R3G3B2, "R3G3B2"},
        {D3DFMT_A8, "A8"},
        {D3DFMT_A8R3G3B2, "A8R3G3B2"},
        {D3DFMT_X4R4G4B4, "X4R4G4B4"},
        {D3DFMT_A2B10G10R10, "A2B10G10R10"},
        {D3DFMT_A8B8G8R8, "A8B8G8R8"},
        {D3DFMT_X8B8G8R8, "X8B8G8R8"},
        {D3DFMT_G16R16, "G16R16"},
        {D3DFMT_A2R10G10B10, "A2R10G10B10"},
        {D3DFMT_A16B16G16R16, "A16B16G16R16"},
        {D3DFMT_L8, "L8"},
        {D3DFMT_A8L8, "A8L8"},
        {D3DFMT_A4L4, "A4L4"},
        {D3DFMT_L16, "L16"},
        {D3DFMT_V8U8, "V8U8"},
        {D3DFMT_L6V5U5, "L6V5U5"},
        {D3DFMT_X8L8V8U8, "X8L8V8U8"},
        {D3DFMT_Q8W8V8U8, "Q8W8V8U8"},
        {D3DFMT_V16U16, "V16U16"},
        {D3DFMT_A2W10V10U10, "A2W10V10U10"},
        {D3DFMT_Q16W16V16U16, "Q16W16V16U16"},
        {D3DFMT_CxV8U8, "CxV8U8"},
        {D3DFMT_UYVY, "UYVY"},
        {D3DFMT_R8G8_B8G8, "R8G8_B8G8"},
        {D3DFMT_YUY2, "YUY2"},
        {D3DFMT_G8R8_G8B8, "G8R8_G8B8"},
        {D3DFMT_DXT1, "DXT1"},
        {D3DFMT_DXT2, "DXT2"},
        {D3DFMT_DXT3, "DXT3"},
        {D3DFMT_DXT4, "DXT4"},
        {D3DFMT_DXT5, "DXT5"},
        {D3DFMT_D16_LOCKABLE, "D16_LOCKABLE"},
        {D3DFMT_D32F_LOCKABLE, "D32F_LOCKABLE"},
        {D3DFMT_D32, "D32"},
        {D3DFMT_D15S1, "D15S1"},
        {D3DFMT_D24S8, "D24S8"},
        {D3DFMT_D16, "D16"},
        {D3DFMT_D24X8, "D24X8"},
        {D3DFMT_D24X4S4, "D24X4S4"},
        {D3DFMT_D24FS8, "D24FS8"},
        {D3DFMT_R16F, "R16F"},
        {D3DFMT_G16R16F, "G16R16F"},
        {D3DFMT_A16B16G16R16F, "A16B16G16R16F"},
        {D3DFMT_R32F, "R32F"},
        {D3DFMT_G32R32F, "G32R32F"},
        {D3DFMT_A32B32G32R32F, "A32B32G32R32F"},
        {kFormatAL16, "AL16"},
        {kFormatR16, "R16"},
    };
    for (const Name& n : kNames) {
        if (n.format == format) return n.name;
    }
    return "Format" + std::to_string(format);
}
