// The math dispatch table: function slots through which the library calls its
// half-float conversions and vector routines. Every slot starts as a
// forwarding stub that runs SetUpMathDispatch once and then calls whatever
// the slot holds; the plain implementation of a slot defines its result, the
// processor-specific ones give the same results faster.
#pragma once

#include <cstdint>

// Which implementation set fills the table (the dispatch state).
enum class ProcessorPath : uint32_t {
    Plain = 0,
    ThreeDNow = 1,
    Sse2 = 2,
    Sse = 3,
    NotSetUp = 0xFFFF,
};

struct Vector2 {
    float x, y;
};
struct Vector3 {
    float x, y, z;
};
struct Vector4 {
    float x, y, z, w;
};

// Slots, in table order. The vector routines allow out == in; the array
// conversions need distinct buffers.
struct MathDispatchTable {
    // `count` floats to 16-bit halves (FloatToHalf per value).
    uint16_t* (*Float32To16Array)(uint16_t* out, const float* in, uint32_t count);
    // `count` 16-bit halves to floats (HalfToFloat per value).
    float* (*Float16To32Array)(float* out, const uint16_t* in, uint32_t count);
    // Unit-length copy of `in`: unchanged when the squared length is within
    // 1.1920929e-7 of 1, zero when it is not above 1.1754944e-38.
    Vector2* (*Vec2Normalize)(Vector2* out, const Vector2* in);
    Vector3* (*Vec3Normalize)(Vector3* out, const Vector3* in);
    Vector4* (*Vec4Normalize)(Vector4* out, const Vector4* in);
};
constexpr uint32_t kMathSlotCount = sizeof(MathDispatchTable) / sizeof(void (*)());

// The process-wide table; call through its slots.
MathDispatchTable& MathDispatch();

// The plain implementations, in slot order (a constant table).
const MathDispatchTable& PlainMathImplementations();

// Fills the table once per process and returns the dispatch state; later calls
// only return it. Honours "DisablePSGP" and "DisableTexLibPSGP".
ProcessorPath SetUpMathDispatch();

// The dispatch state without setting anything up.
ProcessorPath CurrentProcessorPath();

// Test support: every slot back to its forwarding stub, state NotSetUp.
void ResetMathDispatchForTesting();

// Single-value conversions (plain; the array slots give identical results).
// FloatToHalf rounds to nearest even and never makes infinities: exponent 31
// is an ordinary exponent and larger magnitudes give 0x7FFF with the sign.
uint16_t FloatToHalf(float value);
// HalfToFloat reads exponent 31 as an ordinary exponent (0x7C00 is 65536).
float HalfToFloat(uint16_t half);
