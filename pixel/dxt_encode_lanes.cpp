// Vector lanes of the DXT encoder. Every lane does the plain step's
// operations in the plain step's order (SSE2 has no fused multiply-add, and
// min/max are ordered to pick what the plain comparisons pick), so the bytes
// match the plain encoder exactly.
#include "pixel/dxt_encode_lanes.h"

#if defined(__SSE2__)

#include <emmintrin.h>

namespace {

// Four texels at a time, one texel per lane; without dither the texels are
// independent, and every lane does the scalar steps in the scalar order.
inline void LoadFour(const FloatColor* texels, __m128* r, __m128* g, __m128* b, __m128* a)
{
    // Reads the four texels as sixteen consecutive floats starting at the first R, so four
    // FloatColors must lie back to back as R, G, B, A.
    const float* p = &texels[0].R;
    *r = _mm_loadu_ps(p);
    *g = _mm_loadu_ps(p + 4);
    *b = _mm_loadu_ps(p + 8);
    *a = _mm_loadu_ps(p + 12);
    // After the transpose, lane k of *r, *g, *b and *a holds texel k's R, G, B and A.
    _MM_TRANSPOSE4_PS(*r, *g, *b, *a);
}

// IntegerPart of each lane, as a float.
inline __m128 IntegerPartLanes(__m128 t)
{
    // Pins to plus or minus 2^24 as IntegerPart does, so the truncation stays in int32 range and
    // the conversion back to float is exact; a NaN lane becomes -2^24, since maxps returns its
    // second operand when either operand is NaN.
    const __m128 clamped = _mm_min_ps(_mm_max_ps(t, _mm_set1_ps(-16777216.0f)), _mm_set1_ps(16777216.0f));
    return _mm_cvtepi32_ps(_mm_cvttps_epi32(clamped));
}

// Bitwise pick: lanes whose mask is all ones take `yes` and all-zero lanes take `no`, so the mask
// has to come from a comparison.
inline __m128 Select(__m128 mask, __m128 yes, __m128 no)
{
    return _mm_or_ps(_mm_and_ps(mask, yes), _mm_andnot_ps(mask, no));
}

}  // namespace

// Each channel becomes the integer part of v * M + 0.5, times 1/M, with M 31 for R and B and 63
// for G; then R and B are weighted. For example, R = 0.5 gives 15.5 + 0.5 = 16, so 16 * kInv31
// before weighting.
void QuantizedPointsLanes(const FloatColor* texels, ColorPoint* points)
{
    const __m128 half = _mm_set1_ps(0.5f);
    // Four texels per pass, so kBlockTexels has to be a multiple of four.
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
        // Spilled lane by lane because a ColorPoint is three floats, not a register.
        for (uint32_t k = 0; k < 4; ++k) points[i + k] = ColorPoint{rs[k], gs[k], bs[k]};
    }
}

// Lanes R, G, B and the four diagonal sums side by side: the same
// comparisons, products and sums as FitColorBox.
bool FitColorBoxLanes(const ColorPoint* points, ColorPoint* first, ColorPoint* second)
{
    // The fourth lane starts at zero and stays zero through every min and max.
    __m128 low = _mm_setr_ps(points[0].R, points[0].G, points[0].B, 0.0f), high = low;
    for (uint32_t i = 1; i < kBlockTexels; ++i) {
        const __m128 p = _mm_setr_ps(points[i].R, points[i].G, points[i].B, 0.0f);
        low = _mm_min_ps(p, low);    // p < low ? p : low
        high = _mm_max_ps(p, high);  // p > high ? p : high
    }
    alignas(16) float lows[4], highs[4];
    _mm_store_ps(lows, low);
    _mm_store_ps(highs, high);
    // The box corners become the endpoints before the degenerate test, so a false return still
    // leaves first and second set to low and high.
    const ColorPoint x{lows[0], lows[1], lows[2]}, y{highs[0], highs[1], highs[2]};
    *first = x;
    *second = y;
    const ColorPoint extent = Minus(y, x);
    const float length2 = Dot(extent, extent);
    // A box whose squared diagonal is below kSmallestNormal counts as a single colour and skips
    // the diagonal search.
    if (length2 < kSmallestNormal) return false;

    const __m128 centre = _mm_mul_ps(_mm_add_ps(low, high), _mm_set1_ps(0.5f));
    // g is the box extent divided by its squared length; q scales each point's offset from the
    // centre by it, axis by axis.
    const __m128 g = _mm_div_ps(_mm_sub_ps(high, low), _mm_set1_ps(length2));
    // These are float sign bits, so the xor negates exactly: lane 0 sums x + y + z, lane 1 x + y -
    // z, lane 2 x - y + z and lane 3 x - y - z, the box's four diagonals.
    const __m128 signY = _mm_castsi128_ps(_mm_setr_epi32(0, 0, int(0x80000000u), int(0x80000000u)));
    const __m128 signZ = _mm_castsi128_ps(_mm_setr_epi32(0, int(0x80000000u), 0, int(0x80000000u)));
    __m128 sums = _mm_setzero_ps();
    for (uint32_t i = 0; i < kBlockTexels; ++i) {
        const __m128 p = _mm_setr_ps(points[i].R, points[i].G, points[i].B, 0.0f);
        const __m128 q = _mm_mul_ps(_mm_sub_ps(p, centre), g);
        const __m128 px = _mm_shuffle_ps(q, q, _MM_SHUFFLE(0, 0, 0, 0));
        const __m128 py = _mm_xor_ps(_mm_shuffle_ps(q, q, _MM_SHUFFLE(1, 1, 1, 1)), signY);
        const __m128 pz = _mm_xor_ps(_mm_shuffle_ps(q, q, _MM_SHUFFLE(2, 2, 2, 2)), signZ);
        // Added as (x + y) + z in every lane; another order can round differently and break the
        // bit match.
        const __m128 diagonals = _mm_add_ps(_mm_add_ps(px, py), pz);
        sums = _mm_add_ps(sums, _mm_mul_ps(diagonals, diagonals));
    }
    alignas(16) float sum[4];
    _mm_store_ps(sum, sums);
    // The four squared sums reach ChooseDiagonal in the lane order above.
    return ChooseDiagonal(sum, length2, x, y, first, second);
}

// Per texel, t = ((c - p0) · d) * s, with c the weighted texel. The 2-bit index lands at bits 2i
// and 2i + 1, so texel 5 with index 2 adds 2 << 10.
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
        // movemask puts lane k in bit k, which matches texel i + k as tested below.
        const int low = _mm_movemask_ps(_mm_cmple_ps(t, zero));
        const int high = _mm_movemask_ps(_mm_cmpge_ps(t, lastV));
        const int transparent = threeColors ? _mm_movemask_ps(_mm_cmplt_ps(a, _mm_set1_ps(0.5f))) : 0;
        alignas(16) int32_t positions[4];
        // The position is t + 0.5 clamped to [0, last] and truncated, as NearestPosition does; it
        // is read only for lanes that are neither transparent nor at an end.
        _mm_store_si128(reinterpret_cast<__m128i*>(positions),
                        _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(_mm_add_ps(t, _mm_set1_ps(0.5f)), zero), lastV)));
        for (uint32_t k = 0; k < 4; ++k) {
            const int bit = 1 << k;
            uint32_t index;
            // Transparency takes priority over both ends, and t <= 0 takes priority over t >=
            // last.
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

// One block per lane: every lane stops where the plain loop would stop, so
// each block gets the same endpoints to the bit.
void RefineColorEndpointsLanes(ColorFit* const* fits, uint32_t count)
{
    // Stored as [texel][lane], so one aligned load brings the same texel of all four blocks.
    alignas(16) float pr[16][4], pg[16][4], pb[16][4];
    alignas(16) float xs[3][4], ys[3][4], lasts[4];
    const float* tablesA[4];
    const float* tablesB[4];
    int active = 0;
    for (uint32_t lane = 0; lane < 4; ++lane) {
        // Unused lanes repeat lane 0 and stay inactive.
        const ColorFit& w = *fits[lane < count ? lane : 0];
        // Only lanes within count whose Refine is set start active; bit k is lane k.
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
        const bool three = w.Colors == 3;
        // Three-colour fits end at palette position 2 and four-colour ones at 3; tables A and B
        // weight First and Second for each position.
        lasts[lane] = three ? 2.0f : 3.0f;
        tablesA[lane] = three ? kColor3A : kColor4A;
        tablesB[lane] = three ? kColor3B : kColor4B;
    }
    // active is cleared as lanes finish, so this copy records which lanes get written back.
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
    for (int iteration = 0; iteration < kMaxColorRefinements && active != 0; ++iteration) {
        const __m128 dr = _mm_sub_ps(yr, xr), dg = _mm_sub_ps(yg, xg), db = _mm_sub_ps(yb, xb);
        const __m128 dd = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dr, dr), _mm_mul_ps(dg, dg)), _mm_mul_ps(db, db));
        // A lane whose squared line length drops below kShortLine stops before this iteration
        // moves it.
        active &= ~_mm_movemask_ps(_mm_cmplt_ps(dd, shortLine));
        if (active == 0) break;
        // s = last / |d|^2 maps the line to t, running from 0 at First to last at Second.
        const __m128 s = _mm_div_ps(last, dd);
        __m128 gxr = zero, gxg = zero, gxb = zero, gyr = zero, gyg = zero, gyb = zero, hx = zero, hy = zero;
        // Inactive lanes are computed too; the laneActive mask below keeps their endpoints fixed.
        for (uint32_t i = 0; i < kBlockTexels; ++i) {
            const __m128 qr = _mm_load_ps(pr[i]), qg = _mm_load_ps(pg[i]), qb = _mm_load_ps(pb[i]);
            const __m128 sum = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(qr, xr), dr), _mm_mul_ps(_mm_sub_ps(qg, xg), dg));
            const __m128 t = _mm_mul_ps(_mm_add_ps(sum, _mm_mul_ps(_mm_sub_ps(qb, xb), db)), s);
            // k = last if t >= last, else the integer part of t + 0.5, not below 0.
            __m128i nearest = _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(_mm_add_ps(t, half), lowest), highest));
            // cmpgt gives all ones where nearest > 0, so zero and negative values become 0,
            // including the -2^24 that a NaN t turns into.
            nearest = _mm_and_si128(nearest, _mm_cmpgt_epi32(nearest, _mm_setzero_si128()));
            const __m128i atEnd = _mm_castps_si128(_mm_cmpge_ps(t, last));
            // t < last keeps t + 0.5 below last + 0.5, so k stays within 0 ... last and the table
            // reads below stay in range.
            const __m128i k = _mm_or_si128(_mm_and_si128(atEnd, lastIndex), _mm_andnot_si128(atEnd, nearest));
            alignas(16) int32_t ks[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(ks), k);
            // Each lane reads its own tables with its own index.
            const __m128 a = _mm_setr_ps(tablesA[0][ks[0]], tablesA[1][ks[1]], tablesA[2][ks[2]], tablesA[3][ks[3]]);
            const __m128 b = _mm_setr_ps(tablesB[0][ks[0]], tablesB[1][ks[1]], tablesB[2][ks[2]], tablesB[3][ks[3]]);
            // e is the palette colour the texel gets, minus the texel's point.
            const __m128 er = _mm_sub_ps(_mm_add_ps(_mm_mul_ps(xr, a), _mm_mul_ps(yr, b)), qr);
            const __m128 eg = _mm_sub_ps(_mm_add_ps(_mm_mul_ps(xg, a), _mm_mul_ps(yg, b)), qg);
            const __m128 eb = _mm_sub_ps(_mm_add_ps(_mm_mul_ps(xb, a), _mm_mul_ps(yb, b)), qb);
            // g sums error times weight and h sums squared weights, all times 0.125; the factor
            // cancels in g / h but scales the squared gradients that the convergence test
            // compares.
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
        // An endpoint moves only in active lanes with h > 0; where no texel weights it, Select
        // discards the quotient.
        const __m128 moveX = _mm_and_ps(laneActive, _mm_cmpgt_ps(hx, zero));
        const __m128 moveY = _mm_and_ps(laneActive, _mm_cmpgt_ps(hy, zero));
        xr = Select(moveX, _mm_sub_ps(xr, _mm_div_ps(gxr, hx)), xr);
        xg = Select(moveX, _mm_sub_ps(xg, _mm_div_ps(gxg, hx)), xg);
        xb = Select(moveX, _mm_sub_ps(xb, _mm_div_ps(gxb, hx)), xb);
        yr = Select(moveY, _mm_sub_ps(yr, _mm_div_ps(gyr, hy)), yr);
        yg = Select(moveY, _mm_sub_ps(yg, _mm_div_ps(gyg, hy)), yg);
        yb = Select(moveY, _mm_sub_ps(yb, _mm_div_ps(gyb, hy)), yb);
        // The test uses the gradients from before this move. A lane is done when all six squared
        // components are below kColorConverged, and it keeps that last step.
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
    // Lanes that were never active keep their fits as given; lanes that stopped early write the
    // endpoints they stopped at.
    for (uint32_t lane = 0; lane < count; ++lane) {
        if (!(lanesToWrite & (1 << lane))) continue;
        fits[lane]->First = ColorPoint{xs[0][lane], xs[1][lane], xs[2][lane]};
        fits[lane]->Second = ColorPoint{ys[0][lane], ys[1][lane], ys[2][lane]};
    }
}

#endif
