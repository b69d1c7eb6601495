// The packed 4:2:2 codecs: two horizontally adjacent pixels share one 32-bit
// pair (Y'UV: two lumas and one chroma pair; RGBG: two greens, one red and
// one blue). A cache holds one decoded row over whole pairs; stores write
// into it and the pairs are encoded when another row becomes current or the
// codec goes away.
#include <new>

#include <d3d9types.h>

#include "pixel/little_endian.h"
#include "pixel/quantize.h"
#include "pixel/row_codec.h"

namespace {

constexpr float kInv255 = 0.003921569f;  // 1/255 (bit pattern 0x3B808081)
constexpr uint32_t kNoRow = 0xFFFFFFFFu;

enum class PairKind : uint32_t { YUV = 0, RGBG = 1 };

// Columns: format, kind, bit position of the primary byte (luma or green)
// and of the shared byte (chroma, or red/blue) in each little-endian word.
struct PairFormat {
    uint32_t Format;
    PairKind Kind;
    uint32_t PrimaryShift;
    uint32_t SharedShift;
};

constexpr PairFormat kPairFormats[] = {
    {D3DFMT_YUY2, PairKind::YUV, 0, 8},
    {D3DFMT_UYVY, PairKind::YUV, 8, 0},
    {D3DFMT_R8G8_B8G8, PairKind::RGBG, 0, 8},
    {D3DFMT_G8R8_G8B8, PairKind::RGBG, 8, 0},
};

// Floor division by 16: the interpolation filters round negative sums down.
inline int32_t FloorDiv16(int32_t v)
{
    return v >= 0 ? v / 16 : -((15 - v) / 16);
}

inline float Clamp01(float v)
{
    if (!(v > 0.0f)) return 0.0f;
    return v < 1.0f ? v : 1.0f;
}

// trunc(t) + bias clamped to a byte; NaN gives the lowest code.
inline uint32_t ByteCode(float t, int32_t bias)
{
    return uint32_t(TruncateClamped(t, -bias, 255 - bias) + bias);
}

class PackedPairCodec final : public RowCodec {
public:
    PackedPairCodec(const SurfaceRegion& region, const PairFormat& format)
        : RowCodec(region, ValueDomain::Unsigned, 0), m_kind(format.Kind), m_primaryShift(format.PrimaryShift),
          m_sharedShift(format.SharedShift), m_spanLeft(region.Box.Left & ~1u),
          m_spanWidth(((region.Box.Right + 1u) & ~1u) - (region.Box.Left & ~1u))
    {
        m_cache.reset(new (std::nothrow) FloatColor[m_spanWidth > 0 ? m_spanWidth : 1]);
    }

    ~PackedPairCodec() override { Flush(); }

    // The key is compared with the decoded values as they are.
    void PrepareColorKey() override {}

protected:
    HRESULT LoadPixels(uint32_t y, uint32_t z, FloatColor* row) override
    {
        if (!m_cache) return E_OUTOFMEMORY;
        MakeCurrent(y + m_box.Top, z + m_box.Front, true);
        const FloatColor* from = m_cache.get() + (m_box.Left - m_spanLeft);
        for (uint32_t x = 0; x < m_width; ++x) row[x] = from[x];
        return S_OK;
    }

    HRESULT StorePixels(uint32_t y, uint32_t z, const FloatColor* row) override
    {
        if (!m_cache) return E_OUTOFMEMORY;
        // A half-covered pair keeps its other pixel: decode the row first.
        const bool partial = m_spanWidth != m_width;
        MakeCurrent(y + m_box.Top, z + m_box.Front, partial);
        FloatColor* to = m_cache.get() + (m_box.Left - m_spanLeft);
        for (uint32_t x = 0; x < m_width; ++x) to[x] = row[x];
        m_dirty = true;
        return S_OK;
    }

private:
    uint8_t* SpanAddress(uint32_t y, uint32_t z) const
    {
        return m_bits + size_t(y) * m_rowPitch + size_t(z) * m_slicePitch + size_t(m_spanLeft) * 2;
    }

    void MakeCurrent(uint32_t y, uint32_t z, bool decode)
    {
        if (m_cachedY == y && m_cachedZ == z) return;
        Flush();
        m_cachedY = y;
        m_cachedZ = z;
        if (decode) Decode();
    }

    uint32_t Primary(const uint8_t* words, uint32_t i) const
    {
        return (LoadLe16(words + 2 * i) >> m_primaryShift) & 0xFF;
    }
    int32_t Shared(const uint8_t* words, uint32_t i) const
    {
        return int32_t((LoadLe16(words + 2 * i) >> m_sharedShift) & 0xFF);
    }

    void Decode()
    {
        const uint8_t* words = SpanAddress(m_cachedY, m_cachedZ);
        FloatColor* cache = m_cache.get();
        const uint32_t n = m_spanWidth;
        if (m_kind == PairKind::RGBG) {
            for (uint32_t i = 0; i < n; i += 2) {
                const float r = float(Shared(words, i)) * kInv255;
                const float b = float(Shared(words, i + 1)) * kInv255;
                cache[i] = FloatColor{r, float(Primary(words, i)) * kInv255, b, 1.0f};
                cache[i + 1] = FloatColor{r, float(Primary(words, i + 1)) * kInv255, b, 1.0f};
            }
            return;
        }
        for (uint32_t i = 0; i < n; ++i) {
            int32_t u, v;
            if ((i & 1u) == 0) {
                u = Shared(words, i);
                v = Shared(words, i + 1);
            } else {
                // Chroma of an odd pixel: interpolated between the pairs
                // around it (U lives in the even words, V in the odd ones).
                u = InterpolateChroma(words, i - 1, i);
                v = InterpolateChroma(words, i, i);
            }
            cache[i] = YuvToRgb(int32_t(Primary(words, i)), u, v);
        }
    }

    // The chroma at odd pixel i from the shared bytes of the words
    // word, word + 2, ... of the same parity (one per pair), by the 4-tap
    // filter (-1, 9, 9, -1) / 16, narrowed at the edges of the span.
    int32_t InterpolateChroma(const uint8_t* words, uint32_t word, uint32_t i) const
    {
        const uint32_t n = m_spanWidth;
        const int32_t own = Shared(words, word);
        if (n == 2) return own;
        if (i == 1 && n == 4) return FloorDiv16(8 * (own + Shared(words, word + 2)) + 8);
        if (i == n - 1) return FloorDiv16(17 * own - Shared(words, word - 2) + 8);
        const int32_t next = Shared(words, word + 2);
        if (i == 1) return FloorDiv16(9 * (own + next) - Shared(words, word + 4) - own + 8);
        const int32_t previous = Shared(words, word - 2);
        if (i == n - 3) return FloorDiv16(9 * (own + next) - previous - next + 8);
        return FloorDiv16(9 * (own + next) - previous - Shared(words, word + 4) + 8);
    }

    // Video-range BT.601 Y'UV codes to RGB in [0, 1].
    static FloatColor YuvToRgb(int32_t y, int32_t u, int32_t v)
    {
        const float luma = float(y - 16) * 0.00456621f;
        const float cb = float(u - 128);
        const float cr = float(v - 128);
        const float r = luma + cr * 0.00625893f;
        const float g = luma - cb * 0.00153632f - cr * 0.00318811f;
        const float b = luma + cb * 0.00791071f;
        return FloatColor{Clamp01(r), Clamp01(g), Clamp01(b), 1.0f};
    }

    void Flush()
    {
        if (!m_dirty) return;
        m_dirty = false;
        uint8_t* words = SpanAddress(m_cachedY, m_cachedZ);
        const FloatColor* cache = m_cache.get();
        for (uint32_t i = 0; i < m_spanWidth; i += 2) {
            const FloatColor& even = cache[i];
            const FloatColor& odd = cache[i + 1];
            uint32_t primary0, primary1, shared0, shared1;
            if (m_kind == PairKind::YUV) {
                primary0 = Luma(even);
                primary1 = Luma(odd);
                shared0 = ByteCode(112.0f * even.B - 74.203f * even.G - 37.797f * even.R + 0.5f, 128);
                shared1 = ByteCode(112.0f * even.R - 93.786f * even.G - 18.214f * even.B + 0.5f, 128);
            } else {
                primary0 = ByteCode(255.0f * even.G + 0.5f, 0);
                primary1 = ByteCode(255.0f * odd.G + 0.5f, 0);
                shared0 = ByteCode(255.0f * even.R + 0.5f, 0);
                shared1 = ByteCode(255.0f * even.B + 0.5f, 0);
            }
            StoreLe16(words + 2 * i, uint16_t((primary0 << m_primaryShift) | (shared0 << m_sharedShift)));
            StoreLe16(words + 2 * i + 2, uint16_t((primary1 << m_primaryShift) | (shared1 << m_sharedShift)));
        }
    }

    static uint32_t Luma(const FloatColor& c)
    {
        return ByteCode(65.481f * c.R + 128.553f * c.G + 24.966f * c.B + 0.5f, 16);
    }

    PairKind m_kind;
    uint32_t m_primaryShift;
    uint32_t m_sharedShift;
    uint32_t m_spanLeft;   // Box.Left rounded down to a pair
    uint32_t m_spanWidth;  // pixels from there to Box.Right rounded up to a pair
    // The decoded span of row (m_cachedY, m_cachedZ), absolute; m_dirty when
    // stores changed it since it was last written back.
    std::unique_ptr<FloatColor[]> m_cache;
    uint32_t m_cachedY = kNoRow;
    uint32_t m_cachedZ = kNoRow;
    bool m_dirty = false;
};

}  // namespace

std::unique_ptr<RowCodec> CreatePackedPairCodec(const SurfaceRegion& region)
{
    for (const PairFormat& format : kPairFormats) {
        if (format.Format != region.Format) continue;
        if (region.Box.Right > 0xFFFFFFF0u) return nullptr;  // rounded out to whole pairs
        // Rows must hold whole pairs: a half pair at an odd right edge is
        // still read and written as a pair.
        const uint64_t spanBytes = (uint64_t(region.Box.Right) + 1u) / 2u * 4u;
        const bool multiRow = region.Box.Bottom - region.Box.Top > 1 || region.Box.Back - region.Box.Front > 1;
        if (multiRow && spanBytes > region.RowPitch) return nullptr;
        return std::unique_ptr<RowCodec>(new (std::nothrow) PackedPairCodec(region, format));
    }
    return nullptr;
}
