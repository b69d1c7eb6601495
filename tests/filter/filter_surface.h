// Small images in memory for the filter tests: a surface of any per-pixel
// format (DXT by 4 x 4 blocks), its region, pixel access and row access
// through a codec of the same format.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <vector>

#include "filter/filter_region.h"
#include "filter/filter_strategy.h"
#include "pixel/pixel_format.h"
#include "pixel/row_codec.h"

inline bool IsBlockFormat(uint32_t format)
{
    return format == D3DFMT_DXT1 || format == D3DFMT_DXT2 || format == D3DFMT_DXT3 || format == D3DFMT_DXT4 ||
           format == D3DFMT_DXT5;
}

struct FilterSurface {
    FilterSurface(uint32_t format, uint32_t width, uint32_t height, uint32_t depth = 1)
    {
        if (IsBlockFormat(format)) {
            bytesPerPixel = 0;
            rowPitch = (width + 3) / 4 * (format == D3DFMT_DXT1 ? 8u : 16u);
            rows = (height + 3) / 4;
        } else {
            bytesPerPixel = FindPixelFormatInfo(format).BitsPerPixel / 8;
            rowPitch = width * bytesPerPixel;
            rows = height;
        }
        const uint32_t slicePitch = rowPitch * rows;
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

    uint8_t* Pixel(uint32_t x, uint32_t y = 0, uint32_t z = 0)
    {
        return bytes.data() + size_t(z) * rowPitch * rows + size_t(y) * rowPitch + size_t(x) * bytesPerPixel;
    }
    uint64_t Word(uint32_t x, uint32_t y = 0, uint32_t z = 0)
    {
        uint64_t word = 0;
        const uint8_t* p = Pixel(x, y, z);
        for (uint32_t i = 0; i < bytesPerPixel && i < 8; ++i) word |= uint64_t(p[i]) << (8 * i);
        return word;
    }
    void SetWord(uint32_t x, uint32_t y, uint64_t word, uint32_t z = 0)
    {
        uint8_t* p = Pixel(x, y, z);
        for (uint32_t i = 0; i < bytesPerPixel && i < 8; ++i) p[i] = uint8_t(word >> (8 * i));
    }
    // Bytes from a simple generator, the same for the same seed.
    void Fill(uint32_t seed)
    {
        uint32_t state = seed * 2654435761u + 12345u;
        for (uint8_t& b : bytes) {
            state = state * 1664525u + 1013904223u;
            b = uint8_t(state >> 24);
        }
    }
    // A32B32G32R32F pixel as a FloatColor.
    FloatColor Float(uint32_t x, uint32_t y = 0, uint32_t z = 0)
    {
        FloatColor c;
        std::memcpy(&c, Pixel(x, y, z), sizeof c);
        return c;
    }
    void SetFloat(uint32_t x, uint32_t y, const FloatColor& c, uint32_t z = 0)
    {
        std::memcpy(Pixel(x, y, z), &c, sizeof c);
    }

    // Every pixel of the box as its own format's codec loads it.
    std::vector<FloatColor> Load()
    {
        SurfaceRegion plain = region;
        plain.Srgb = 0;
        plain.ColorKey = 0;
        std::unique_ptr<RowCodec> codec = CreateRowCodec(plain);
        std::vector<FloatColor> all(size_t(codec->Width()) * codec->Height() * codec->Depth());
        for (uint32_t z = 0; z < codec->Depth(); ++z) {
            for (uint32_t y = 0; y < codec->Height(); ++y) {
                codec->LoadRow(y, z, all.data() + (size_t(z) * codec->Height() + y) * codec->Width());
            }
        }
        return all;
    }

    std::vector<uint8_t> bytes;
    uint32_t bytesPerPixel;
    uint32_t rowPitch;
    uint32_t rows;
    SurfaceRegion region;
};

inline bool operator==(const FloatColor& a, const FloatColor& b)
{
    return a.R == b.R && a.G == b.G && a.B == b.B && a.A == b.A;
}
inline bool operator!=(const FloatColor& a, const FloatColor& b)
{
    return !(a == b);
}
inline std::ostream& operator<<(std::ostream& out, const FloatColor& c)
{
    return out << "(" << c.R << ", " << c.G << ", " << c.B << ", " << c.A << ")";
}

inline HRESULT Filter(FilterSurface& destination, FilterSurface& source, uint32_t flags, FilterStrategy* used = nullptr)
{
    return FilterRegionWithStrategy(destination.region, source.region, flags, used);
}
