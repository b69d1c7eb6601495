/*
 * Builds the exponent-1.1 encode and decode tables once, on first use, in a function-local static,
 * and hands them out by pointer. The value functions warp x by sqrt (encode) or by squaring
 * (decode) before a linear lookup, so the tables are sampled on that warped axis.
 */
#include "pixel/gamma.h"

#include <cmath>

namespace {

struct GammaTables {
    float Encode[kGammaTableSize];
    float Decode[kGammaTableSize];
};

GammaTables BuildTables()
{
    GammaTables tables{};
    for (int k = 0; k < kGammaTableSize - 1; ++k) {
        // Samples at k / 254, so entry 254 is exactly 1 and entry 255 repeats it as a guard.
        const double x = k / 254.0;
        tables.Encode[k] = static_cast<float>(std::pow(x, 1.0 / 1.1));
        tables.Decode[k] = static_cast<float>(std::pow(x, 1.1));
    }
    tables.Encode[kGammaTableSize - 1] = 1.0f;
    tables.Decode[kGammaTableSize - 1] = 1.0f;
    return tables;
}

const GammaTables& Tables()
{
    static const GammaTables tables = BuildTables();  // immutable once built
    return tables;
}

// Interpolates table at t = 254 * u, u in [0, 1] (clamped; NaN gives 0).
float Interpolate(const float* table, float u)
{
    if (!(u > 0.0f)) return table[0];
    if (!(u < 1.0f)) return 1.0f;
    const float t = 254.0f * u;
    const int i = static_cast<int>(t);  // 0 ... 253, t < 254
    const float lower = table[i];
    const float span = table[i + 1] - lower;
    const float fraction = t - static_cast<float>(i);
    const float rise = span * fraction;
    return lower + rise;
}

}  // namespace

const float* GammaEncodeTable()
{
    return Tables().Encode;
}

const float* GammaDecodeTable()
{
    return Tables().Decode;
}

float GammaEncodeValue(float x)
{
    // Zero, negative and NaN input skip the square root and return entry 0.
    if (!(x > 0.0f)) return Tables().Encode[0];
    const float root = std::sqrt(x);
    return Interpolate(Tables().Encode, root);
}

float GammaDecodeValue(float x)
{
    if (!(x > 0.0f)) return Tables().Decode[0];
    const float square = x * x;
    return Interpolate(Tables().Decode, square);
}

float SquareEncodeValue(float x)
{
    if (!(x > 0.0f)) return 0.0f;
    return std::sqrt(x);
}
