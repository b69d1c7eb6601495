// The one quantiser every integer store uses: scale, add the rounding or
// dither offset, truncate toward zero, clamp. Each operation is its own
// single-precision step so that every build (x87 included) rounds alike.
#pragma once

#include <cstdint>

// A channel's quantisation constants: the maximum code M and 1/M as the
// single-precision constants the stores are defined with, and the clamp range
// ([0, M] unsigned, [-M, M] signed).
struct ChannelScale {
    float Max;
    float InverseMax;
    int32_t Lowest;
    int32_t Highest;
};

// Constants for an unsigned or signed channel of `bits` bits (1 ... 16).
ChannelScale ScaleForBits(uint32_t bits, bool isSigned);

// Clamped integer part of t: NaN and values at or below `lowest` give
// `lowest`, values at or above `highest` give `highest`. Truncates toward
// zero whatever the rounding mode.
inline int32_t TruncateClamped(float t, int32_t lowest, int32_t highest)
{
    if (!(t > float(lowest))) return lowest;
    if (!(t < float(highest))) return highest;
    return static_cast<int32_t>(t);
}

// Integer part of t as a float, for error diffusion, kept within the range
// where the conversion is defined (values past it are clamped anyway).
inline float TruncateForError(float t)
{
    constexpr float kLimit = 1073741824.0f;  // 2^30
    if (!(t > -kLimit)) t = -kLimit;         // NaN included
    if (t > kLimit) t = kLimit;
    return static_cast<float>(static_cast<int32_t>(t));
}

// Quantises `value` plus the carried error `carried` with offset `offset`;
// without diffusion pass carried = 0 and ignore *error.
inline int32_t QuantizeChannel(float value, float carried, float offset, const ChannelScale& scale, float* error)
{
    float v = carried + value;
    v = v * scale.Max;
    const float t = v + offset;
    const float whole = TruncateForError(t);
    float e = v - whole;
    e = e * scale.InverseMax;
    *error = e == e ? e : 0.0f;  // a NaN error would poison its neighbours
    return TruncateClamped(t, scale.Lowest, scale.Highest);
}

// Without diffusion: the same result, no error computed.
inline int32_t QuantizeNearest(float value, float offset, const ChannelScale& scale)
{
    float v = value * scale.Max;
    const float t = v + offset;
    return TruncateClamped(t, scale.Lowest, scale.Highest);
}
