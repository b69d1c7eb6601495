// Alpha blocks of the DXT encoder. The alphas are quantised first (with the
// in-block diffusion when dithering); the endpoints are refined by least
// squares on the quantised values, every step one single-precision operation.
#include "pixel/dxt_alpha_encode.h"

#include <cstring>

#include "pixel/dxt_block.h"
#include "pixel/dxt_constants.h"
#include "pixel/dxt_encode_steps.h"
#include "pixel/little_endian.h"

namespace {

// These bound the refinement in FitAlphaEndpoints. It stops when hi - lo drops below 2^-8, when
// both squared gradient sums drop below 2^-6, or after eight passes.
constexpr float kAlphaShortLine = 0.00390625f;  // 2^-8: endpoints closer than this are not refined
constexpr float kAlphaConverged = 0.015625f;    // 2^-6
constexpr int kMaxAlphaRefinements = 8;

// Interpolation tables: palette entry k = lo x A[k] + hi x B[k], in order
// along the line; and the index each position is stored as.
constexpr float kAlpha8A[8] = {1.0f,        6.0f / 7.0f, 5.0f / 7.0f, 4.0f / 7.0f,
                               3.0f / 7.0f, 2.0f / 7.0f, 1.0f / 7.0f, 0.0f};
constexpr float kAlpha8B[8] = {0.0f,        1.0f / 7.0f, 2.0f / 7.0f, 3.0f / 7.0f,
                               4.0f / 7.0f, 5.0f / 7.0f, 6.0f / 7.0f, 1.0f};
constexpr float kAlpha6A[6] = {1.0f, 0.8f, 0.6f, 0.4f, 0.2f, 0.0f};
constexpr float kAlpha6B[6] = {0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f};
// The two endpoints are stored as indices 0 and 1, and the interior positions as 2 upward. With
// eight levels, position 7 is index 1. With six levels, position 5 is index 1, and indices 6 and 7
// are the exact 0 and 1.
constexpr uint32_t kAlpha8Index[8] = {0, 2, 3, 4, 5, 6, 7, 1};
constexpr uint32_t kAlpha6Index[6] = {0, 2, 3, 4, 5, 1};

}  // namespace

// Texel i goes to bits 4 (i % 8) of word i / 8, and the words are stored little-endian. So texel 0
// is the low nibble of byte 0 and texel 1 its high nibble, the order DecodeExplicitAlpha reads.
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
    // If every alpha rounds to 1, the six-level fit finds no value strictly between 0 and 1 and
    // returns lo 1, hi 0. Writing 255, 255 with all indices 0 instead decodes to 1 through the
    // six-level table.
    if (minQ == 1.0f) {
        out[0] = 0xFF;
        out[1] = 0xFF;
        return;
    }
    // An exact 0 or 1 among the rounded alphas picks six levels, where those two values come free.
    // For example, alphas 0 and 0.5 give six levels, while 0.2 and 0.5 give eight.
    const uint32_t levels = (minQ == 0.0f || maxQ == 1.0f) ? 6 : 8;
    float lo = 0.0f, hi = 0.0f;
    FitAlphaEndpoints(q, levels, &lo, &hi);
    const uint32_t o = uint32_t(IntegerPart(lo * 255.0f + 0.5f));
    const uint32_t u = uint32_t(IntegerPart(hi * 255.0f + 0.5f));

    float palette[8];
    const uint32_t* positionToIndex = kAlpha6Index;
    if (levels == 8) {
        // Equal endpoints read back as six-level mode, but with every index 0 each texel still
        // decodes to o / 255.
        if (o == u) {
            out[0] = uint8_t(o);
            out[1] = uint8_t(o);
            return;
        }
        // A decoder uses eight levels only when byte 0 exceeds byte 1, so the higher endpoint goes
        // first. palette[0] is then hi, and positions run from hi down to lo.
        out[0] = uint8_t(u);
        out[1] = uint8_t(o);
        palette[0] = float(u) * kInv255;
        palette[1] = float(o) * kInv255;
        // The levels are built in the same operation order as DecodeInterpolatedAlpha, so dither
        // errors are measured against the values a decoder produces.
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
    // With equal six-level endpoints s is 0, so t is 0 for every texel. Each texel then takes
    // index 0, or index 6 when it is at or below half of palette[0].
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
        // This pass diffuses into its own buffer, so the rounding errors of the first pass do not
        // carry into it.
        if (dither) DiffuseInBlock(indexErrors, i, v - palette[index]);
        words[i / 8] |= index << (3 * (i % 8));
    }
    // Each 24-bit group holds eight 3-bit indices, written little-endian to bytes 2 to 4 and 5 to
    // 7.
    out[2] = uint8_t(words[0]);
    out[3] = uint8_t(words[0] >> 8);
    out[4] = uint8_t(words[0] >> 16);
    out[5] = uint8_t(words[1]);
    out[6] = uint8_t(words[1] >> 8);
    out[7] = uint8_t(words[1] >> 16);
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
    // A single interior value would leave a zero-length line; setting hi to 1 gives the refinement
    // a line to fit.
    if (levels != 8 && lo == hi) hi = 1.0f;

    const float* tableA = levels == 8 ? kAlpha8A : kAlpha6A;
    const float* tableB = levels == 8 ? kAlpha8B : kAlpha6B;
    const float last = float(levels - 1);
    for (int iteration = 0; iteration < kMaxAlphaRefinements; ++iteration) {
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
        // Each endpoint moves by its own least-squares step: the error weighted by that endpoint's
        // share in the chosen level, divided by the sum of squared shares.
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
