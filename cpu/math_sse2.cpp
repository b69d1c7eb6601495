// SSE2 replacements of the math slots. Compiled for SSE2 by function
// attribute so that a build for older processors carries them too and picks
// them at run time; every result is bit-identical to the plain slot.
#include <cstring>

#include "cpu/math_sets.h"

#if defined(__i386__) || defined(__x86_64__)
#include <emmintrin.h>

namespace {

// Four halves per step: exponent and mantissa shifted into float position and
// rebiased (exponent 31 stays ordinary); subnormal halves are their mantissa
// times 2^-24, which int-to-float conversion and one exact multiply give.
__attribute__((target("sse2"))) float* Sse2Float16To32Array(float* out, const uint16_t* in, uint32_t count)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i magnitudeMask = _mm_set1_epi32(0x7FFF);
    const __m128i signMask = _mm_set1_epi32(0x8000);
    const __m128i rebias = _mm_set1_epi32(112 << 23);
    const __m128i firstNormal = _mm_set1_epi32(0x400);
    const __m128 subnormalScale = _mm_set1_ps(5.9604645e-8f);  // 2^-24
    uint32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i halves = _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + i)), zero);
        const __m128i sign = _mm_slli_epi32(_mm_and_si128(halves, signMask), 16);
        const __m128i magnitude = _mm_and_si128(halves, magnitudeMask);
        const __m128i normal = _mm_add_epi32(_mm_slli_epi32(magnitude, 13), rebias);
        const __m128i subnormal = _mm_castps_si128(_mm_mul_ps(_mm_cvtepi32_ps(magnitude), subnormalScale));
        const __m128i isSubnormal = _mm_cmplt_epi32(magnitude, firstNormal);
        const __m128i bits = _mm_or_si128(
            sign, _mm_or_si128(_mm_and_si128(isSubnormal, subnormal), _mm_andnot_si128(isSubnormal, normal)));
        _mm_storeu_ps(out + i, _mm_castsi128_ps(bits));
    }
    for (; i < count; ++i) out[i] = HalfToFloat(in[i]);
    return out;
}

// Four floats per step, the plain algorithm lane by lane: too large gives
// 0x7FFF, normal values rebias and round to nearest even on the integer
// bits, and small ones take the plain routine's shifted mantissa, which is
// floor(|x| * 2^37) (an exact scaling for every |x| below 2^-14).
__attribute__((target("sse2"))) uint16_t* Sse2Float32To16Array(uint16_t* out, const float* in, uint32_t count)
{
    const __m128i magnitudeMask = _mm_set1_epi32(0x7FFFFFFF);
    const __m128i signMask = _mm_set1_epi32(0x8000);
    const __m128i largest = _mm_set1_epi32(0x47FFEFFF);
    const __m128i belowNormal = _mm_set1_epi32(0x387FFFFF);
    const __m128i roundAndRebias = _mm_set1_epi32(int(0x0FFFu - 0x38000000u));
    const __m128i roundBias = _mm_set1_epi32(0x0FFF);
    const __m128i one = _mm_set1_epi32(1);
    const __m128i saturated = _mm_set1_epi32(0x7FFF);
    const __m128 subnormalScale = _mm_set1_ps(137438953472.0f);  // 2^37
    uint32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i bits = _mm_castps_si128(_mm_loadu_ps(in + i));
        const __m128i sign = _mm_and_si128(_mm_srli_epi32(bits, 16), signMask);
        const __m128i magnitude = _mm_and_si128(bits, magnitudeMask);
        const __m128i tooLarge = _mm_cmpgt_epi32(magnitude, largest);
        const __m128i isNormal = _mm_cmpgt_epi32(magnitude, belowNormal);
        const __m128i normal = _mm_srli_epi32(
            _mm_add_epi32(_mm_add_epi32(magnitude, roundAndRebias), _mm_and_si128(_mm_srli_epi32(magnitude, 13), one)),
            13);
        __m128i mantissa = _mm_cvttps_epi32(_mm_mul_ps(_mm_castsi128_ps(magnitude), subnormalScale));
        mantissa = _mm_add_epi32(_mm_add_epi32(mantissa, roundBias), _mm_and_si128(_mm_srli_epi32(mantissa, 13), one));
        const __m128i small = _mm_srli_epi32(mantissa, 13);
        __m128i result = _mm_or_si128(_mm_and_si128(isNormal, normal), _mm_andnot_si128(isNormal, small));
        result = _mm_or_si128(_mm_and_si128(tooLarge, saturated), _mm_andnot_si128(tooLarge, result));
        result = _mm_or_si128(result, sign);
        // Sign-extend the low halves so the saturating pack keeps their bits.
        result = _mm_srai_epi32(_mm_slli_epi32(result, 16), 16);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(result, result));
    }
    for (; i < count; ++i) out[i] = FloatToHalf(in[i]);
    return out;
}

}  // namespace

void InstallSse2Math(MathDispatchTable& table)
{
    table.Float16To32Array = Sse2Float16To32Array;
    table.Float32To16Array = Sse2Float32To16Array;
}

#else

void InstallSse2Math(MathDispatchTable&) {}

#endif

// Without SSE2's integer operations no slot gains from SSE alone; the set
// keeps the plain implementations.
void InstallSseMath(MathDispatchTable&) {}

// 3DNow! code is not carried: the set keeps the plain implementations, which
// give the results the 3DNow! routines must give.
void Install3DNowMath(MathDispatchTable&) {}
