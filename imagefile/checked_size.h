// Overflow-checked size arithmetic for header-derived sizes. Every product of
// header values goes through these before it is used to allocate or address.
#pragma once

#include <cstdint>

// *out = a * b; false when the product does not fit in 32 bits.
inline bool CheckedMul(uint32_t a, uint32_t b, uint32_t* out)
{
    return !__builtin_mul_overflow(a, b, out);
}

// *out = a * b * c; false on 32-bit overflow.
inline bool CheckedMul(uint32_t a, uint32_t b, uint32_t c, uint32_t* out)
{
    uint32_t ab = 0;
    return CheckedMul(a, b, &ab) && CheckedMul(ab, c, out);
}

// *out = a + b; false on 32-bit overflow.
inline bool CheckedAdd(uint32_t a, uint32_t b, uint32_t* out)
{
    return !__builtin_add_overflow(a, b, out);
}

// Rounds up to a multiple of 4 (row padding); false on overflow.
inline bool CheckedAlign4(uint32_t value, uint32_t* out)
{
    if (value > UINT32_MAX - 3) {
        return false;
    }
    *out = (value + 3u) & ~3u;
    return true;
}

// The largest pixel buffer a compressed payload of `payloadBytes` may ask for:
// `ratio` output bytes per input byte, and never less than kMinDecodeBudget, so
// a tiny file cannot make a reader allocate gigabytes.
constexpr uint64_t kMinDecodeBudget = 4u << 20;

inline bool FitsDecodeBudget(uint64_t decodedBytes, uint64_t payloadBytes, uint64_t ratio)
{
    uint64_t budget = payloadBytes * ratio;
    if (budget < kMinDecodeBudget) {
        budget = kMinDecodeBudget;
    }
    return decodedBytes <= budget;
}
