/*
 * Halves rows of 32-bit pixels by a rounded 2 x 2 average of their bytes, through a pair of
 * function pointers that start out as stubs. The first call through either stub asks IsMmxEnabled,
 * replaces both pointers with the MMX or the plain versions, and then forwards the call through
 * the new pointers. Later callers that go through BoxFilter32() reach the chosen functions
 * directly. ResetBoxFilter32ForTesting puts the stubs back, so the choice is made again on the
 * next call.
 */
#include "cpu/box_filter_choice.h"

#include <cstring>

#include "cpu/processor_features.h"

#if defined(__i386__) || defined(__x86_64__)
#include <mmintrin.h>
#endif

namespace {

inline uint8_t Average4(uint8_t a, uint8_t b, uint8_t c, uint8_t d)
{
    // Adding 2 before the shift rounds to nearest, e.g. 10, 11, 11, 11 gives (43 + 2) >> 2 = 11.
    return uint8_t((unsigned(a) + b + c + d + 2) >> 2);
}

// Declared ahead because the stubs below call it before its definition.
void ChooseBoxFilter32();

void StubWithAlpha(uint8_t* destination, const uint8_t* row0, const uint8_t* row1, uint32_t width)
{
    // Choosing overwrites g_pointers, so the call that follows already goes to the chosen
    // function.
    ChooseBoxFilter32();
    BoxFilter32().WithAlpha(destination, row0, row1, width);
}

void StubWithoutAlpha(uint8_t* destination, const uint8_t* row0, const uint8_t* row1, uint32_t width)
{
    ChooseBoxFilter32();
    BoxFilter32().WithoutAlpha(destination, row0, row1, width);
}

// The two pointers the library is asked to keep for the process.
BoxFilter32Pointers g_pointers = {StubWithAlpha, StubWithoutAlpha};

void ChooseBoxFilter32()
{
    // Any nonzero result counts as MMX being available.
    if (IsMmxEnabled() != 0) {
        g_pointers = {BoxFilter32Mmx, BoxFilter32Mmx};
    } else {
        g_pointers = {BoxFilter32PlainWithAlpha, BoxFilter32PlainWithoutAlpha};
    }
}

}  // namespace

BoxFilter32Pointers& BoxFilter32()
{
    return g_pointers;
}

void ResetBoxFilter32ForTesting()
{
    g_pointers = {StubWithAlpha, StubWithoutAlpha};
}

void BoxFilter32PlainWithAlpha(uint8_t* destination, const uint8_t* row0, const uint8_t* row1, uint32_t width)
{
    for (uint32_t j = 0; j < width; ++j) {
        // Destination pixel j reads source pixels 2j and 2j+1, bytes 8j to 8j+7 of each row, and
        // writes bytes 4j to 4j+3.
        const uint8_t* a = row0 + 8 * size_t(j);
        const uint8_t* b = row1 + 8 * size_t(j);
        uint8_t* out = destination + 4 * size_t(j);
        for (int k = 0; k < 4; ++k) out[k] = Average4(a[k], a[k + 4], b[k], b[k + 4]);
    }
}

void BoxFilter32PlainWithoutAlpha(uint8_t* destination, const uint8_t* row0, const uint8_t* row1, uint32_t width)
{
    for (uint32_t j = 0; j < width; ++j) {
        const uint8_t* a = row0 + 8 * size_t(j);
        const uint8_t* b = row1 + 8 * size_t(j);
        uint8_t* out = destination + 4 * size_t(j);
        for (int k = 0; k < 3; ++k) out[k] = Average4(a[k], a[k + 4], b[k], b[k + 4]);
        // The fourth byte is written as 0 rather than averaged.
        out[3] = 0;
    }
}

#if defined(__i386__) || defined(__x86_64__)

// One destination pixel per step in 16-bit lanes: add the four source pixels
// and the rounding 2, shift right by 2, pack back to bytes.
__attribute__((target("mmx"))) static void MmxRows(uint8_t* destination, const uint8_t* row0, const uint8_t* row1,
                                                   uint32_t width)
{
    const __m64 zero = _mm_setzero_si64();
    const __m64 two = _mm_set1_pi16(2);
    for (uint32_t j = 0; j < width; ++j) {
        __m64 top, bottom;
        std::memcpy(&top, row0 + 8 * size_t(j), 8);
        std::memcpy(&bottom, row1 + 8 * size_t(j), 8);
        // Unpacking against zero widens both source pixels of a row to 16-bit lanes; four bytes
        // plus 2 sum to at most 1022, so the lanes cannot overflow.
        __m64 sum = _mm_add_pi16(_mm_unpacklo_pi8(top, zero), _mm_unpackhi_pi8(top, zero));
        sum = _mm_add_pi16(sum, _mm_add_pi16(_mm_unpacklo_pi8(bottom, zero), _mm_unpackhi_pi8(bottom, zero)));
        sum = _mm_srli_pi16(_mm_add_pi16(sum, two), 2);
        // After the shift each lane is at most 255, so the unsigned saturating pack loses nothing.
        const __m64 packed = _mm_packs_pu16(sum, zero);
        const int32_t pixel = _mm_cvtsi64_si32(packed);
        std::memcpy(destination + 4 * size_t(j), &pixel, 4);
    }
    // Clears the MMX state so that later x87 floating-point code works.
    _mm_empty();
}

void BoxFilter32Mmx(uint8_t* destination, const uint8_t* row0, const uint8_t* row1, uint32_t width)
{
    // Widths that are not a multiple of 4 take the plain path instead.
    if (width % 4 != 0) {
        BoxFilter32PlainWithAlpha(destination, row0, row1, width);
        return;
    }
    MmxRows(destination, row0, row1, width);
}

#else

void BoxFilter32Mmx(uint8_t* destination, const uint8_t* row0, const uint8_t* row1, uint32_t width)
{
    BoxFilter32PlainWithAlpha(destination, row0, row1, width);
}

#endif
