// Block encoding of DXT1 ... DXT5. The colour endpoints are searched in a
// perceptually weighted space (luminance weights relative to green), alpha
// endpoints on the quantised alphas; indices are assigned by projection onto
// the endpoint line. Every step is one single-precision operation in a fixed
// order (the library is built without floating-point contraction), so every
// build and every vectorised path encodes to the same bytes.
#include <cstring>

#include "pixel/dither.h"
#include "pixel/dxt_block.h"
#include "pixel/little_endian.h"
#include "pixel/quantize.h"

namespace {

constexpr float kInv31 = 0.032258064f;   // 1/31
constexpr float kInv63 = 0.015873017f;   // 1/63
constexpr float kInv15 = 0.06666667f;    // 1/15
constexpr float kInv255 = 0.003921569f;  // 1/255 (bit pattern 0x3B808081)

// Colour weights and their reciprocals: 0.2125 / 0.7154 and 0.0721 / 0.7154.
constexpr float kWeightR = 0.29703665f;       // 0x3E981530
constexpr float kWeightB = 0.10078278f;       // 0x3DCE6734
constexpr float kUnweightR = 3.3665881f;      // 0x4057762E
constexpr float kUnweightB = 9.9223299f;      // 0x411EC1DD

constexpr float kSmallestNormal = 1.1754944e-38f;
constexpr float kShortLine = 0.000244140625f;     // 2^-12: endpoints closer than this are not refined
constexpr float kColorConverged = 0.0000152587890625f;  // 2^-16
constexpr float kAlphaShortLine = 0.00390625f;    // 2^-8
constexpr float kAlphaConverged = 0.015625f;      // 2^-6
constexpr int kMaxRefinements = 8;

// Interpolation tables: palette entry k = first x A[k] + second x B[k], in
// order along the line; and the index each position is stored as.
constexpr float kColor4A[4] = {1.0f, 0.6666667f, 0.33333334f, 0.0f};
constexpr float kColor4B[4] = {0.0f, 0.33333334f, 0.6666667f, 1.0f};
constexpr float kColor3A[3] = {1.0f, 0.5f, 0.0f};
constexpr float kColor3B[3] = {0.0f, 0.5f, 1.0f};
constexpr uint32_t kColor4Index[4] = {0, 2, 3, 1};
constexpr uint32_t kColor3Index[3] = {0, 2, 1};

constexpr float kAlpha8A[8] = {1.0f, 6.0f / 7.0f, 5.0f / 7.0f, 4.0f / 7.0f, 3.0f / 7.0f, 2.0f / 7.0f, 1.0f / 7.0f, 0.0f};
constexpr float kAlpha8B[8] = {0.0f, 1.0f / 7.0f, 2.0f / 7.0f, 3.0f / 7.0f, 4.0f / 7.0f, 5.0f / 7.0f, 6.0f / 7.0f, 1.0f};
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
            index = positionToIndex[IntegerPart(t + 0.5f)];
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

void FitColorEndpoints(const ColorPoint* points, uint32_t colours, ColorPoint* first, ColorPoint* second)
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
    if (length2 < kSmallestNormal) return;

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
    if (length2 < kShortLine) return;

    // Least-squares refinement: move each endpoint by the gradient over the
    // curvature of the squared error of the points' nearest palette entries.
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
                k = uint32_t(IntegerPart(f + 0.5f));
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

void EncodeColorBlock(const FloatColor* texels, uint8_t* out, bool allowTransparency, bool dither)
{
    uint32_t colours = 4;
    if (allowTransparency) {
        uint32_t transparent = 0;
        for (uint32_t i = 0; i < kBlockTexels; ++i) transparent += texels[i].A < 0.5f ? 1 : 0;
        if (transparent == kBlockTexels) {
            WriteColorBlock(out, 0x0000, 0xFFFF, 0xFFFFFFFFu);
            return;
        }
        if (transparent != 0) colours = 3;
    }
    ColorPoint points[16];
    QuantizedPoints(texels, dither, points);
    ColorPoint x, y;
    FitColorEndpoints(points, colours, &x, &y);
    const uint32_t m = Code565(x);
    const uint32_t l = Code565(y);
    if (colours == 4 && m == l) {
        WriteColorBlock(out, m, m, 0);
        return;
    }

    // Four-colour blocks need color0 > color1, three-colour ones color0 <= color1.
    const bool threeColours = colours == 3;
    const bool mFirst = (l < m) != threeColours;
    const uint32_t color0 = mFirst ? m : l;
    const uint32_t color1 = mFirst ? l : m;
    ColorPoint palette[4];
    palette[0] = WeightedCode(color0);
    palette[1] = WeightedCode(color1);
    if (threeColours) {
        palette[2] = Lerp(palette[0], palette[1], 0.5f);
        palette[3] = palette[0];  // transparent texels take index 3 without projection
    } else {
        palette[2] = Lerp(palette[0], palette[1], 0.33333334f);
        palette[3] = Lerp(palette[0], palette[1], 0.6666667f);
    }
    const ColorPoint d = Minus(palette[1], palette[0]);
    const float last = float(colours - 1);
    const float s = m == l ? 0.0f : last / Dot(d, d);
    const uint32_t* positionToIndex = threeColours ? kColor3Index : kColor4Index;

    float errors[3][16] = {};
    uint32_t indices = 0;
    for (uint32_t i = 0; i < kBlockTexels; ++i) {
        if (threeColours && texels[i].A < 0.5f) {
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
            index = positionToIndex[IntegerPart(t + 0.5f)];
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

void EncodeBlockDxt1(const FloatColor* texels, uint8_t* block, bool dither)
{
    if (!dither) {
        EncodeColorBlock(texels, block, true, false);
        return;
    }
    // Dithered: alpha goes to 0 or 1 first, with its error spread in the block.
    FloatColor copy[16];
    float errors[16] = {};
    for (uint32_t i = 0; i < kBlockTexels; ++i) {
        copy[i] = texels[i];
        const float v = texels[i].A + errors[i];
        const float q = float(IntegerPart(v + 0.5f));
        copy[i].A = q;
        DiffuseInBlock(errors, i, v - q);
    }
    EncodeColorBlock(copy, block, true, true);
}

void EncodeBlockDxt2(const FloatColor* texels, uint8_t* block, bool dither)
{
    FloatColor copy[16];
    std::memcpy(copy, texels, sizeof copy);
    Premultiply(copy);
    EncodeBlockDxt3(copy, block, dither);
}

void EncodeBlockDxt3(const FloatColor* texels, uint8_t* block, bool dither)
{
    EncodeExplicitAlpha(texels, block, dither);
    EncodeColorBlock(texels, block + kColorBlockOffset, false, dither);
}

void EncodeBlockDxt4(const FloatColor* texels, uint8_t* block, bool dither)
{
    FloatColor copy[16];
    std::memcpy(copy, texels, sizeof copy);
    Premultiply(copy);
    EncodeBlockDxt5(copy, block, dither);
}

void EncodeBlockDxt5(const FloatColor* texels, uint8_t* block, bool dither)
{
    EncodeInterpolatedAlpha(texels, block, dither);
    EncodeColorBlock(texels, block + kColorBlockOffset, false, dither);
}
