// Builds small image files byte by byte for the reader tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Appends values to a growing byte vector, low byte first. Every call returns *this, so a chain of
// calls writes fields in the order they appear in the file.
class ByteWriter {
public:
    ByteWriter& U8(uint32_t v)
    {
        // Only the low 8 bits of v are kept; the wider writers rely on this, so U16(0x1234)
        // appends 0x34, then 0x12.
        m_bytes.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    ByteWriter& U16(uint32_t v) { return U8(v).U8(v >> 8); }
    ByteWriter& U32(uint32_t v) { return U16(v).U16(v >> 16); }
    ByteWriter& I32(int32_t v) { return U32(static_cast<uint32_t>(v)); }
    // F32 stores the float's IEEE bit pattern unchanged. For 1.0f (bits 0x3F800000) the default
    // order writes 00 00 80 3F, while bigEndian writes 3F 80 00 00.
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
    ByteWriter& Fill(size_t count, uint8_t v)
    {
        m_bytes.insert(m_bytes.end(), count, v);
        return *this;
    }
    // Overwrites a little-endian 32-bit value at `offset`.
    ByteWriter& PatchU32(size_t offset, uint32_t v)
    {
        for (int i = 0; i < 4; ++i) {
            // operator[] does not grow the vector, so offset + 3 must fall inside bytes that have
            // already been written.
            m_bytes[offset + i] = static_cast<uint8_t>(v >> (8 * i));
        }
        return *this;
    }

    size_t Size() const { return m_bytes.size(); }
    const std::vector<uint8_t>& Data() const { return m_bytes; }
    // The mutable overload lets a test corrupt single bytes after building a file.
    std::vector<uint8_t>& Data() { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

// Reads a little-endian value out of decoded pixels.
inline uint32_t PixelU32(const void* pixels, size_t byteOffset)
{
    const auto* p = static_cast<const uint8_t*>(pixels) + byteOffset;
    // Builds the value from single bytes, so the result does not depend on the host's byte order
    // or on alignment.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline uint32_t PixelU16(const void* pixels, size_t byteOffset)
{
    const auto* p = static_cast<const uint8_t*>(pixels) + byteOffset;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}

inline uint8_t PixelU8(const void* pixels, size_t byteOffset)
{
    return static_cast<const uint8_t*>(pixels)[byteOffset];
}

inline float PixelF32(const void* pixels, size_t byteOffset)
{
    uint32_t bits = PixelU32(pixels, byteOffset);
    float v = 0.0f;
    // memcpy reinterprets the bits as a float without breaking aliasing rules.
    std::memcpy(&v, &bits, 4);
    return v;
}
