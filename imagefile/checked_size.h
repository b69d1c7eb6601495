// The decode budget for header-derived sizes. Products of header values go
// through CheckedMul (pixel/checked_arithmetic.h), or are formed in 64 bits and
// checked against 32, before they are used to allocate or address anything.
#pragma once

#include <cstdint>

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
