// Block encoding of DXT1 ... DXT5. The colour endpoints are searched in a
// perceptually weighted space (luminance weights relative to green), alpha
// endpoints on the quantised alphas; indices are assigned by projection onto
// the endpoint line. Every step is one single-precision operation in a fixed
// order (the library is built without floating-point contraction), so every
// build and every vectorised path encodes to the same bytes.
#include <cstring>

#include "pixel/dither.h"
#include "pixel/dxt_block.h"
#include "pixel/dxt_constants.h"
#include "pixel/little_endian.h"
#include "pixel/quantize.h"

#if defined(__SSE2__) && !defined(MORVELAN_PIXEL_PLAIN)
#include <emmintrin.h>
#endif

namespace {

// Colour weights and their reciprocals: 0.2125 / 0.7154 and 0.0721 / 0.7154.
constexpr float kWeightR = 0.29703665f;   // 0x3E981530
constexpr float kWeightB = 0.10078278f;   // 0x3DCE6734
constexpr float kUnweightR = 3.3665881f;  // 0x4057762E
constexpr float kUnweightB = 9.9223299f;  // 0x411EC1DD

constexpr float kSmallestNormal = 1.1754944e-38f;
constexpr float kShortLine = 0.000244140625f;           // 2^-12: endpoints closer than this are not refined
constexpr float kColorConverged = 0.0000152587890625f;  // 2^-16
constexpr float kAlphaShortLine = 0.00390625f;          // 2^-8
constexpr float kAlphaConverged = 0.015625f;            // 2^-6
constexpr int kMaxRefinements = 8;

// Interpolation tables: palette entry k = first x A[k] + second x B[k], in
// order along the line; and the index each position is stored as.
constexpr float kColor4A[4] = {1.0f, 0.6666667f, 0.33333334f, 0.0f};
constexpr float kColor4B[4] = {0.0f, 0.33333334f, 0.6666667f, 1.0f};
constexpr float kColor3A[3] = {1.0f, 0.5f, 0.0f};
constexpr float kColor3B[3] = {0.0f, 0.5f, 1.0f};
constexpr uint32_t kColor4Index[4] = {0, 2, 3, 1};
constexpr uint32_t kColor3Index[3] = {0, 2, 1};

constexpr float kAlpha8A[8] = {1.0f,        6.0f / 7.0f, 5.0f / 7.0f, 4.0f / 7.0f,
                               3.0f / 7.0f, 2.0f / 7.0f, 1.0f / 7.0f, 0.0f};
constexpr float kAlpha8B[8] = {0.0f,        1.0f / 7.0f, 2.0f / 7.0f, 3.0f / 7.0f,
                               4.0f / 7.0f, 5.0f / 7.0f, 6.0f / 7.0f, 1.0f};
constexpr float kAlpha6A[6] = {1.0f, 0.8f, 0.6f, 0.4f, 0.2f, 0.0f};
constexpr float kAlpha6B[6] = {0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f};
constexpr uint32_t kAlpha8Index[8] = {0, 2, 3, 4, 5, 6, 7, 1};
constexpr uint32_t kAlpha6Index[6] = {0, 2, 3, 4, 5, 1};

constexpr uint32_t kColorBlockOffset = 8;  // colour block of the 16-byte formats

// Integer part of t, truncated toward zero; far out-of-range values (and NaN,
// which only hostile input brings) are pinned instead of being undefined.
inline int32_t IntegerPart(float t)
{
    return TruncateClamped(t, -(1 << 24), 1 << 24);
}

// The palette position nearest to t (the integer part of t + 0.5) within
// [0, last]; NaN, which only hostile texels bring, gives 0.
inline uint32_t NearestPosition(float t, uint32_t last)
{
    const int32_t position = IntegerPart(t + 0.5f);
    if (position <= 0) return 0;
    return uint32_t(position) > last ? last : uint32_t(position);
}

inline float Clamp01(float v)
{
    if (!(v > 0.0f)) return 0.0f;  // NaN included
    return v < 1.0f ? v : 1.0f;
}

// Spreads the error of texel i over the texels after it in the block: 7/16 to
// the right, and within the first three rows 3/16 below left, 5/16 below and
// 1/16 below right; nothing crosses the block's edges.
inline void DiffuseInBlock(float* errors, uint32_t i, float error)
{
    const uint32_t column = i & 3u;
    if (column != 3) errors[i + 1] = errors[i + 1] + error * kDiffuseNext;
    if (i < 12) {
        if (column != 0) errors[i + 3] = errors[i + 3] + error * kDiffuseBehind;
        errors[i + 4] = errors[i + 4] + error * kDiffuseBelow;
        if (column != 3) errors[i + 5] = errors[i + 5] + error * kDiffuseAhead;
    }
}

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
void QuantizedPoints(const FloatColor* texels, bool dither, ColorPoint* points)
{
    float errors[3][16] = {};
    for (uint32_t i = 0; i < kBlockTexels; ++i) {
        const float r = texels[i].R + errors[0][i];
        const float g = texels[i].G + errors[1][i];
        const float b = texels[i].B + errors[2][i];
        const float r5 = float(IntegerPart(r * 31.0f + 0.5f)) * kInv31;
        const float g6 = float(IntegerPart(g * 63.0f + 0.5f)) * kInv63;
        const float b5 = float(IntegerPart(b * 31.0f + 0.5f)) * kInv31;
        if (dither) {
            DiffuseInBlock(errors[0], i, r - r5);
            DiffuseInBlock(errors[1], i, g - g6);
            DiffuseInBlock(errors[2], i, b - b5);
        }
        points[i] = Weighted(r5, g6, b5);
    }
}

void WriteColorBlock(uint8_t* out, uint32_t color0, uint32_t color1, uint32_t indices)
{
    StoreLe16(out, uint16_t(color0));
    StoreLe16(out + 2, uint16_t(color1));
    StoreLe32(out + 4, indices);
}

void EncodeExplicitAlpha(const FloatColor* texels, uint8_t* out, bool dither)
{
    float errors[16] = {};
    uint32_t words[2] = {0, 0};
    for (uint32_t i = 0; i < kBlockTexels; ++i) {
        const float v = texels[i].A + errors[i];
        // Alphas outside [0, 1] keep to the nibble instead of spilling into
        // the neighbouring texel's bits.
        const int32_t q = TruncateClamped(v * 15.0f + 0.5f, 0, 15);
        if (dither) DiffuseInBlock(errors, i, v - float(q) * kInv15);
        words[i / 8] |= uint32_t(q) << (4 * (i % 8));
    }
    StoreLe32(out, words[0]);
    StoreLe32(out + 4, words[1]);
}

void EncodeInterpolatedAlpha(const FloatColor* texels, uint8_t* out, bool dither)
{
    // The alphas rounded to the 255 levels the endpoints can take.
    float q[16];
    float errors[16] = {};
    float minQ = 1.0f, maxQ = 0.0f;
    for (uint32_t i = 0; i < kBlockTexels; ++i) {
        const float v = texels[i].A + errors[i];
        q[i] = float(TruncateClamped(v * 255.0f + 0.5f, 0, 255)) * kInv255;
        if (dither) DiffuseInBlock(errors, i, v - q[i]);
        if (q[i] < minQ) minQ = q[i];
        if (q[i] > maxQ) maxQ = q[i];
    }
    std::memset(out, 0, 8);
    if (minQ == 1.0f) {
        out[0] = 0xFF;
        out[1] = 0xFF;
        return;
    }
    const uint32_t levels = (minQ == 0.0f || maxQ == 1.0f) ? 6 : 8;
    float lo = 0.0f, hi = 0.0f;
    FitAlphaEndpoints(q, levels, &lo, &hi);
    const uint32_t o = uint32_t(IntegerPart(lo * 255.0f + 0.5f));
    const uint32_t u = uint32_t(IntegerPart(hi * 255.0f + 0.5f));

    float palette[8];
    const uint32_t* positionToIndex = kAlpha6Index;
    if (levels == 8) {
        if (o == u) {
            out[0] = uint8_t(o);
            out[1] = uint8_t(o);
            return;
        }
        out[0] = uint8_t(u);
        out[1] = uint8_t(o);
        palette[0] = float(u) * kInv255;
        palette[1] = float(o) * kInv255;
        for (uint32_t j = 1; j <= 6; ++j) {
            const float sum = float(7 - j) * palette[0] + float(j) * palette[1];
            palette[j + 1] = sum * 0.14285715f;
        }
        positionToIndex = kAlpha8Index;
    } else {
        out[0] = uint8_t(o);
        out[1] = uint8_t(u);
        palette[0] = float(o) * kInv255;
        palette[1] = float(u) * kInv255;
        for (uint32_t j = 1; j <= 4; ++j) {
            const float sum = float(5 - j) * palette[0] + float(j) * palette[1];
            palette[j + 1] = sum * 0.2f;
        }
        palette[6] = 0.0f;
        palette[7] = 1.0f;
    }

    const float last = float(levels - 1);
    const float span = palette[1] - palette[0];
    const float s = span != 0.0f ? last / span : 0.0f;
    const float nearZero = palette[0] * 0.5f;
    const float nearOne = (palette[1] + 1.0f) * 0.5f;
    float indexErrors[16] = {};
    uint32_t words[2] = {0, 0};
    for (uint32_t i = 0; i < kBlockTexels; ++i) {
        const float v = texels[i].A + indexErrors[i];
        const float t = (v - palette[0]) * s;
        uint32_t index;
        if (t <= 0.0f) {
            index = (levels == 6 && v <= nearZero) ? 6 : 0;
        } else if (t >= last) {
            index = (levels == 6 && v >= nearOne) ? 7 : 1;
        } else {
            index = positionToIndex[NearestPosition(t, levels - 1)];
        }
        if (dither) DiffuseInBlock(indexErrors, i, v - palette[index]);
        words[i / 8] |= index << (3 * (i % 8));
    }
    out[2] = uint8_t(words[0]);
    out[3] = uint8_t(words[0] >> 8);
    out[4] = uint8_t(words[0] >> 16);
    out[5] = uint8_t(words[1]);
    out[6] = uint8_t(words[1] >> 8);
    out[7] = uint8_t(words[1] >> 16);
}

}  // namespace

namespace {

bool ChooseDiagonal(const float* sums, float length2, ColorPoint x, ColorPoint y, ColorPoint* first,
                    ColorPoint* second);

// The bounding box of the points, its corners exchanged to lie on the
// diagonal the points spread along. False when the endpoints are too close
// for refinement.
bool FitColorBox(const ColorPoint* points, ColorPoint* first, ColorPoint* second)
{
    ColorPoint x = points[0], y = points[0];
    for (uint32_t i = 1; i < kBlockTexels; ++i) {
        const ColorPoint& p = points[i];
        if (p.R < x.R) x.R = p.R;
        if (p.G < x.G) x.G = p.G;
        if (p.B < x.B) x.B = p.B;
        if (p.R > y.R) y.R = p.R;
        if (p.G > y.G) y.G = p.G;
        if (p.B > y.B) y.B = p.B;
    }
    *first = x;
    *second = y;
    const ColorPoint extent = Minus(y, x);
    const float length2 = Dot(extent, extent);
    if (length2 < kSmallestNormal) return false;

    // The box diagonal along which the points spread most: project each point
    // (relative to the centre, scaled by the box) on the four diagonals.
    const ColorPoint centre{(x.R + y.R) * 0.5f, (x.G + y.G) * 0.5f, (x.B + y.B) * 0.5f};
    const ColorPoint g{extent.R / length2, extent.G / length2, extent.B / length2};
    float sums[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (uint32_t i = 0; i < kBlockTexels; ++i) {
        const ColorPoint d = Minus(points[i], centre);
        const float px = d.R * g.R, py = d.G * g.G, pz = d.B * g.B;
        const float plus = px + py, minus = px - py;
        const float diagonals[4] = {plus + pz, plus - pz, minus + pz, minus - pz};
        for (int k = 0; k < 4; ++k) sums[k] = sums[k] + diagonals[k] * diagonals[k];
    }
    return ChooseDiagonal(sums, length2, x, y, first, second);
}

// Exchanges the box corners' blue and/or green so that they lie on the
// diagonal with the largest sum (the first on ties).
bool ChooseDiagonal(const float* sums, float length2, ColorPoint x, ColorPoint y, ColorPoint* first, ColorPoint* second)
{
    int best = 0;
    for (int k = 1; k < 4; ++k) {
        if (sums[k] > sums[best]) best = k;
    }
    if (best == 1 || best == 3) {
        const float b = x.B;
        x.B = y.B;
        y.B = b;
    }
    if (best == 2 || best == 3) {
        const float gg = x.G;
        x.G = y.G;
        y.G = gg;
    }
    *first = x;
    *second = y;
    return !(length2 < kShortLine);
}

// Least-squares refinement: moves each endpoint by the gradient over the
// curvature of the squared error of the points' nearest palette entries.
void RefineColorEndpoints(const ColorPoint* points, uint32_t colours, ColorPoint* first, ColorPoint* second)
{
    ColorPoint x = *first, y = *second;
    const float* tableA = colours == 3 ? kColor3A : kColor4A;
    const float* tableB = colours == 3 ? kColor3B : kColor4B;
    const float last = float(colours - 1);
    for (int iteration = 0; iteration < kMaxRefinements; ++iteration) {
        ColorPoint palette[4];
        for (uint32_t k = 0; k < colours; ++k) {
            palette[k] = ColorPoint{x.R * tableA[k] + y.R * tableB[k], x.G * tableA[k] + y.G * tableB[k],
                                    x.B * tableA[k] + y.B * tableB[k]};
        }
        const ColorPoint d = Minus(y, x);
        const float dd = Dot(d, d);
        if (dd < kShortLine) break;
        const float s = last / dd;
        ColorPoint gX{0.0f, 0.0f, 0.0f}, gY{0.0f, 0.0f, 0.0f};
        float hX = 0.0f, hY = 0.0f;
        for (uint32_t i = 0; i < kBlockTexels; ++i) {
            const ColorPoint& p = points[i];
            const float t = Dot(Minus(p, x), d) * s;
            uint32_t k;
            if (t >= last) {
                k = colours - 1;
            } else {
                const int32_t nearest = IntegerPart(t + 0.5f);
                k = nearest > 0 ? uint32_t(nearest) : 0;
            }
            const ColorPoint e = Minus(palette[k], p);
            const float a = tableA[k], b = tableB[k];
            gX.R = gX.R + e.R * a * 0.125f;
            gX.G = gX.G + e.G * a * 0.125f;
            gX.B = gX.B + e.B * a * 0.125f;
            gY.R = gY.R + e.R * b * 0.125f;
            gY.G = gY.G + e.G * b * 0.125f;
            gY.B = gY.B + e.B * b * 0.125f;
            hX = hX + a * a * 0.125f;
            hY = hY + b * b * 0.125f;
        }
        if (hX > 0.0f) x = ColorPoint{x.R - gX.R / hX, x.G - gX.G / hX, x.B - gX.B / hX};
        if (hY > 0.0f) y = ColorPoint{y.R - gY.R / hY, y.G - gY.G / hY, y.B - gY.B / hY};
        const bool converged = gX.R * gX.R < kColorConverged && gX.G * gX.G < kColorConverged &&
                               gX.B * gX.B < kColorConverged && gY.R * gY.R < kColorConverged &&
                               gY.G * gY.G < kColorConverged && gY.B * gY.B < kColorConverged;
        if (converged) break;
    }
    *first = x;
    *second = y;
}

}  // namespace

void FitColorEndpoints(const ColorPoint* points, uint32_t colours, ColorPoint* first, ColorPoint* second)
{
    if (FitColorBox(points, first, second)) RefineColorEndpoints(points, colours, first, second);
}

void FitAlphaEndpoints(const float* alphas, uint32_t levels, float* loOut, float* hiOut)
{
    float lo = 1.0f, hi = 0.0f;
    for (uint32_t i = 0; i < kBlockTexels; ++i) {
        const float v = alphas[i];
        if (levels == 8) {
            if (v < lo) lo = v;
            if (v > hi) hi = v;
        } else {
            // 0 and 1 are exact extra levels: fit the values between them.
            if (v > 0.0f && v < lo) lo = v;
            if (v < 1.0f && v > hi) hi = v;
        }
    }
    if (levels != 8 && lo == hi) hi = 1.0f;

    const float* tableA = levels == 8 ? kAlpha8A : kAlpha6A;
    const float* tableB = levels == 8 ? kAlpha8B : kAlpha6B;
    const float last = float(levels - 1);
    for (int iteration = 0; iteration < kMaxRefinements; ++iteration) {
        const float span = hi - lo;
        if (span < kAlphaShortLine) break;
        const float s = last / span;
        float palette[8];
        for (uint32_t k = 0; k < levels; ++k) palette[k] = lo * tableA[k] + hi * tableB[k];
        const float nearZero = lo * 0.5f;
        const float nearOne = (hi + 1.0f) * 0.5f;
        float gLo = 0.0f, hLo = 0.0f, gHi = 0.0f, hHi = 0.0f;
        for (uint32_t i = 0; i < kBlockTexels; ++i) {
            const float v = alphas[i];
            const float f = (v - lo) * s;
            // With six levels, values nearer 0 or 1 than to the line take
            // those exact levels and do not pull the endpoints.
            if (levels == 6 && ((f <= 0.0f && v <= nearZero) || (f >= last && v >= nearOne))) continue;
            uint32_t k;
            if (f <= 0.0f) {
                k = 0;
            } else if (f >= last) {
                k = levels - 1;
            } else {
                k = NearestPosition(f, levels - 1);
            }
            const float e = v - palette[k];
            gLo = gLo + e * tableA[k];
            hLo = hLo + tableA[k] * tableA[k];
            gHi = gHi + e * tableB[k];
            hHi = hHi + tableB[k] * tableB[k];
        }
        if (hLo > 0.0f) lo = lo + gLo / hLo;
        if (hHi > 0.0f) hi = hi + gHi / hHi;
        if (lo > hi) {
            const float t = lo;
            lo = hi;
            hi = t;
        }
        if (gLo * gLo < kAlphaConverged && gHi * gHi < kAlphaConverged) break;
    }
    *loOut = Clamp01(lo);
    *hiOut = Clamp01(hi);
}

namespace {

#if defined(__SSE2__) && !defined(MORVELAN_PIXEL_PLAIN)
// Four texels at a time, one texel per lane; without dither the texels are
// independent, and every lane does the scalar steps in the scalar order.

inline void LoadFour(const FloatColor* texels, __m128* r, __m128* g, __m128* b, __m128* a)
{
    const float* p = &texels[0].R;
    *r = _mm_loadu_ps(p);
    *g = _mm_loadu_ps(p + 4);
    *b = _mm_loadu_ps(p + 8);
    *a = _mm_loadu_ps(p + 12);
    _MM_TRANSPOSE4_PS(*r, *g, *b, *a);
}

// IntegerPart of each lane, as a float.
inline __m128 IntegerPartLanes(__m128 t)
{
    const __m128 clamped = _mm_min_ps(_mm_max_ps(t, _mm_set1_ps(-16777216.0f)), _mm_set1_ps(16777216.0f));
    return _mm_cvtepi32_ps(_mm_cvttps_epi32(clamped));
}

// QuantizedPoints without dither.
void QuantizedPointsLanes(const FloatColor* texels, ColorPoint* points)
{
    const __m128 half = _mm_set1_ps(0.5f);
    for (uint32_t i = 0; i < kBlockTexels; i += 4) {
        __m128 r, g, b, a;
        LoadFour(texels + i, &r, &g, &b, &a);
        r = _mm_mul_ps(IntegerPartLanes(_mm_add_ps(_mm_mul_ps(r, _mm_set1_ps(31.0f)), half)), _mm_set1_ps(kInv31));
        g = _mm_mul_ps(IntegerPartLanes(_mm_add_ps(_mm_mul_ps(g, _mm_set1_ps(63.0f)), half)), _mm_set1_ps(kInv63));
        b = _mm_mul_ps(IntegerPartLanes(_mm_add_ps(_mm_mul_ps(b, _mm_set1_ps(31.0f)), half)), _mm_set1_ps(kInv31));
        r = _mm_mul_ps(r, _mm_set1_ps(kWeightR));
        b = _mm_mul_ps(b, _mm_set1_ps(kWeightB));
        alignas(16) float rs[4], gs[4], bs[4];
        _mm_store_ps(rs, r);
        _mm_store_ps(gs, g);
        _mm_store_ps(bs, b);
        for (uint32_t k = 0; k < 4; ++k) points[i + k] = ColorPoint{rs[k], gs[k], bs[k]};
    }
}

// FitColorBox with one colour per register (lanes R, G, B and the four
// diagonal sums side by side): the same comparisons, products and sums.
bool FitColorBoxLanes(const ColorPoint* points, ColorPoint* first, ColorPoint* second)
{
    __m128 low = _mm_setr_ps(points[0].R, points[0].G, points[0].B, 0.0f), high = low;
    for (uint32_t i = 1; i < kBlockTexels; ++i) {
        const __m128 p = _mm_setr_ps(points[i].R, points[i].G, points[i].B, 0.0f);
        low = _mm_min_ps(p, low);    // p < low ? p : low
        high = _mm_max_ps(p, high);  // p > high ? p : high
    }
    alignas(16) float lows[4], highs[4];
    _mm_store_ps(lows, low);
    _mm_store_ps(highs, high);
    const ColorPoint x{lows[0], lows[1], lows[2]}, y{highs[0], highs[1], highs[2]};
    *first = x;
    *second = y;
    const ColorPoint extent = Minus(y, x);
    const float length2 = Dot(extent, extent);
    if (length2 < kSmallestNormal) return false;

    const __m128 centre = _mm_mul_ps(_mm_add_ps(low, high), _mm_set1_ps(0.5f));
    const __m128 g = _mm_div_ps(_mm_sub_ps(high, low), _mm_set1_ps(length2));
    const __m128 signY = _mm_castsi128_ps(_mm_setr_epi32(0, 0, int(0x80000000u), int(0x80000000u)));
    const __m128 signZ = _mm_castsi128_ps(_mm_setr_epi32(0, int(0x80000000u), 0, int(0x80000000u)));
    __m128 sums = _mm_setzero_ps();
    for (uint32_t i = 0; i < kBlockTexels; ++i) {
        const __m128 p = _mm_setr_ps(points[i].R, points[i].G, points[i].B, 0.0f);
        const __m128 q = _mm_mul_ps(_mm_sub_ps(p, centre), g);
        const __m128 px = _mm_shuffle_ps(q, q, _MM_SHUFFLE(0, 0, 0, 0));
        const __m128 py = _mm_xor_ps(_mm_shuffle_ps(q, q, _MM_SHUFFLE(1, 1, 1, 1)), signY);
        const __m128 pz = _mm_xor_ps(_mm_shuffle_ps(q, q, _MM_SHUFFLE(2, 2, 2, 2)), signZ);
        const __m128 diagonals = _mm_add_ps(_mm_add_ps(px, py), pz);
        sums = _mm_add_ps(sums, _mm_mul_ps(diagonals, diagonals));
    }
    alignas(16) float sum[4];
    _mm_store_ps(sum, sums);
    return ChooseDiagonal(sum, length2, x, y, first, second);
}

// The projection index of every texel without dither.
uint32_t ProjectIndicesLanes(const FloatColor* texels, const ColorPoint& p0, const ColorPoint& d, float s, float last,
                             bool threeColors, const uint32_t* positionToIndex)
{
    const __m128 zero = _mm_setzero_ps();
    const __m128 lastV = _mm_set1_ps(last);
    uint32_t indices = 0;
    for (uint32_t i = 0; i < kBlockTexels; i += 4) {
        __m128 r, g, b, a;
        LoadFour(texels + i, &r, &g, &b, &a);
        // The weighted texel plus its (zero) diffused error, as the scalar loop adds it.
        const __m128 cr = _mm_add_ps(_mm_mul_ps(r, _mm_set1_ps(kWeightR)), zero);
        const __m128 cg = _mm_add_ps(g, zero);
        const __m128 cb = _mm_add_ps(_mm_mul_ps(b, _mm_set1_ps(kWeightB)), zero);
        const __m128 sum = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(cr, _mm_set1_ps(p0.R)), _mm_set1_ps(d.R)),
                                      _mm_mul_ps(_mm_sub_ps(cg, _mm_set1_ps(p0.G)), _mm_set1_ps(d.G)));
        const __m128 t = _mm_mul_ps(_mm_add_ps(sum, _mm_mul_ps(_mm_sub_ps(cb, _mm_set1_ps(p0.B)), _mm_set1_ps(d.B))),
                                    _mm_set1_ps(s));
        const int low = _mm_movemask_ps(_mm_cmple_ps(t, zero));
        const int high = _mm_movemask_ps(_mm_cmpge_ps(t, lastV));
        const int transparent = threeColors ? _mm_movemask_ps(_mm_cmplt_ps(a, _mm_set1_ps(0.5f))) : 0;
        alignas(16) int32_t positions[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(positions),
                        _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(_mm_add_ps(t, _mm_set1_ps(0.5f)), zero), lastV)));
        for (uint32_t k = 0; k < 4; ++k) {
            const int bit = 1 << k;
            uint32_t index;
            if (transparent & bit) {
                index = 3;
            } else if (low & bit) {
                index = 0;
            } else if (high & bit) {
                index = 1;
            } else {
                index = positionToIndex[positions[k]];
            }
            indices |= index << (2 * (i + k));
        }
    }
    return indices;
}
constexpr bool kHaveTexelLanes = true;
#else
void QuantizedPointsLanes(const FloatColor* texels, ColorPoint* points)
{
    QuantizedPoints(texels, false, points);
}

bool FitColorBoxLanes(const ColorPoint* points, ColorPoint* first, ColorPoint* second)
{
    return FitColorBox(points, first, second);
}
constexpr bool kHaveTexelLanes = false;
#endif

}  // namespace

namespace {

// One colour block between the endpoint search and the rest of its encoding.
struct ColorBlockWork {
    const FloatColor* Texels;
    uint8_t* Out;
    bool Dither;
    uint32_t Colours;  // 3 or 4; 0 when the block is already written
    bool Refine;       // the endpoints still need refinement
    ColorPoint Points[16];
    ColorPoint First;
    ColorPoint Second;
};

// The mode, the fitting points and the box diagonal; the fixed all-transparent
// block is written at once.
void BeginColorBlock(const FloatColor* texels, uint8_t* out, bool allowTransparency, bool dither, bool lanes,
                     ColorBlockWork* w)
{
    w->Texels = texels;
    w->Out = out;
    w->Dither = dither;
    w->Colours = 4;
    w->Refine = false;
    if (allowTransparency) {
        uint32_t transparent = 0;
        for (uint32_t i = 0; i < kBlockTexels; ++i) transparent += texels[i].A < 0.5f ? 1 : 0;
        if (transparent == kBlockTexels) {
            WriteColorBlock(out, 0x0000, 0xFFFF, 0xFFFFFFFFu);
            w->Colours = 0;
            return;
        }
        if (transparent != 0) w->Colours = 3;
    }
    if (lanes && !dither) {
        QuantizedPointsLanes(texels, w->Points);
    } else {
        QuantizedPoints(texels, dither, w->Points);
    }
    w->Refine =
        lanes ? FitColorBoxLanes(w->Points, &w->First, &w->Second) : FitColorBox(w->Points, &w->First, &w->Second);
}

// Codes, palette and indices from the fitted endpoints.
void FinishColorBlock(const ColorBlockWork& w, bool lanes)
{
    if (w.Colours == 0) return;
    const FloatColor* texels = w.Texels;
    uint8_t* out = w.Out;
    const bool dither = w.Dither;
    const uint32_t colours = w.Colours;
    const uint32_t m = Code565(w.First);
    const uint32_t l = Code565(w.Second);
    if (colours == 4 && m == l) {
        WriteColorBlock(out, m, m, 0);
        return;
    }

    // Four-colour blocks need color0 > color1, three-colour ones color0 <= color1.
    const bool threeColors = colours == 3;
    const bool mFirst = (l < m) != threeColors;
    const uint32_t color0 = mFirst ? m : l;
    const uint32_t color1 = mFirst ? l : m;
    ColorPoint palette[4];
    palette[0] = WeightedCode(color0);
    palette[1] = WeightedCode(color1);
    if (threeColors) {
        palette[2] = Lerp(palette[0], palette[1], 0.5f);
        palette[3] = palette[0];  // transparent texels take index 3 without projection
    } else {
        palette[2] = Lerp(palette[0], palette[1], 0.33333334f);
        palette[3] = Lerp(palette[0], palette[1], 0.6666667f);
    }
    const ColorPoint d = Minus(palette[1], palette[0]);
    const float last = float(colours - 1);
    const float s = m == l ? 0.0f : last / Dot(d, d);
    const uint32_t* positionToIndex = threeColors ? kColor3Index : kColor4Index;
    if (kHaveTexelLanes && lanes && !dither) {
        WriteColorBlock(out, color0, color1,
                        ProjectIndicesLanes(texels, palette[0], d, s, last, threeColors, positionToIndex));
        return;
    }

    float errors[3][16] = {};
    uint32_t indices = 0;
    for (uint32_t i = 0; i < kBlockTexels; ++i) {
        if (threeColors && texels[i].A < 0.5f) {
            indices |= 3u << (2 * i);
            continue;
        }
        const ColorPoint w = Weighted(texels[i].R, texels[i].G, texels[i].B);
        const ColorPoint c{w.R + errors[0][i], w.G + errors[1][i], w.B + errors[2][i]};
        const float t = Dot(Minus(c, palette[0]), d) * s;
        uint32_t index;
        if (t <= 0.0f) {
            index = 0;
        } else if (t >= last) {
            index = 1;
        } else {
            index = positionToIndex[NearestPosition(t, colours - 1)];
        }
        if (dither) {
            const ColorPoint e = Minus(c, palette[index]);
            DiffuseInBlock(errors[0], i, e.R);
            DiffuseInBlock(errors[1], i, e.G);
            DiffuseInBlock(errors[2], i, e.B);
        }
        indices |= index << (2 * i);
    }
    WriteColorBlock(out, color0, color1, indices);
}

}  // namespace

void EncodeColorBlock(const FloatColor* texels, uint8_t* out, bool allowTransparency, bool dither)
{
    ColorBlockWork work;
    BeginColorBlock(texels, out, allowTransparency, dither, false, &work);
    if (work.Refine) RefineColorEndpoints(work.Points, work.Colours, &work.First, &work.Second);
    FinishColorBlock(work, false);
}

namespace {

// Texels of a block prepared for its colour block: the DXT1 alpha pre-pass
// (dithered), or the premultiplied copy of DXT2 and DXT4.
enum class BlockKind : uint32_t { Dxt1, Dxt2, Dxt3, Dxt4, Dxt5 };

constexpr uint32_t BlockBytesOf(BlockKind kind)
{
    return kind == BlockKind::Dxt1 ? 8 : 16;
}

// Writes the alpha part of a block (if any) and starts its colour block.
// `copy` holds the texels the colour block is encoded from when they differ
// from the input; it must live until FinishColorBlock.
template <BlockKind Kind>
void BeginBlock(const FloatColor* texels, uint8_t* block, bool dither, bool lanes, FloatColor* copy,
                ColorBlockWork* work)
{
    if (Kind == BlockKind::Dxt1) {
        if (!dither) {
            BeginColorBlock(texels, block, true, false, lanes, work);
            return;
        }
        // Dithered: alpha goes to 0 or 1 first, with its error spread in the block.
        float errors[16] = {};
        for (uint32_t i = 0; i < kBlockTexels; ++i) {
            copy[i] = texels[i];
            const float v = texels[i].A + errors[i];
            const float q = float(IntegerPart(v + 0.5f));
            copy[i].A = q;
            DiffuseInBlock(errors, i, v - q);
        }
        BeginColorBlock(copy, block, true, true, lanes, work);
        return;
    }
    if (Kind == BlockKind::Dxt2 || Kind == BlockKind::Dxt4) {
        std::memcpy(copy, texels, sizeof(FloatColor) * kBlockTexels);
        Premultiply(copy);
        texels = copy;
    }
    if (Kind == BlockKind::Dxt2 || Kind == BlockKind::Dxt3) {
        EncodeExplicitAlpha(texels, block, dither);
    } else {
        EncodeInterpolatedAlpha(texels, block, dither);
    }
    BeginColorBlock(texels, block + kColorBlockOffset, false, dither, lanes, work);
}

#if defined(__SSE2__) && !defined(MORVELAN_PIXEL_PLAIN)
constexpr bool kHaveLanes = true;

inline __m128 Select(__m128 mask, __m128 yes, __m128 no)
{
    return _mm_or_ps(_mm_and_ps(mask, yes), _mm_andnot_ps(mask, no));
}

// RefineColorEndpoints for up to four blocks at once, one block per lane:
// every lane does the scalar loop's operations in the scalar loop's order,
// and stops where the scalar loop would stop, so each block gets the same
// endpoints to the bit.
void RefineColorEndpointsLanes(ColorBlockWork** work, uint32_t count)
{
    alignas(16) float pr[16][4], pg[16][4], pb[16][4];
    alignas(16) float xs[3][4], ys[3][4], lasts[4];
    const float* tablesA[4];
    const float* tablesB[4];
    int active = 0;
    for (uint32_t lane = 0; lane < 4; ++lane) {
        // Unused lanes repeat lane 0 and stay inactive.
        const ColorBlockWork& w = *work[lane < count ? lane : 0];
        if (lane < count && w.Refine) active |= 1 << lane;
        for (uint32_t i = 0; i < kBlockTexels; ++i) {
            pr[i][lane] = w.Points[i].R;
            pg[i][lane] = w.Points[i].G;
            pb[i][lane] = w.Points[i].B;
        }
        xs[0][lane] = w.First.R;
        xs[1][lane] = w.First.G;
        xs[2][lane] = w.First.B;
        ys[0][lane] = w.Second.R;
        ys[1][lane] = w.Second.G;
        ys[2][lane] = w.Second.B;
        const bool three = w.Colours == 3;
        lasts[lane] = three ? 2.0f : 3.0f;
        tablesA[lane] = three ? kColor3A : kColor4A;
        tablesB[lane] = three ? kColor3B : kColor4B;
    }
    const int lanesToWrite = active;
    __m128 xr = _mm_load_ps(xs[0]), xg = _mm_load_ps(xs[1]), xb = _mm_load_ps(xs[2]);
    __m128 yr = _mm_load_ps(ys[0]), yg = _mm_load_ps(ys[1]), yb = _mm_load_ps(ys[2]);
    const __m128 last = _mm_load_ps(lasts);
    const __m128 eighth = _mm_set1_ps(0.125f);
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 lowest = _mm_set1_ps(-16777216.0f), highest = _mm_set1_ps(16777216.0f);
    const __m128 zero = _mm_setzero_ps();
    const __m128 shortLine = _mm_set1_ps(kShortLine);
    const __m128 converged = _mm_set1_ps(kColorConverged);
    const __m128i lastIndex = _mm_cvttps_epi32(last);
    for (int iteration = 0; iteration < kMaxRefinements && active != 0; ++iteration) {
        const __m128 dr = _mm_sub_ps(yr, xr), dg = _mm_sub_ps(yg, xg), db = _mm_sub_ps(yb, xb);
        const __m128 dd = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dr, dr), _mm_mul_ps(dg, dg)), _mm_mul_ps(db, db));
        active &= ~_mm_movemask_ps(_mm_cmplt_ps(dd, shortLine));
        if (active == 0) break;
        const __m128 s = _mm_div_ps(last, dd);
        __m128 gxr = zero, gxg = zero, gxb = zero, gyr = zero, gyg = zero, gyb = zero, hx = zero, hy = zero;
        for (uint32_t i = 0; i < kBlockTexels; ++i) {
            const __m128 qr = _mm_load_ps(pr[i]), qg = _mm_load_ps(pg[i]), qb = _mm_load_ps(pb[i]);
            const __m128 sum = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(qr, xr), dr), _mm_mul_ps(_mm_sub_ps(qg, xg), dg));
            const __m128 t = _mm_mul_ps(_mm_add_ps(sum, _mm_mul_ps(_mm_sub_ps(qb, xb), db)), s);
            // k = last if t >= last, else the integer part of t + 0.5, not below 0.
            __m128i nearest = _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(_mm_add_ps(t, half), lowest), highest));
            nearest = _mm_and_si128(nearest, _mm_cmpgt_epi32(nearest, _mm_setzero_si128()));
            const __m128i atEnd = _mm_castps_si128(_mm_cmpge_ps(t, last));
            const __m128i k = _mm_or_si128(_mm_and_si128(atEnd, lastIndex), _mm_andnot_si128(atEnd, nearest));
            alignas(16) int32_t ks[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(ks), k);
            const __m128 a = _mm_setr_ps(tablesA[0][ks[0]], tablesA[1][ks[1]], tablesA[2][ks[2]], tablesA[3][ks[3]]);
            const __m128 b = _mm_setr_ps(tablesB[0][ks[0]], tablesB[1][ks[1]], tablesB[2][ks[2]], tablesB[3][ks[3]]);
            const __m128 er = _mm_sub_ps(_mm_add_ps(_mm_mul_ps(xr, a), _mm_mul_ps(yr, b)), qr);
            const __m128 eg = _mm_sub_ps(_mm_add_ps(_mm_mul_ps(xg, a), _mm_mul_ps(yg, b)), qg);
            const __m128 eb = _mm_sub_ps(_mm_add_ps(_mm_mul_ps(xb, a), _mm_mul_ps(yb, b)), qb);
            gxr = _mm_add_ps(gxr, _mm_mul_ps(_mm_mul_ps(er, a), eighth));
            gxg = _mm_add_ps(gxg, _mm_mul_ps(_mm_mul_ps(eg, a), eighth));
            gxb = _mm_add_ps(gxb, _mm_mul_ps(_mm_mul_ps(eb, a), eighth));
            gyr = _mm_add_ps(gyr, _mm_mul_ps(_mm_mul_ps(er, b), eighth));
            gyg = _mm_add_ps(gyg, _mm_mul_ps(_mm_mul_ps(eg, b), eighth));
            gyb = _mm_add_ps(gyb, _mm_mul_ps(_mm_mul_ps(eb, b), eighth));
            hx = _mm_add_ps(hx, _mm_mul_ps(_mm_mul_ps(a, a), eighth));
            hy = _mm_add_ps(hy, _mm_mul_ps(_mm_mul_ps(b, b), eighth));
        }
        const __m128 laneActive = _mm_castsi128_ps(_mm_cmpeq_epi32(
            _mm_and_si128(_mm_set1_epi32(active), _mm_setr_epi32(1, 2, 4, 8)), _mm_setr_epi32(1, 2, 4, 8)));
        const __m128 moveX = _mm_and_ps(laneActive, _mm_cmpgt_ps(hx, zero));
        const __m128 moveY = _mm_and_ps(laneActive, _mm_cmpgt_ps(hy, zero));
        xr = Select(moveX, _mm_sub_ps(xr, _mm_div_ps(gxr, hx)), xr);
        xg = Select(moveX, _mm_sub_ps(xg, _mm_div_ps(gxg, hx)), xg);
        xb = Select(moveX, _mm_sub_ps(xb, _mm_div_ps(gxb, hx)), xb);
        yr = Select(moveY, _mm_sub_ps(yr, _mm_div_ps(gyr, hy)), yr);
        yg = Select(moveY, _mm_sub_ps(yg, _mm_div_ps(gyg, hy)), yg);
        yb = Select(moveY, _mm_sub_ps(yb, _mm_div_ps(gyb, hy)), yb);
        __m128 done = _mm_cmplt_ps(_mm_mul_ps(gxr, gxr), converged);
        done = _mm_and_ps(done, _mm_cmplt_ps(_mm_mul_ps(gxg, gxg), converged));
        done = _mm_and_ps(done, _mm_cmplt_ps(_mm_mul_ps(gxb, gxb), converged));
        done = _mm_and_ps(done, _mm_cmplt_ps(_mm_mul_ps(gyr, gyr), converged));
        done = _mm_and_ps(done, _mm_cmplt_ps(_mm_mul_ps(gyg, gyg), converged));
        done = _mm_and_ps(done, _mm_cmplt_ps(_mm_mul_ps(gyb, gyb), converged));
        active &= ~_mm_movemask_ps(done);
    }
    _mm_store_ps(xs[0], xr);
    _mm_store_ps(xs[1], xg);
    _mm_store_ps(xs[2], xb);
    _mm_store_ps(ys[0], yr);
    _mm_store_ps(ys[1], yg);
    _mm_store_ps(ys[2], yb);
    for (uint32_t lane = 0; lane < count; ++lane) {
        if (!(lanesToWrite & (1 << lane))) continue;
        work[lane]->First = ColorPoint{xs[0][lane], xs[1][lane], xs[2][lane]};
        work[lane]->Second = ColorPoint{ys[0][lane], ys[1][lane], ys[2][lane]};
    }
}
#else
constexpr bool kHaveLanes = false;

void RefineColorEndpointsLanes(ColorBlockWork** work, uint32_t count)
{
    for (uint32_t lane = 0; lane < count; ++lane) {
        ColorBlockWork& w = *work[lane];
        if (w.Refine) RefineColorEndpoints(w.Points, w.Colours, &w.First, &w.Second);
    }
}
#endif

// Encodes `count` consecutive blocks, four at a time through the lanes when
// `Lanes` is set, else one at a time through the plain refinement.
template <BlockKind Kind, bool Lanes>
void EncodeBlocksOf(const FloatColor* texels, uint8_t* blocks, uint32_t count, bool dither)
{
    constexpr uint32_t kGroup = Lanes ? 4 : 1;
    FloatColor copies[kGroup][16];
    ColorBlockWork work[kGroup];
    ColorBlockWork* pointers[kGroup];
    for (uint32_t first = 0; first < count; first += kGroup) {
        const uint32_t n = count - first < kGroup ? count - first : kGroup;
        for (uint32_t j = 0; j < n; ++j) {
            const size_t block = size_t(first) + j;
            BeginBlock<Kind>(texels + block * kBlockTexels, blocks + block * BlockBytesOf(Kind), dither, Lanes,
                             copies[j], &work[j]);
            pointers[j] = &work[j];
        }
        if (Lanes) {
            RefineColorEndpointsLanes(pointers, n);
        } else if (work[0].Refine) {
            RefineColorEndpoints(work[0].Points, work[0].Colours, &work[0].First, &work[0].Second);
        }
        for (uint32_t j = 0; j < n; ++j) FinishColorBlock(work[j], Lanes);
    }
}

}  // namespace

void EncodeBlockDxt1(const FloatColor* texels, uint8_t* block, bool dither)
{
    EncodeBlocksOf<BlockKind::Dxt1, false>(texels, block, 1, dither);
}

void EncodeBlockDxt2(const FloatColor* texels, uint8_t* block, bool dither)
{
    EncodeBlocksOf<BlockKind::Dxt2, false>(texels, block, 1, dither);
}

void EncodeBlockDxt3(const FloatColor* texels, uint8_t* block, bool dither)
{
    EncodeBlocksOf<BlockKind::Dxt3, false>(texels, block, 1, dither);
}

void EncodeBlockDxt4(const FloatColor* texels, uint8_t* block, bool dither)
{
    EncodeBlocksOf<BlockKind::Dxt4, false>(texels, block, 1, dither);
}

void EncodeBlockDxt5(const FloatColor* texels, uint8_t* block, bool dither)
{
    EncodeBlocksOf<BlockKind::Dxt5, false>(texels, block, 1, dither);
}

void EncodeBlocksDxt1(const FloatColor* texels, uint8_t* blocks, uint32_t count, bool dither)
{
    EncodeBlocksOf<BlockKind::Dxt1, kHaveLanes>(texels, blocks, count, dither);
}

void EncodeBlocksDxt2(const FloatColor* texels, uint8_t* blocks, uint32_t count, bool dither)
{
    EncodeBlocksOf<BlockKind::Dxt2, kHaveLanes>(texels, blocks, count, dither);
}

void EncodeBlocksDxt3(const FloatColor* texels, uint8_t* blocks, uint32_t count, bool dither)
{
    EncodeBlocksOf<BlockKind::Dxt3, kHaveLanes>(texels, blocks, count, dither);
}

void EncodeBlocksDxt4(const FloatColor* texels, uint8_t* blocks, uint32_t count, bool dither)
{
    EncodeBlocksOf<BlockKind::Dxt4, kHaveLanes>(texels, blocks, count, dither);
}

void EncodeBlocksDxt5(const FloatColor* texels, uint8_t* blocks, uint32_t count, bool dither)
{
    EncodeBlocksOf<BlockKind::Dxt5, kHaveLanes>(texels, blocks, count, dither);
}
