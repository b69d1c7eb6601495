// ReadContext: what one read hands to a container reader besides the bytes,
// and how a reader states why it declines. Internal to imagefile/.
#pragma once

#include <cstdint>

#include "imagefile/read_report.h"
#include "imagefile/read_result.h"

constexpr uint32_t kReasonCapacity = 160;

class ReadContext {
public:
    explicit ReadContext(const DecodeLimits& limits, bool headerOnly = false)
        : m_limits(limits), m_headerOnly(headerOnly)
    {}

    // Header-only reads stop once the ImageInfo fields are known: no pixel
    // buffer is allocated and no pixel data decoded.
    bool HeaderOnly() const { return m_headerOnly; }

    // Records why the reader declines and returns `result`. The text lives in
    // a fixed buffer, so declining never allocates.
    ReadResult Fail(ReadResult result, const char* format, ...) __attribute__((format(printf, 3, 4)));

    // Ok, or TooLarge with its reason, for a top level of width x height x
    // depth texels that decodes to `bytes` bytes.
    ReadResult CheckBudget(uint64_t width, uint64_t height, uint64_t depth, uint64_t bytes);

    // Records something the reader noticed in data it still accepts.
    void Warn(const char* text);

    const char* Reason() const { return m_reason; }
    const char* Warning() const { return m_warning; }
    void ClearReason()
    {
        m_reason[0] = '\0';
        m_warning[0] = '\0';
    }

private:
    DecodeLimits m_limits;
    bool m_headerOnly;
    char m_reason[kReasonCapacity] = {};
    char m_warning[kReasonCapacity] = {};
};
