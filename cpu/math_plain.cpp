// The plain implementations of the math slots: they define every slot's result.
#include <cmath>
#include <cstring>

#include "cpu/math_dispatch.h"
#include "cpu/math_sets.h"

uint16_t FloatToHalf(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    const uint32_t sign = (bits >> 16) & 0x8000u;
    uint32_t magnitude = bits & 0x7FFFFFFFu;
    // Too large for the 16-bit form (infinities and NaNs included): the largest code.
    if (magnitude > 0x47FFEFFFu) return static_cast<uint16_t>(sign | 0x7FFFu);
    if (magnitude >= 0x38800000u) {
        // Normal: rebias the exponent and round the mantissa to nearest even.
        magnitude = magnitude + 0x0FFFu + ((magnitude >> 13) & 1u) - 0x38000000u;
        return static_cast<uint16_t>(sign | (magnitude >> 13));
    }
    // Subnormal or zero: shift the mantissa with its implicit bit into place.
    const uint32_t shift = 113u - (magnitude >> 23);
    uint32_t mantissa = shift > 31 ? 0u : ((magnitude & 0x7FFFFFu) | 0x800000u) >> shift;
    mantissa = mantissa + 0x0FFFu + ((mantissa >> 13) & 1u);
    return static_cast<uint16_t>(sign | (mantissa >> 13));
}

float HalfToFloat(uint16_t half)
{
    const uint32_t sign = uint32_t(half & 0x8000u) << 16;
    const uint32_t exponent = (half >> 10) & 0x1Fu;
    uint32_t mantissa = half & 0x3FFu;
    uint32_t bits = sign;
    if (exponent != 0) {
        // Exponent 31 is ordinary: the 16-bit form has no infinities.
        bits |= ((exponent + 112u) << 23) | (mantissa << 13);
    } else if (mantissa != 0) {
        int floatExponent = -14;
        while ((mantissa & 0x400u) == 0) {
            mantissa <<= 1;
            --floatExponent;
        }
        bits |= (uint32_t(floatExponent + 127) << 23) | ((mantissa & 0x3FFu) << 13);
    }
    float result = 0.0f;
    std::memcpy(&result, &bits, sizeof(result));
    return result;
}

namespace {

constexpr float kUnitTolerance = 1.1920929e-7f;  // the single-precision epsilon
constexpr float kSmallestNormal = 1.1754944e-38f;

// Scale factor that makes a vector of squared length `lengthSquared` unit
// length: 1 when it already is, 0 when it is too short to scale.
float NormalizeScale(float lengthSquared)
{
    const float distance = lengthSquared - 1.0f;
    if (std::fabs(distance) <= kUnitTolerance) return 1.0f;
    if (!(lengthSquared > kSmallestNormal)) return 0.0f;
    const float length = std::sqrt(lengthSquared);
    return 1.0f / length;
}

uint16_t* PlainFloat32To16Array(uint16_t* out, const float* in, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) out[i] = FloatToHalf(in[i]);
    return out;
}

float* PlainFloat16To32Array(float* out, const uint16_t* in, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) out[i] = HalfToFloat(in[i]);
    return out;
}

Vector2* PlainVec2Normalize(Vector2* out, const Vector2* in)
{
    const float x = in->x, y = in->y;
    float lengthSquared = x * x;
    lengthSquared = lengthSquared + y * y;
    const float scale = NormalizeScale(lengthSquared);
    if (scale == 1.0f) {
        *out = Vector2{x, y};
    } else {
        *out = Vector2{x * scale, y * scale};
    }
    return out;
}

Vector3* PlainVec3Normalize(Vector3* out, const Vector3* in)
{
    const float x = in->x, y = in->y, z = in->z;
    float lengthSquared = x * x;
    lengthSquared = lengthSquared + y * y;
    lengthSquared = lengthSquared + z * z;
    const float scale = NormalizeScale(lengthSquared);
    if (scale == 1.0f) {
        *out = Vector3{x, y, z};
    } else {
        *out = Vector3{x * scale, y * scale, z * scale};
    }
    return out;
}

Vector4* PlainVec4Normalize(Vector4* out, const Vector4* in)
{
    const float x = in->x, y = in->y, z = in->z, w = in->w;
    float lengthSquared = x * x;
    lengthSquared = lengthSquared + y * y;
    lengthSquared = lengthSquared + z * z;
    lengthSquared = lengthSquared + w * w;
    const float scale = NormalizeScale(lengthSquared);
    if (scale == 1.0f) {
        *out = Vector4{x, y, z, w};
    } else {
        *out = Vector4{x * scale, y * scale, z * scale, w * scale};
    }
    return out;
}

constexpr MathDispatchTable kPlain = {
    PlainFloat32To16Array, PlainFloat16To32Array, PlainVec2Normalize, PlainVec3Normalize, PlainVec4Normalize,
};

}  // namespace

const MathDispatchTable& PlainMathImplementations()
{
    return kPlain;
}
