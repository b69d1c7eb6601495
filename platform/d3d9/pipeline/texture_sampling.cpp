/*
 * Turns texture memory into 0xAARRGGBB colours for texture stage 0. DecodeTexel reads one texel in
 * its stored format, with DXT formats decoded per 4x4 block, and AddressTexel folds out-of-range
 * indices back in by address mode. TextureSampler is built once per draw from a TextureView and
 * the RasterState and settles validity, filters, mip use and address modes up front. Per pixel,
 * Sample picks a mip level from lod, SampleLevel addresses and filters on that level, and Fetch
 * reads each texel. Formats without a decoder are warned about once per process and sample as
 * kUnsupportedTexel.
 */
#include "platform/d3d9/pipeline/texture_sampling.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

namespace d3d9standin {
namespace {

// Little-endian 16-bit read done byte by byte, so p needs no alignment.
uint32_t Read16(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8);
}
uint32_t Read32(const uint8_t* p)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // On a little-endian host the word is the bytes as they are: one load.
    uint32_t value;
    // memcpy instead of a pointer cast keeps the load valid at any alignment.
    std::memcpy(&value, p, sizeof value);
    return value;
#else
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
#endif
}
// The low word comes first, matching the little-endian layout of the block formats.
uint64_t Read64(const uint8_t* p)
{
    return uint64_t(Read32(p)) | (uint64_t(Read32(p + 4)) << 32);
}
float ReadFloat(const uint8_t* p)
{
    const uint32_t bits = Read32(p);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Channels must already be in 0..255; nothing is masked, so a wider value would spill into the
// channel above.
uint32_t Pack(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// Widens an n-bit channel to 8 bits by bit replication, so that the maximum
// maps to 255 and 0 to 0.
uint32_t Expand(uint32_t value, int bits)
{
    switch (bits) {
    case 1: return value ? 255u : 0u;
    // Two bits: 3 * 85 = 255.
    case 2: return value * 85u;
    // Bit replication, e.g. 7 gives 224 | 28 | 3 = 255 and 4 gives 128 | 16 | 2 = 146.
    case 3: return (value << 5) | (value << 2) | (value >> 1);
    case 4: return value * 17u;
    case 5: return (value << 3) | (value >> 2);
    case 6: return (value << 2) | (value >> 4);
    // Ten bits are narrowed rather than widened: the two low bits are dropped, so 1023 gives 255.
    case 10: return value >> 2;
    // Rounds to nearest: 65535 gives 255 and 32768 gives 128.
    case 16: return (value * 255u + 32767u) / 65535u;
    // Eight-bit channels, and any other width, pass through unchanged.
    default: return value;
    }
}

uint32_t FloatTo8(float value)
{
    if (!(value > 0.0f)) return 0;  // also NaN
    if (value >= 1.0f) return 255;
    // Rounds to nearest, e.g. 0.5 gives 127.5 + 0.5 = 128.
    return uint32_t(value * 255.0f + 0.5f);
}

// Format codes without a decoder are reported once each; the set lives for
// the process since the warning is about the process's use of the device.
void WarnUnsupported(D3DFORMAT format)
{
    // Function-local statics are constructed on first use, which the language makes thread-safe;
    // the mutex then guards the list across concurrent calls.
    static std::mutex mutex;
    static std::vector<D3DFORMAT> reported;
    std::lock_guard<std::mutex> lock(mutex);
    // A linear search over the formats reported so far.
    if (std::find(reported.begin(), reported.end(), format) != reported.end()) return;
    reported.push_back(format);
    std::fprintf(stderr, "d3d9 stand-in: texture format %u has no decoder; it samples as magenta\n", unsigned(format));
}

// The four colours of a DXT colour block; entry 3 of a three-colour block
// (DXT1 with c0 <= c1) is transparent black.
void DecodeColorBlock(const uint8_t* block, bool allowThreeColor, uint32_t colours[4])
{
    // Both endpoints are R5G6B5 and are widened to 8 bits per channel below.
    const uint32_t c0 = Read16(block);
    const uint32_t c1 = Read16(block + 2);
    uint32_t r[4], g[4], b[4];
    r[0] = Expand(c0 >> 11, 5), g[0] = Expand((c0 >> 5) & 63, 6), b[0] = Expand(c0 & 31, 5);
    r[1] = Expand(c1 >> 11, 5), g[1] = Expand((c1 >> 5) & 63, 6), b[1] = Expand(c1 & 31, 5);
    colours[0] = Pack(255, r[0], g[0], b[0]);
    colours[1] = Pack(255, r[1], g[1], b[1]);
    // The mode is chosen by comparing the raw 16-bit endpoints; with allowThreeColor false (the
    // colour half of DXT2 to DXT5) the four-colour mode is always used.
    if (c0 > c1 || !allowThreeColor) {
        // Thirds between the endpoints, e.g. red 255 and 0 give 170 and 85.
        colours[2] = Pack(255, (2 * r[0] + r[1]) / 3, (2 * g[0] + g[1]) / 3, (2 * b[0] + b[1]) / 3);
        colours[3] = Pack(255, (r[0] + 2 * r[1]) / 3, (g[0] + 2 * g[1]) / 3, (b[0] + 2 * b[1]) / 3);
    } else {
        colours[2] = Pack(255, (r[0] + r[1]) / 2, (g[0] + g[1]) / 2, (b[0] + b[1]) / 2);
        colours[3] = 0;
    }
}

uint32_t DecodeColorTexel(const uint8_t* block, bool allowThreeColor, int index)
{
    uint32_t colours[4];
    DecodeColorBlock(block, allowThreeColor, colours);
    // The word at byte 4 holds a 2-bit index per texel, with texel 0 in the lowest bits.
    return colours[(Read32(block + 4) >> (2 * index)) & 3];
}

// Alpha of texel `index` of a DXT4/DXT5 interpolated alpha block.
uint32_t DecodeInterpolatedAlpha(const uint8_t* block, int index)
{
    const uint32_t a0 = block[0];
    const uint32_t a1 = block[1];
    // Dropping the two endpoint bytes leaves 48 bits of 3-bit codes, with texel 0 lowest.
    const uint64_t bits = Read64(block) >> 16;
    const uint32_t code = uint32_t(bits >> (3 * index)) & 7;
    if (code == 0) return a0;
    if (code == 1) return a1;
    // Eight-value mode: six evenly spaced steps between the endpoints, e.g. code 2 gives (6 * a0 +
    // a1) / 7.
    if (a0 > a1) return ((8 - code) * a0 + (code - 1) * a1) / 7;
    // Six-value mode (a0 <= a1): codes 6 and 7 are fixed at 0 and 255, and codes 2 to 5
    // interpolate in fifths, e.g. code 2 gives (4 * a0 + a1) / 5.
    if (code == 6) return 0;
    if (code == 7) return 255;
    return ((6 - code) * a0 + (code - 1) * a1) / 5;
}

uint32_t DecodeBlockTexel(D3DFORMAT format, const TextureLevelView& level, int x, int y)
{
    const bool dxt1 = format == D3DFMT_DXT1;
    const int blockBytes = dxt1 ? 8 : 16;
    // pitchBytes spans a row of blocks, so the block row is y / 4 and the block column is x / 4
    // times the block size (8 bytes for DXT1, 16 otherwise).
    const uint8_t* block = level.bits + size_t(y / 4) * size_t(level.pitchBytes) + size_t(x / 4) * blockBytes;
    // Texels are numbered row-major inside the block, 0 to 15.
    const int index = (y & 3) * 4 + (x & 3);
    if (dxt1) return DecodeColorTexel(block, true, index);
    // The colour half follows the 8-byte alpha half; its alpha is discarded because the alpha half
    // supplies it.
    const uint32_t rgb = DecodeColorTexel(block + 8, false, index) & 0x00FFFFFFu;
    uint32_t alpha;
    if (format == D3DFMT_DXT2 || format == D3DFMT_DXT3) {
        // Explicit alpha: sixteen 4-bit values in the first 8 bytes; multiplying by 17 widens 15
        // to 255.
        alpha = uint32_t(Read64(block) >> (4 * index)) & 15;
        alpha *= 17;
    } else {
        alpha = DecodeInterpolatedAlpha(block, index);
    }
    return (alpha << 24) | rgb;
}

}  // namespace

float HalfToFloat(uint16_t half)
{
    const uint32_t sign = uint32_t(half >> 15) << 31;
    const uint32_t exponent = (half >> 10) & 31;
    uint32_t mantissa = half & 1023;
    uint32_t bits;
    if (exponent == 31) {
        // Infinity and NaN: the all-ones exponent maps to float's all-ones exponent, and the
        // shifted mantissa keeps a NaN a NaN.
        bits = sign | 0x7F800000u | (mantissa << 13);
    } else if (exponent != 0) {
        // Rebias from 15 to 127, e.g. half 1.0 (exponent 15) becomes float exponent 127.
        bits = sign | ((exponent + 112) << 23) | (mantissa << 13);
    } else if (mantissa == 0) {
        bits = sign;
    } else {
        // Subnormal: normalise the mantissa.
        int shift = 0;
        // Shift until the implicit bit (1024) is set. The smallest subnormal, mantissa 1, takes
        // shift 10 and gets exponent 103, i.e. 2^-24.
        while ((mantissa & 1024) == 0) {
            mantissa <<= 1;
            ++shift;
        }
        bits = sign | (uint32_t(113 - shift) << 23) | ((mantissa & 1023) << 13);
    }
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

bool CanDecodeFormat(D3DFORMAT format)
{
    // These are the formats DecodeTexel has a case for. TextureSampler checks this once per draw,
    // so its per-pixel sampling never reaches DecodeTexel's warning path.
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_A8B8G8R8:
    case D3DFMT_X8B8G8R8:
    case D3DFMT_R8G8B8:
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
    case D3DFMT_R3G3B2:
    case D3DFMT_A8R3G3B2:
    case D3DFMT_A8:
    case D3DFMT_L8:
    case D3DFMT_A8L8:
    case D3DFMT_A4L4:
    case D3DFMT_L16:
    case D3DFMT_A2R10G10B10:
    case D3DFMT_A2B10G10R10:
    case D3DFMT_G16R16:
    case D3DFMT_A16B16G16R16:
    case D3DFMT_R16F:
    case D3DFMT_G16R16F:
    case D3DFMT_A16B16G16R16F:
    case D3DFMT_R32F:
    case D3DFMT_G32R32F:
    case D3DFMT_A32B32G32R32F:
    case D3DFMT_P8:
    case D3DFMT_A8P8:
    case D3DFMT_DXT1:
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
    case D3DFMT_DXT4:
    case D3DFMT_DXT5: return true;
    default: return false;
    }
}

// Channels a format lacks read as 1, except the colour of A8, which reads 0.
uint32_t DecodeTexel(D3DFORMAT format, const TextureLevelView& level, int x, int y)
{
    // Start of row y; each case scales x by its own bytes per texel, while the block formats
    // ignore this and address by blocks.
    const uint8_t* row = level.bits + size_t(y) * size_t(level.pitchBytes);
    switch (format) {
    case D3DFMT_A8R8G8B8: return Read32(row + 4 * size_t(x));
    case D3DFMT_X8R8G8B8: return Read32(row + 4 * size_t(x)) | 0xFF000000u;
    case D3DFMT_A8B8G8R8:
    case D3DFMT_X8B8G8R8: {
        const uint32_t c = Read32(row + 4 * size_t(x));
        // Memory order is R, G, B, A with red in the low byte, so the channels are swapped into
        // 0xAARRGGBB; X8B8G8R8 forces alpha to 255.
        const uint32_t a = format == D3DFMT_X8B8G8R8 ? 255u : c >> 24;
        return Pack(a, c & 255, (c >> 8) & 255, (c >> 16) & 255);
    }
    case D3DFMT_R8G8B8: {
        const uint8_t* p = row + 3 * size_t(x);
        // Stored as B, G, R in memory, three bytes per texel.
        return Pack(255, p[2], p[1], p[0]);
    }
    case D3DFMT_R5G6B5: {
        const uint32_t c = Read16(row + 2 * size_t(x));
        return Pack(255, Expand(c >> 11, 5), Expand((c >> 5) & 63, 6), Expand(c & 31, 5));
    }
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5: {
        const uint32_t c = Read16(row + 2 * size_t(x));
        const uint32_t a = format == D3DFMT_X1R5G5B5 ? 255u : Expand(c >> 15, 1);
        return Pack(a, Expand((c >> 10) & 31, 5), Expand((c >> 5) & 31, 5), Expand(c & 31, 5));
    }
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4: {
        const uint32_t c = Read16(row + 2 * size_t(x));
        const uint32_t a = format == D3DFMT_X4R4G4B4 ? 255u : Expand(c >> 12, 4);
        return Pack(a, Expand((c >> 8) & 15, 4), Expand((c >> 4) & 15, 4), Expand(c & 15, 4));
    }
    case D3DFMT_R3G3B2: {
        const uint32_t c = row[x];
        return Pack(255, Expand(c >> 5, 3), Expand((c >> 2) & 7, 3), Expand(c & 3, 2));
    }
    case D3DFMT_A8R3G3B2: {
        const uint32_t c = Read16(row + 2 * size_t(x));
        // Alpha is the high byte, and the R3G3B2 colour is the low byte.
        return Pack(c >> 8, Expand((c >> 5) & 7, 3), Expand((c >> 2) & 7, 3), Expand(c & 3, 2));
    }
    // A8 has no colour, so its colour reads 0 rather than 1.
    case D3DFMT_A8: return uint32_t(row[x]) << 24;
    case D3DFMT_L8: {
        const uint32_t l = row[x];
        return Pack(255, l, l, l);
    }
    case D3DFMT_A8L8: {
        const uint32_t c = Read16(row + 2 * size_t(x));
        const uint32_t l = c & 255;
        return Pack(c >> 8, l, l, l);
    }
    case D3DFMT_A4L4: {
        const uint32_t c = row[x];
        const uint32_t l = Expand(c & 15, 4);
        return Pack(Expand(c >> 4, 4), l, l, l);
    }
    case D3DFMT_L16: {
        const uint32_t l = Expand(Read16(row + 2 * size_t(x)), 16);
        return Pack(255, l, l, l);
    }
    case D3DFMT_A2R10G10B10:
    case D3DFMT_A2B10G10R10: {
        const uint32_t c = Read32(row + 4 * size_t(x));
        const uint32_t low = Expand(c & 1023, 10);
        const uint32_t mid = Expand((c >> 10) & 1023, 10);
        const uint32_t high = Expand((c >> 20) & 1023, 10);
        const uint32_t a = Expand(c >> 30, 2);
        // The two formats share one bit layout with red and blue swapped; the 2-bit alpha maps to
        // 0, 85, 170 or 255.
        return format == D3DFMT_A2R10G10B10 ? Pack(a, high, mid, low) : Pack(a, low, mid, high);
    }
    case D3DFMT_G16R16: {
        const uint8_t* p = row + 4 * size_t(x);
        // Red is the low 16 bits and green the next 16; the missing blue reads as 255.
        return Pack(255, Expand(Read16(p), 16), Expand(Read16(p + 2), 16), 255);
    }
    case D3DFMT_A16B16G16R16: {
        const uint8_t* p = row + 8 * size_t(x);
        return Pack(Expand(Read16(p + 6), 16), Expand(Read16(p), 16), Expand(Read16(p + 2), 16),
                    Expand(Read16(p + 4), 16));
    }
    case D3DFMT_R16F: {
        const uint8_t* p = row + 2 * size_t(x);
        // Float channels clamp to [0, 1] through FloatTo8; the missing green and blue read as 255.
        return Pack(255, FloatTo8(HalfToFloat(uint16_t(Read16(p)))), 255, 255);
    }
    case D3DFMT_G16R16F: {
        const uint8_t* p = row + 4 * size_t(x);
        return Pack(255, FloatTo8(HalfToFloat(uint16_t(Read16(p)))), FloatTo8(HalfToFloat(uint16_t(Read16(p + 2)))),
                    255);
    }
    case D3DFMT_A16B16G16R16F: {
        const uint8_t* p = row + 8 * size_t(x);
        return Pack(FloatTo8(HalfToFloat(uint16_t(Read16(p + 6)))), FloatTo8(HalfToFloat(uint16_t(Read16(p)))),
                    FloatTo8(HalfToFloat(uint16_t(Read16(p + 2)))), FloatTo8(HalfToFloat(uint16_t(Read16(p + 4)))));
    }
    case D3DFMT_R32F: return Pack(255, FloatTo8(ReadFloat(row + 4 * size_t(x))), 255, 255);
    case D3DFMT_G32R32F: {
        const uint8_t* p = row + 8 * size_t(x);
        return Pack(255, FloatTo8(ReadFloat(p)), FloatTo8(ReadFloat(p + 4)), 255);
    }
    case D3DFMT_A32B32G32R32F: {
        const uint8_t* p = row + 16 * size_t(x);
        return Pack(FloatTo8(ReadFloat(p + 12)), FloatTo8(ReadFloat(p)), FloatTo8(ReadFloat(p + 4)),
                    FloatTo8(ReadFloat(p + 8)));
    }
    // No palette is wired, so every P8 texel is the same constant.
    case D3DFMT_P8: return kPaletteTexel;
    // The index byte comes first and the alpha byte second; the colour is the palette constant's.
    case D3DFMT_A8P8: return (uint32_t(row[2 * size_t(x) + 1]) << 24) | (kPaletteTexel & 0x00FFFFFFu);
    case D3DFMT_DXT1:
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
    case D3DFMT_DXT4:
    case D3DFMT_DXT5: return DecodeBlockTexel(format, level, x, y);
    // TextureSampler never gets here, because Sample returns kUnsupportedTexel itself for formats
    // CanDecodeFormat rejects.
    default: WarnUnsupported(format); return kUnsupportedTexel;
    }
}

int AddressTexel(int index, int size, uint32_t addressMode)
{
    // An index already inside the level is returned unchanged in every mode, so BORDER yields -1
    // only for indices outside.
    if (index >= 0 && index < size) return index;
    switch (addressMode) {
    case D3DTADDRESS_WRAP: {
        // Neighbouring repeats need no division.
        if (index < 0 && index >= -size) return index + size;
        if (index >= size && index - size < size) return index - size;
        const int m = index % size;
        // % truncates toward zero, so a negative remainder is lifted: with size 4, index -9 gives
        // -1 and then 3.
        return m < 0 ? m + size : m;
    }
    case D3DTADDRESS_MIRROR: {
        const int period = 2 * size;
        int m = index % period;
        if (m < 0) m += period;
        // The period is two copies, the second mirrored: with size 4, index 5 gives 8 - 1 - 5 = 2,
        // and index -1 gives m 7 and then 0.
        return m < size ? m : period - 1 - m;
    }
    case D3DTADDRESS_MIRRORONCE: {
        // Mirrors once around the lower edge (-1 to 0, -2 to 1) and then clamps like CLAMP.
        const int m = index < 0 ? -1 - index : index;
        return std::min(m, size - 1);
    }
    // -1 tells Fetch to return the border colour.
    case D3DTADDRESS_BORDER: return -1;
    case D3DTADDRESS_CLAMP:
    // Unknown modes behave like CLAMP.
    default: return std::clamp(index, 0, size - 1);
    }
}

namespace {

// floor() of a texel coordinate (or of one in 1/256 texel) as an int, safe
// for huge and NaN inputs: such coordinates are pulled into +-2^30, which
// every addressing mode maps.
int FloorToInt(float value)
{
    constexpr float kLimit = 1 << 30;
    // NaN fails this comparison too and lands on the lower limit.
    if (!(value > -kLimit)) return -(1 << 30);
    if (value > kLimit) return 1 << 30;
    const int truncated = int(value);  // std::floor is a library call without SSE4.1
    // For a negative value with a fraction, truncation rounds up, so one is taken off: -1.5
    // truncates to -1 and becomes -2.
    return float(truncated) > value ? truncated - 1 : truncated;
}

bool ValidLevel(const TextureLevelView& level)
{
    // A level is read only if it has memory, a positive size and a positive pitch.
    return level.bits != nullptr && level.width > 0 && level.height > 0 && level.pitchBytes > 0;
}

// Linear blend of two 0xAARRGGBB colours, f in 0..256 (256: all b), with
// two channels per multiply: each 16-bit lane holds at most 255 * 256 + 128.
uint32_t Lerp(uint32_t a, uint32_t b, uint32_t f)
{
    // The weights g and f sum to 256, so the blend ends with a shift by 8 instead of a division.
    const uint32_t g = 256 - f;
    // Red and blue share one multiply in separate 16-bit lanes; adding 0x80 rounds, and the shift
    // brings each result back to its byte.
    const uint32_t rb = (((a & 0x00FF00FFu) * g + (b & 0x00FF00FFu) * f + 0x00800080u) >> 8) & 0x00FF00FFu;
    // Alpha and green are shifted down before the multiply, so their products already sit one byte
    // up, and masking alone puts them back in place.
    const uint32_t ag = (((a >> 8) & 0x00FF00FFu) * g + ((b >> 8) & 0x00FF00FFu) * f + 0x00800080u) & 0xFF00FF00u;
    return rb | ag;
}

// Bilinear blend of four texels; fx, fy in 0..256.
uint32_t Bilerp(uint32_t t00, uint32_t t10, uint32_t t01, uint32_t t11, uint32_t fx, uint32_t fy)
{
    // Blends along x on both rows first, then between the two rows along y.
    return Lerp(Lerp(t00, t10, fx), Lerp(t01, t11, fx), fy);
}

}  // namespace

TextureSampler::TextureSampler(const TextureView* texture, const RasterState& state)
{
    // Without a texture, Bound() is false and every other member keeps its default.
    if (texture == nullptr) return;
    m_bound = true;
    m_format = texture->format;
    m_levels = texture->levels;
    // A null level array counts as no levels.
    m_levelCount = texture->levels != nullptr ? texture->levelCount : 0;
    // Only the leading run of usable levels is ever read.
    int usable = 0;
    while (usable < m_levelCount && ValidLevel(m_levels[usable])) ++usable;
    m_levelCount = usable;
    m_valid = usable > 0;
    if (!m_valid) return;
    m_decodable = CanDecodeFormat(m_format);
    // These layouts already are 0xAARRGGBB words and are read without DecodeTexel.
    m_argb32 = m_format == D3DFMT_A8R8G8B8 || m_format == D3DFMT_X8R8G8B8;
    // The unused top byte of X8R8G8B8 is overridden with opaque alpha.
    m_alphaFill = m_format == D3DFMT_X8R8G8B8 ? 0xFF000000u : 0u;
    if (!m_decodable) WarnUnsupported(m_format);
    m_width0 = m_levels[0].width;
    m_height0 = m_levels[0].height;
    // Any filter value from LINEAR upwards is sampled bilinearly.
    m_magLinear = state.magFilter >= D3DTEXF_LINEAR;
    m_minLinear = state.minFilter >= D3DTEXF_LINEAR;
    // Mip-mapping needs a second usable level; with only one, the mip filter is ignored.
    m_mipMapped = state.mipFilter != D3DTEXF_NONE && m_levelCount > 1;
    m_mipLinear = state.mipFilter >= D3DTEXF_LINEAR;
    // With mip-mapping off, lod is still needed to choose between the min and mag filters when
    // they differ.
    m_needsLod = m_mipMapped || m_magLinear != m_minLinear;
    m_addressU = state.addressU;
    m_addressV = state.addressV;
    m_border = m_addressU == D3DTADDRESS_BORDER || m_addressV == D3DTADDRESS_BORDER;
}

namespace {

// AddressTexel with the common in-range case inline.
inline int Address(int index, int size, uint32_t mode)
{
    // The unsigned compare also sends negative indices to AddressTexel.
    return unsigned(index) < unsigned(size) ? index : AddressTexel(index, size, mode);
}

}  // namespace

inline uint32_t TextureSampler::Fetch(const TextureLevelView& level, int x, int y) const
{
    // Only AddressTexel's BORDER result is negative, so a negative coordinate here means the
    // border.
    if (m_border && (x < 0 || y < 0)) return 0;  // border colour: transparent black
    // The 32-bit layouts the device usually holds skip the format dispatch.
    if (m_argb32) return Read32(level.bits + size_t(y) * size_t(level.pitchBytes) + 4 * size_t(x)) | m_alphaFill;
    return DecodeTexel(m_format, level, x, y);
}

uint32_t TextureSampler::SampleLevel(int levelIndex, float u, float v, bool linear) const
{
    const TextureLevelView& level = m_levels[levelIndex];
    // Texel centres lie at (i + 0.5) / size.
    const float tx = u * float(level.width);
    const float ty = v * float(level.height);
    if (!linear) {
        return Fetch(level, Address(FloorToInt(tx), level.width, m_addressU),
                     Address(FloorToInt(ty), level.height, m_addressV));
    }
    // Positions in 1/256 texel relative to texel centres: the integer part
    // picks the texel pair, the low byte is the weight of the second.
    const int subX = FloorToInt(tx * 256.0f - 128.0f), subY = FloorToInt(ty * 256.0f - 128.0f);
    const int ix = subX >> 8, iy = subY >> 8;  // arithmetic shift: floor division
    // The low byte is the weight of the second texel of each pair, 0 to 255.
    const uint32_t fx = uint32_t(subX & 255), fy = uint32_t(subY & 255);
    const int x0 = Address(ix, level.width, m_addressU), x1 = Address(ix + 1, level.width, m_addressU);
    const int y0 = Address(iy, level.height, m_addressV), y1 = Address(iy + 1, level.height, m_addressV);
    return Bilerp(Fetch(level, x0, y0), Fetch(level, x1, y0), Fetch(level, x0, y1), Fetch(level, x1, y1), fx, fy);
}

uint32_t TextureSampler::Sample(float u, float v, float lod) const
{
    if (!m_valid || !m_decodable) return kUnsupportedTexel;
    // A lod at or below 0, or NaN, means magnification and uses the mag filter on level 0; without
    // mip-mapping, a positive lod only switches to the min filter.
    if (!m_mipMapped || !(lod > 0.0f)) return SampleLevel(0, u, v, lod > 0.0f ? m_minLinear : m_magLinear);
    const float maxLod = float(m_levelCount - 1);
    // Beyond the smallest usable level, that level is used.
    if (lod >= maxLod) return SampleLevel(m_levelCount - 1, u, v, m_minLinear);
    // Nearest mip level: lod 1.4 rounds to level 1 and lod 1.6 to level 2.
    if (!m_mipLinear) return SampleLevel(int(lod + 0.5f), u, v, m_minLinear);
    const int lower = int(lod);
    // Example: lod 1.25 gives level 1 and a weight for level 2 of 0.25 * 256 + 0.5 = 64.5,
    // truncated to 64.
    const uint32_t f = uint32_t((lod - float(lower)) * 256.0f + 0.5f);
    return Lerp(SampleLevel(lower, u, v, m_minLinear), SampleLevel(lower + 1, u, v, m_minLinear), f);
}

}  // namespace d3d9standin
