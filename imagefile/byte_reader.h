// Little-endian byte helpers and a bounds-checked cursor over a borrowed buffer.
#pragma once

#include <cstdint>
#include <cstring>

inline uint16_t LoadLe16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline uint32_t LoadLe24(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16);
}

inline uint32_t LoadLe32(const uint8_t* p)
{
    return LoadLe24(p) | (static_cast<uint32_t>(p[3]) << 24);
}

inline void StoreLe16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

inline void StoreLe32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

// Stores a float as its four little-endian bytes.
inline void StoreLeFloat(uint8_t* p, float v)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    StoreLe32(p, bits);
}

inline float LoadLeFloat(const uint8_t* p)
{
    uint32_t bits = LoadLe32(p);
    float v = 0.0f;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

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
