/*
 * Maps a channel width to its largest code M, to 1/M and to the integer code range, taking 1/M
 * from a fixed table of single-precision constants when M is listed and dividing otherwise.
 */
#include "pixel/quantize.h"

namespace {

// M and 1/M as the single-precision constants the stores are defined with.
struct ScaleConstant {
    uint32_t Max;
    float InverseMax;
};
constexpr ScaleConstant kScales[] = {
    {1, 1.0f},
    {3, 0.33333334f},
    {7, 0.14285715f},
    {15, 0.06666667f},
    {31, 0.032258064f},
    {63, 0.015873017f},
    {127, 0.007874016f},
    {255, 0.003921569f},
    {511, 0.0019569471f},
    {1023, 0.0009775171f},
    {32767, 0.00003051851f},
    {65535, 0.000015259022f},
};

float InverseOf(uint32_t max)
{
    for (const ScaleConstant& scale : kScales) {
        if (scale.Max == max) return scale.InverseMax;
    }
    return 1.0f / float(max);  // widths no format uses
}

}  // namespace

ChannelScale ScaleForBits(uint32_t bits, bool isSigned)
{
    const uint32_t valueBits = isSigned ? bits - 1 : bits;
    // Signed channels give one bit to the sign: 8 signed bits give 127 and the range -127 ... 127.
    const uint32_t max = (1u << valueBits) - 1u;
    const int32_t highest = int32_t(max);
    return ChannelScale{float(max), InverseOf(max), isSigned ? -highest : 0, highest};
}
