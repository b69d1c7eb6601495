// Floating-point formats: 16-bit halves through the math dispatch table, 32-bit
// floats copied as they are. No domain conversion, dither, diffusion or clamp.
#include <cstring>
#include <new>

#include "cpu/math_dispatch.h"
#include "pixel/little_endian.h"
#include "pixel/pixel_format.h"
#include "pixel/row_codec.h"

namespace {

// Key column Format; channels are R, G, B, A in that order from the lowest address.
struct FloatLayout {
    uint32_t Format;
    uint32_t Channels;  // 1, 2 or 4; the others load as 1
    bool Half;          // 16-bit halves, else 32-bit floats
};

constexpr FloatLayout kFloatLayouts[] = {
    {D3DFMT_R16F, 1, true},           {D3DFMT_G16R16F, 2, true},  {D3DFMT_A16B16G16R16F, 4, true},
    {D3DFMT_R32F, 1, false},          {D3DFMT_G32R32F, 2, false}, {D3DFMT_A32B32G32R32F, 4, false},
    {D3DFMT_D32F_LOCKABLE, 1, false},  // read as R32F
};

constexpr uint32_t kChunkValues = 256;  // values converted per step through the stack buffers

class FloatCodec final : public RowCodec {
public:
    FloatCodec(const SurfaceRegion& region, const FloatLayout& layout)
        : RowCodec(region, ValueDomain::Float, layout.Channels * (layout.Half ? 2 : 4)), m_channels(layout.Channels),
          m_half(layout.Half)
    {}

protected:
    HRESULT LoadPixels(uint32_t y, uint32_t z, FloatColor* row) override
    {
        const uint8_t* p = RowAddress(y, z);
        const uint32_t values = m_width * m_channels;
        if (m_channels == 4) {
            // FloatColor rows hold R, G, B, A like the memory: convert straight in.
            float* out = &row[0].R;
            if (m_half) {
                uint16_t halves[kChunkValues];
                for (uint32_t i = 0; i < values; i += kChunkValues) {
                    const uint32_t n = values - i < kChunkValues ? values - i : kChunkValues;
                    ReadHalves(p + 2 * size_t(i), halves, n);
                    MathDispatch().Float16To32Array(out + i, halves, n);
                }
            } else {
                LoadFloats(p, out, values);
            }
        } else {
            float values32[kChunkValues];
            uint16_t halves[kChunkValues];
            const uint32_t pixelsPerChunk = kChunkValues / m_channels;
            for (uint32_t x = 0; x < m_width; x += pixelsPerChunk) {
                const uint32_t pixels = m_width - x < pixelsPerChunk ? m_width - x : pixelsPerChunk;
                const uint32_t n = pixels * m_channels;
                if (m_half) {
                    const uint8_t* q = p + size_t(x) * m_bytesPerPixel;
                    ReadHalves(q, halves, n);
                    MathDispatch().Float16To32Array(values32, halves, n);
                } else {
                    LoadFloats(p + size_t(x) * m_bytesPerPixel, values32, n);
                }
                // Bit copies: a float register round trip could quiet a signalling NaN.
                for (uint32_t k = 0; k < pixels; ++k) {
                    FloatColor& c = row[x + k];
                    c = FloatColor{1.0f, 1.0f, 1.0f, 1.0f};
                    std::memcpy(&c.R, &values32[k * m_channels], sizeof(float) * m_channels);
                }
            }
        }
        return S_OK;
    }

    // Only gamma encoding precedes this (a Float codec never converts
    // domains); values are written as they are, without dither or clamping.
    HRESULT StorePixels(uint32_t y, uint32_t z, const FloatColor* row) override
    {
        uint8_t* p = RowAddress(y, z);
        float values32[kChunkValues];
        uint16_t halves[kChunkValues];
        const uint32_t pixelsPerChunk = kChunkValues / m_channels;
        for (uint32_t x = 0; x < m_width; x += pixelsPerChunk) {
            const uint32_t pixels = m_width - x < pixelsPerChunk ? m_width - x : pixelsPerChunk;
            const uint32_t n = pixels * m_channels;
            const float* source = &row[x].R;
            if (m_channels != 4) {
                for (uint32_t k = 0; k < pixels; ++k) {
                    std::memcpy(&values32[k * m_channels], &row[x + k].R, sizeof(float) * m_channels);
                }
                source = values32;
            }
            uint8_t* q = p + size_t(x) * m_bytesPerPixel;
            if (m_half) {
                MathDispatch().Float32To16Array(halves, source, n);
                WriteHalves(q, halves, n);
            } else {
                StoreFloats(q, source, n);
            }
        }
        return S_OK;
    }

private:
    static void ReadHalves(const uint8_t* p, uint16_t* halves, uint32_t count)
    {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        std::memcpy(halves, p, size_t(count) * 2);  // the memory's byte order is the host's
#else
        for (uint32_t k = 0; k < count; ++k) halves[k] = LoadLe16(p + 2 * k);
#endif
    }

    static void WriteHalves(uint8_t* p, const uint16_t* halves, uint32_t count)
    {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        std::memcpy(p, halves, size_t(count) * 2);
#else
        for (uint32_t k = 0; k < count; ++k) StoreLe16(p + 2 * k, halves[k]);
#endif
    }

    static void LoadFloats(const uint8_t* p, float* out, uint32_t count)
    {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        std::memcpy(out, p, size_t(count) * 4);  // the memory's byte order is the host's
#else
        for (uint32_t i = 0; i < count; ++i) {
            // Bit copies, never through a float register (see LoadPixels).
            const uint32_t bits = LoadLe32(p + 4 * i);
            std::memcpy(out + i, &bits, 4);
        }
#endif
    }

    static void StoreFloats(uint8_t* p, const float* in, uint32_t count)
    {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        std::memcpy(p, in, size_t(count) * 4);
#else
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t bits;
            std::memcpy(&bits, in + i, 4);
            StoreLe32(p + 4 * i, bits);
        }
#endif
    }

    uint32_t m_channels;
    bool m_half;
};

}  // namespace

std::unique_ptr<RowCodec> CreateFloatCodec(const SurfaceRegion& region)
{
    for (const FloatLayout& layout : kFloatLayouts) {
        if (layout.Format == region.Format) {
            return std::unique_ptr<RowCodec>(new (std::nothrow) FloatCodec(region, layout));
        }
    }
    return nullptr;
}
