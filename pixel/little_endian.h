// Little-endian byte loads and stores, for file data and packed pixel memory.
#pragma once

#include <cstdint>
#include <cstring>

inline uint16_t LoadLe16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline uint32_t LoadLe24(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16);
}

inline uint32_t LoadLe32(const uint8_t* p)
{
    return LoadLe24(p) | (static_cast<uint32_t>(p[3]) << 24);
}

// The low `bytes` bytes (0 ... 8) of a little-endian word of any width.
inline uint64_t LoadLeBytes(const uint8_t* p, uint32_t bytes)
{
    uint64_t v = 0;
    for (uint32_t i = 0; i < bytes; ++i) v |= static_cast<uint64_t>(p[i]) << (8 * i);
    return v;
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

// Writes the low `bytes` bytes (0 ... 8) of v, lowest first.
inline void StoreLeBytes(uint8_t* p, uint32_t bytes, uint64_t v)
{
    for (uint32_t i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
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
