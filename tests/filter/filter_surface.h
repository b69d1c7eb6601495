// Small images in memory for the filter tests: a SurfaceBuffer of any format
// with float pixel access and row access through a codec of the same format.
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
#include "surface_buffer.h"

// SurfaceBuffer with the filter tests' own seeding and float access.
struct FilterSurface : SurfaceBuffer {
    using SurfaceBuffer::SurfaceBuffer;

    // Bytes from a simple generator, the same for the same seed (scrambled
    // first, so that neighbouring seeds start far apart).
    void Fill(uint32_t seed) { SurfaceBuffer::Fill(seed * 2654435761u + 12345u); }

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
