// A small surface in memory and its region, for the codec tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "pixel/pixel_format.h"
#include "pixel/row_codec.h"
#include "format_name.h"

struct TestSurface {
    TestSurface(uint32_t format, uint32_t width, uint32_t height = 1, uint32_t depth = 1)
    {
        bytesPerPixel = FindPixelFormatInfo(format).BitsPerPixel / 8;
        const uint32_t rowPitch = width * bytesPerPixel;
        const uint32_t slicePitch = rowPitch * height;
        bytes.assign(size_t(slicePitch) * depth, 0);
        region = SurfaceRegion{bytes.data(),
                               format,
                               rowPitch,
                               depth > 1 ? slicePitch : 0,
                               RegionBox{0, 0, width, height, 0, depth},
                               RegionBox{0, 0, width, height, 0, depth},
                               0,
                               0,
                               0,
                               0,
                               nullptr};
    }
    std::unique_ptr<RowCodec> Codec() const { return CreateRowCodec(region); }
    uint8_t* Pixel(uint32_t x, uint32_t y = 0, uint32_t z = 0)
    {
        return bytes.data() + size_t(z) * region.SlicePitch + size_t(y) * region.RowPitch + size_t(x) * bytesPerPixel;
    }
    uint64_t Word(uint32_t x, uint32_t y = 0, uint32_t z = 0)
    {
        uint64_t word = 0;
        const uint8_t* p = Pixel(x, y, z);
        for (uint32_t i = 0; i < bytesPerPixel && i < 8; ++i) word |= uint64_t(p[i]) << (8 * i);
        return word;
    }
    void SetWord(uint32_t x, uint64_t word, uint32_t y = 0, uint32_t z = 0)
    {
        uint8_t* p = Pixel(x, y, z);
        for (uint32_t i = 0; i < bytesPerPixel && i < 8; ++i) p[i] = uint8_t(word >> (8 * i));
    }

    std::vector<uint8_t> bytes;
    uint32_t bytesPerPixel;
    SurfaceRegion region;
};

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
