// A bounds-checked cursor over a borrowed buffer.
#pragma once

#include <cstdint>
#include <cstring>

#include "pixel/little_endian.h"

// A read cursor over [data, data + size). Every access is checked; a failed
// access returns false or null and leaves the cursor where it was.
class ByteReader {
public:
    ByteReader(const uint8_t* data, uint32_t size) : m_data(data), m_size(size) {}

    uint32_t Size() const { return m_size; }
    uint32_t Position() const { return m_pos; }
    uint32_t Remaining() const { return m_size - m_pos; }
    const uint8_t* Data() const { return m_data; }
    const uint8_t* Current() const { return m_data + m_pos; }

    bool Has(uint32_t count) const { return count <= Remaining(); }

    bool Seek(uint32_t position)
    {
        if (position > m_size) {
            return false;
        }
        m_pos = position;
        return true;
    }

    bool Skip(uint32_t count)
    {
        if (!Has(count)) {
            return false;
        }
        m_pos += count;
        return true;
    }

    // The next `count` bytes, advancing past them; null when fewer remain.
    const uint8_t* Take(uint32_t count)
    {
        if (!Has(count)) {
            return nullptr;
        }
        const uint8_t* p = m_data + m_pos;
        m_pos += count;
        return p;
    }

    bool ReadU8(uint8_t* out)
    {
        const uint8_t* p = Take(1);
        if (p == nullptr) {
            return false;
        }
        *out = p[0];
        return true;
    }

    bool ReadU16(uint16_t* out)
    {
        const uint8_t* p = Take(2);
        if (p == nullptr) {
            return false;
        }
        *out = LoadLe16(p);
        return true;
    }

    bool ReadU32(uint32_t* out)
    {
        const uint8_t* p = Take(4);
        if (p == nullptr) {
            return false;
        }
        *out = LoadLe32(p);
        return true;
    }

private:
    const uint8_t* m_data;
    uint32_t m_size;
    uint32_t m_pos = 0;
};
