// Colour endpoint search of the DXT encoder. Every step is one
// single-precision operation in a fixed order (the library is built without
// floating-point contraction), so every build finds the same endpoints.
#include "pixel/dxt_color_fit.h"

void QuantizedPoints(const FloatColor* texels, bool dither, ColorPoint* points)
{
    // Each texel adds the error that earlier texels diffused into its slot. The slots stay zero
    // without dither, so the points are then plain per-texel rounding.
    float errors[3][16] = {};
    for (uint32_t i = 0; i < kBlockTexels; ++i) {
        const float r = texels[i].R + errors[0][i];
        const float g = texels[i].G + errors[1][i];
        const float b = texels[i].B + errors[2][i];
        // Rounds to the decoder's 5:6:5 levels, for example r = 0.5 gives 0.5 * 31 + 0.5 = 16, so
        // the point is 16/31.
        const float r5 = float(IntegerPart(r * 31.0f + 0.5f)) * kInv31;
        const float g6 = float(IntegerPart(g * 63.0f + 0.5f)) * kInv63;
        const float b5 = float(IntegerPart(b * 31.0f + 0.5f)) * kInv31;
        if (dither) {
            // The error is taken against the dithered value r, not the original texel, so errors
            // carried from earlier texels keep propagating.
            DiffuseInBlock(errors[0], i, r - r5);
            DiffuseInBlock(errors[1], i, g - g6);
            DiffuseInBlock(errors[2], i, b - b5);
        }
        points[i] = Weighted(r5, g6, b5);
    }
}

bool FitColorBox(const ColorPoint* points, ColorPoint* first, ColorPoint* second)
{
    // The min and max corners both start at point 0, so the loop compares only the other 15
    // points.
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
    // When all 16 points coincide, the box is a single point: first and second are that point, and
    // refinement is skipped.
    if (length2 < kSmallestNormal) return false;

    // The box diagonal along which the points spread most: project each point
    // (relative to the centre, scaled by the box) on the four diagonals.
    const ColorPoint centre{(x.R + y.R) * 0.5f, (x.G + y.G) * 0.5f, (x.B + y.B) * 0.5f};
    // Dividing by the squared diagonal makes each projection scale-free, so boxes of any size
    // compare the same way.
    const ColorPoint g{extent.R / length2, extent.G / length2, extent.B / length2};
    float sums[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (uint32_t i = 0; i < kBlockTexels; ++i) {
        const ColorPoint d = Minus(points[i], centre);
        const float px = d.R * g.R, py = d.G * g.G, pz = d.B * g.B;
        const float plus = px + py, minus = px - py;
        // These are the diagonals with R, G, B signs (+,+,+), (+,+,-), (+,-,+) and (+,-,-). Each
        // sum is the points' squared spread along one diagonal.
        const float diagonals[4] = {plus + pz, plus - pz, minus + pz, minus - pz};
        for (int k = 0; k < 4; ++k) sums[k] = sums[k] + diagonals[k] * diagonals[k];
    }
    return ChooseDiagonal(sums, length2, x, y, first, second);
}

bool ChooseDiagonal(const float* sums, float length2, ColorPoint x, ColorPoint y, ColorPoint* first, ColorPoint* second)
{
    int best = 0;
    for (int k = 1; k < 4; ++k) {
        // The strict comparison keeps the earlier diagonal on ties.
        if (sums[k] > sums[best]) best = k;
    }
    // Diagonals 1 and 3 have a negative blue sign, and 2 and 3 a negative green sign. Swapping
    // those corner channels puts first and second on the chosen diagonal.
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
    // The endpoints are written even when this returns false. Callers then use the box corners
    // unrefined.
    return !(length2 < kShortLine);
}

void RefineColorEndpoints(const ColorPoint* points, uint32_t colors, ColorPoint* first, ColorPoint* second)
{
    ColorPoint x = *first, y = *second;
    const float* tableA = colors == 3 ? kColor3A : kColor4A;
    const float* tableB = colors == 3 ? kColor3B : kColor4B;
    // t maps first to 0 and second to last (2 or 3). Palette entries here are in order along the
    // line, not in stored index order.
    const float last = float(colors - 1);
    for (int iteration = 0; iteration < kMaxColorRefinements; ++iteration) {
        ColorPoint palette[4];
        for (uint32_t k = 0; k < colors; ++k) {
            palette[k] = ColorPoint{x.R * tableA[k] + y.R * tableB[k], x.G * tableA[k] + y.G * tableB[k],
                                    x.B * tableA[k] + y.B * tableB[k]};
        }
        const ColorPoint d = Minus(y, x);
        const float dd = Dot(d, d);
        // Collapsed endpoints stop the loop before any move, keeping the last endpoints.
        if (dd < kShortLine) break;
        const float s = last / dd;
        ColorPoint gX{0.0f, 0.0f, 0.0f}, gY{0.0f, 0.0f, 0.0f};
        float hX = 0.0f, hY = 0.0f;
        for (uint32_t i = 0; i < kBlockTexels; ++i) {
            const ColorPoint& p = points[i];
            const float t = Dot(Minus(p, x), d) * s;
            uint32_t k;
            if (t >= last) {
                k = colors - 1;
            } else {
                const int32_t nearest = IntegerPart(t + 0.5f);
                // A t below zero rounds to 0 or less and clamps to entry 0.
                k = nearest > 0 ? uint32_t(nearest) : 0;
            }
            const ColorPoint e = Minus(palette[k], p);
            const float a = tableA[k], b = tableB[k];
            // The 0.125 factor cancels in the gradient over curvature step. It does scale the
            // gradients compared with kColorConverged.
            gX.R = gX.R + e.R * a * 0.125f;
            gX.G = gX.G + e.G * a * 0.125f;
            gX.B = gX.B + e.B * a * 0.125f;
            gY.R = gY.R + e.R * b * 0.125f;
            gY.G = gY.G + e.G * b * 0.125f;
            gY.B = gY.B + e.B * b * 0.125f;
            hX = hX + a * a * 0.125f;
            hY = hY + b * b * 0.125f;
        }
        // An endpoint that no point weights (for example, every point on entry 0 gives hY = 0)
        // stays where it is.
        if (hX > 0.0f) x = ColorPoint{x.R - gX.R / hX, x.G - gX.G / hX, x.B - gX.B / hX};
        if (hY > 0.0f) y = ColorPoint{y.R - gY.R / hY, y.G - gY.G / hY, y.B - gY.B / hY};
        // Convergence is judged on this iteration's gradients, after the endpoints have already
        // moved.
        const bool converged = gX.R * gX.R < kColorConverged && gX.G * gX.G < kColorConverged &&
                               gX.B * gX.B < kColorConverged && gY.R * gY.R < kColorConverged &&
                               gY.G * gY.G < kColorConverged && gY.B * gY.B < kColorConverged;
        if (converged) break;
    }
    *first = x;
    *second = y;
}

void FitColorEndpoints(const ColorPoint* points, uint32_t colors, ColorPoint* first, ColorPoint* second)
{
    // A false result from the box fit leaves the box corners as the endpoints.
    if (FitColorBox(points, first, second)) RefineColorEndpoints(points, colors, first, second);
}
