// The colour endpoint search of the DXT encoder, in a perceptually weighted
// space: fitting points, the bounding-box diagonal and least-squares refinement.
#pragma once

#include <cstdint>

#include "pixel/dxt_block.h"
#include "pixel/dxt_constants.h"
#include "pixel/dxt_encode_steps.h"

// Colour weights (luminance weights relative to green) and their reciprocals:
// 0.2125 / 0.7154 and 0.0721 / 0.7154.
inline constexpr float kWeightR = 0.29703665f;   // 0x3E981530
inline constexpr float kWeightB = 0.10078278f;   // 0x3DCE6734
inline constexpr float kUnweightR = 3.3665881f;  // 0x4057762E
inline constexpr float kUnweightB = 9.9223299f;  // 0x411EC1DD

inline constexpr float kSmallestNormal = 1.1754944e-38f;
inline constexpr float kShortLine = 0.000244140625f;           // 2^-12: endpoints closer than this are not refined
inline constexpr float kColorConverged = 0.0000152587890625f;  // 2^-16
inline constexpr int kMaxColorRefinements = 8;

// Interpolation tables: palette entry k = first x A[k] + second x B[k], in
// order along the line; and the index each position is stored as.
inline constexpr float kColor4A[4] = {1.0f, 0.6666667f, 0.33333334f, 0.0f};
inline constexpr float kColor4B[4] = {0.0f, 0.33333334f, 0.6666667f, 1.0f};
inline constexpr float kColor3A[3] = {1.0f, 0.5f, 0.0f};
inline constexpr float kColor3B[3] = {0.0f, 0.5f, 1.0f};
inline constexpr uint32_t kColor4Index[4] = {0, 2, 3, 1};
inline constexpr uint32_t kColor3Index[3] = {0, 2, 1};

// One block's endpoint search in progress.
struct ColorFit {
    uint32_t Colors;  // palette entries, 3 or 4; 0 when the block needed no search (it is written)
    bool Refine;      // the endpoints still need refinement
    ColorPoint Points[16];
    ColorPoint First;
    ColorPoint Second;
};

inline float Dot(const ColorPoint& a, const ColorPoint& b)
{
    const float r = a.R * b.R;
    const float g = a.G * b.G;
    const float b2 = a.B * b.B;
    const float sum = r + g;
    return sum + b2;
}

inline ColorPoint Minus(const ColorPoint& a, const ColorPoint& b)
{
    return ColorPoint{a.R - b.R, a.G - b.G, a.B - b.B};
}

inline ColorPoint Weighted(float r, float g, float b)
{
    return ColorPoint{r * kWeightR, g, b * kWeightB};
}

// 5:6:5 code of an unweighted colour clamped to [0, 1].
inline uint32_t Code565(const ColorPoint& weighted)
{
    const float r = Clamp01(weighted.R * kUnweightR);
    const float g = Clamp01(weighted.G);
    const float b = Clamp01(weighted.B * kUnweightB);
    const uint32_t r5 = uint32_t(IntegerPart(r * 31.0f + 0.5f));
    const uint32_t g6 = uint32_t(IntegerPart(g * 63.0f + 0.5f));
    const uint32_t b5 = uint32_t(IntegerPart(b * 31.0f + 0.5f));
    return (r5 << 11) | (g6 << 5) | b5;
}

// The weighted colour a 5:6:5 code decodes to.
inline ColorPoint WeightedCode(uint32_t code)
{
    return Weighted(float((code >> 11) & 0x1F) * kInv31, float((code >> 5) & 0x3F) * kInv63,
                    float(code & 0x1F) * kInv31);
}

inline ColorPoint Lerp(const ColorPoint& from, const ColorPoint& to, float weight)
{
    const ColorPoint difference = Minus(to, from);
    return ColorPoint{from.R + difference.R * weight, from.G + difference.G * weight, from.B + difference.B * weight};
}

// The fitting points: each texel rounded to 5:6:5 in raster order (with the
// rounding error spread in the block when dithering), then weighted.
void QuantizedPoints(const FloatColor* texels, bool dither, ColorPoint* points);

// The bounding box of the points, its corners exchanged to lie on the
// diagonal the points spread along. False when the endpoints are too close
// for refinement.
bool FitColorBox(const ColorPoint* points, ColorPoint* first, ColorPoint* second);

// Exchanges the box corners' (x, y) blue and/or green so that they lie on the
// diagonal with the largest of the four `sums` (the first on ties); false when
// the squared box diagonal `length2` is too short for refinement.
bool ChooseDiagonal(const float* sums, float length2, ColorPoint x, ColorPoint y, ColorPoint* first,
                    ColorPoint* second);

// Least-squares refinement: moves each endpoint by the gradient over the
// curvature of the squared error of the points' nearest palette entries
// (`colors` of them, 3 or 4), at most kMaxColorRefinements times.
void RefineColorEndpoints(const ColorPoint* points, uint32_t colors, ColorPoint* first, ColorPoint* second);
