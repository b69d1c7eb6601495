// Overflow-checked size arithmetic on unsigned widths (uint32_t, uint64_t,
// size_t): a product or sum is used only once it is known to fit.
#pragma once

#include <cstdint>
#include <limits>
#include <type_traits>

// Holds T back from deduction, so that the result's type alone picks the width
// and the operands convert to it (CheckedMul(width, 4, &pitch) is uint32_t
// arithmetic when pitch is uint32_t).
template <typename T>
struct CheckedOperand {
    using Type = T;
};
template <typename T>
using CheckedOperandT = typename CheckedOperand<T>::Type;

// *out = a * b; false, with *out unchanged, when the product does not fit in T.
template <typename T>
inline bool CheckedMul(CheckedOperandT<T> a, CheckedOperandT<T> b, T* out)
{
    static_assert(std::is_unsigned<T>::value, "sizes are unsigned");
    T product;
    if (__builtin_mul_overflow(a, b, &product)) return false;
    *out = product;
    return true;
}

// *out = a + b; false, with *out unchanged, when the sum does not fit in T.
template <typename T>
inline bool CheckedAdd(CheckedOperandT<T> a, CheckedOperandT<T> b, T* out)
{
    static_assert(std::is_unsigned<T>::value, "sizes are unsigned");
    T sum;
    if (__builtin_add_overflow(a, b, &sum)) return false;
    *out = sum;
    return true;
}

// a * b, or the largest T when the product does not fit: for element counts
// handed straight to an allocation, which then fails instead of wrapping.
template <typename T>
inline T SaturatingMul(CheckedOperandT<T> a, CheckedOperandT<T> b)
{
    T product = std::numeric_limits<T>::max();
    CheckedMul<T>(a, b, &product);
    return product;
}
