// FloatColor arithmetic for the filters' inner loops: one __m128 per pixel
// where SSE2 is available, four scalar operations otherwise. Both round each
// channel's operation to single precision alike, so results are the same
// bit for bit.
#pragma once

#include "pixel/surface_region.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#define MORVELAN_FILTER_SSE2 1
#endif

#if defined(MORVELAN_FILTER_SSE2)

struct ColorVec {
    __m128 v;
};
inline ColorVec LoadColor(const FloatColor& c)
{
    return ColorVec{_mm_loadu_ps(&c.R)};
}
inline void StoreColor(FloatColor& c, ColorVec a)
{
    _mm_storeu_ps(&c.R, a.v);
}
inline ColorVec ZeroColor()
{
    return ColorVec{_mm_setzero_ps()};
}
inline ColorVec Add(ColorVec a, ColorVec b)
{
    return ColorVec{_mm_add_ps(a.v, b.v)};
}
inline ColorVec Scale(ColorVec a, float s)
{
    return ColorVec{_mm_mul_ps(a.v, _mm_set1_ps(s))};
}
// max(v, low) then min(v, high) per channel; a NaN channel becomes low.
inline ColorVec Clamp(ColorVec a, const FloatColor& low, const FloatColor& high)
{
    return ColorVec{_mm_min_ps(_mm_max_ps(a.v, _mm_loadu_ps(&low.R)), _mm_loadu_ps(&high.R))};
}

#else

struct ColorVec {
    FloatColor v;
};
inline ColorVec LoadColor(const FloatColor& c)
{
    return ColorVec{c};
}
inline void StoreColor(FloatColor& c, ColorVec a)
{
    c = a.v;
}
inline ColorVec ZeroColor()
{
    return ColorVec{FloatColor{0.0f, 0.0f, 0.0f, 0.0f}};
}
inline ColorVec Add(ColorVec a, ColorVec b)
{
    return ColorVec{FloatColor{a.v.R + b.v.R, a.v.G + b.v.G, a.v.B + b.v.B, a.v.A + b.v.A}};
}
inline ColorVec Scale(ColorVec a, float s)
{
    return ColorVec{FloatColor{a.v.R * s, a.v.G * s, a.v.B * s, a.v.A * s}};
}
inline float ClampChannel(float v, float low, float high)
{
    v = v > low ? v : low;
    return v < high ? v : high;
}
inline ColorVec Clamp(ColorVec a, const FloatColor& low, const FloatColor& high)
{
    return ColorVec{FloatColor{ClampChannel(a.v.R, low.R, high.R), ClampChannel(a.v.G, low.G, high.G),
                               ClampChannel(a.v.B, low.B, high.B), ClampChannel(a.v.A, low.A, high.A)}};
}

#endif

// a * s, added to acc: acc + (a * s), each step rounded.
inline ColorVec AddScaled(ColorVec acc, ColorVec a, float s)
{
    return Add(acc, Scale(a, s));
}
