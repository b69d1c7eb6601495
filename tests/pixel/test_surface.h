// The codec tests' helpers: surfaces (SurfaceBuffer), FloatColor made,
// compared and printed, and format names for test case names.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "pixel/pixel_format.h"
#include "pixel/row_codec.h"
#include "format_name.h"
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
