/*
 * Keeps a read's failure reason and warning in fixed buffers and checks a top level against the
 * texel and byte budgets, saturating the texel product so an overflowing size is still judged too
 * large.
 */
#include "imagefile/read_context.h"

#include <cstdarg>
#include <cstdio>

namespace {

// a * b, or UINT64_MAX when the product does not fit.
uint64_t SaturatingMul(uint64_t a, uint64_t b)
{
    uint64_t product = 0;
    // An overflowing product, such as 2^32 x 2^32, yields UINT64_MAX rather than a wrapped small
    // value like 0.
    return __builtin_mul_overflow(a, b, &product) ? UINT64_MAX : product;
}

}  // namespace

ReadResult ReadContext::Fail(ReadResult result, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // vsnprintf truncates to the 160-byte buffer and NUL-terminates, so a long reason is cut short
    // instead of overflowing.
    std::vsnprintf(m_reason, sizeof m_reason, format, args);
    va_end(args);
    return result;
}

void ReadContext::Warn(const char* text)
{
    std::snprintf(m_warning, sizeof m_warning, "%s", text);
}

ReadResult ReadContext::CheckBudget(uint64_t width, uint64_t height, uint64_t depth, uint64_t bytes)
{
    uint64_t texels = SaturatingMul(SaturatingMul(width, height), depth);
    if (texels > m_limits.maxTexels) {
        // Depth appears in the message only for volumes, where it is above 1.
        if (depth > 1) {
            return Fail(ReadResult::TooLarge, "too large (%llu x %llu x %llu texels, budget %llu)",
                        static_cast<unsigned long long>(width), static_cast<unsigned long long>(height),
                        static_cast<unsigned long long>(depth), static_cast<unsigned long long>(m_limits.maxTexels));
        }
        return Fail(ReadResult::TooLarge, "too large (%llu x %llu texels, budget %llu)",
                    static_cast<unsigned long long>(width), static_cast<unsigned long long>(height),
                    static_cast<unsigned long long>(m_limits.maxTexels));
    }
    if (bytes > m_limits.maxBytes) {
        return Fail(ReadResult::TooLarge, "too large (%llu bytes decoded, budget %llu)",
                    static_cast<unsigned long long>(bytes), static_cast<unsigned long long>(m_limits.maxBytes));
    }
    return ReadResult::Ok;
}
