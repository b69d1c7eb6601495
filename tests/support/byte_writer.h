// ByteWriter and the little-endian store and load helpers: file and record
// bytes built and read in tests byte by byte, never through a cast struct.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

// Stores `value` as `count` little-endian bytes at `at`.
inline void StoreLe(uint8_t* at, uint64_t value, int count)
{
    for (int i = 0; i < count; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Overwrites bytes [offset, offset + 2, 4 or 8) of `bytes`; the range must exist.
inline void PatchLe16(std::vector<uint8_t>& bytes, size_t offset, uint32_t value)
{
    StoreLe(bytes.data() + offset, value, 2);
}
inline void PatchLe32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value)
{
    StoreLe(bytes.data() + offset, value, 4);
}
inline void PatchF64(std::vector<uint8_t>& bytes, size_t offset, double value)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    StoreLe(bytes.data() + offset, bits, 8);
}

// The little-endian value at `byteOffset` of `bytes`.
inline uint8_t LoadU8(const void* bytes, size_t byteOffset)
{
    return static_cast<const uint8_t*>(bytes)[byteOffset];
}
inline uint32_t LoadLe16(const void* bytes, size_t byteOffset)
{
    const auto* p = static_cast<const uint8_t*>(bytes) + byteOffset;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}
inline uint32_t LoadLe32(const void* bytes, size_t byteOffset)
{
    const auto* p = static_cast<const uint8_t*>(bytes) + byteOffset;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline float LoadF32(const void* bytes, size_t byteOffset)
{
    const uint32_t bits = LoadLe32(bytes, byteOffset);
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Appends values in file order; every multi-byte value is little-endian
// unless the call says otherwise.
class ByteWriter {
public:
    ByteWriter& U8(uint32_t v)
    {
        m_bytes.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    ByteWriter& U16(uint32_t v) { return U8(v).U8(v >> 8); }
    ByteWriter& U24(uint32_t v) { return U16(v).U8(v >> 16); }
    ByteWriter& U32(uint32_t v) { return U16(v).U16(v >> 16); }
    ByteWriter& I32(int32_t v) { return U32(static_cast<uint32_t>(v)); }
    ByteWriter& F32(float v, bool bigEndian = false)
    {
        uint32_t bits = 0;
        std::memcpy(&bits, &v, 4);
        if (bigEndian) {
            return U8(bits >> 24).U8(bits >> 16).U8(bits >> 8).U8(bits);
        }
        return U32(bits);
    }
    ByteWriter& Text(const std::string& s)
    {
        m_bytes.insert(m_bytes.end(), s.begin(), s.end());
        return *this;
    }
    ByteWriter& Bytes(std::initializer_list<uint8_t> list)
    {
        m_bytes.insert(m_bytes.end(), list.begin(), list.end());
        return *this;
    }
    ByteWriter& Bytes(const std::vector<uint8_t>& more)
    {
        m_bytes.insert(m_bytes.end(), more.begin(), more.end());
        return *this;
    }
    ByteWriter& Fill(size_t count, uint8_t v)
    {
        m_bytes.insert(m_bytes.end(), count, v);
        return *this;
    }
    // Overwrites a value written earlier at `offset`.
    ByteWriter& PatchU16(size_t offset, uint32_t v)
    {
        PatchLe16(m_bytes, offset, v);
        return *this;
    }
    ByteWriter& PatchU32(size_t offset, uint32_t v)
    {
        PatchLe32(m_bytes, offset, v);
        return *this;
    }

    size_t Size() const { return m_bytes.size(); }
    const std::vector<uint8_t>& Data() const { return m_bytes; }
    std::vector<uint8_t>& Data() { return m_bytes; }
    // Hands the bytes over; the writer is empty afterwards.
    std::vector<uint8_t> Take() { return std::move(m_bytes); }

private:
    std::vector<uint8_t> m_bytes;
};
