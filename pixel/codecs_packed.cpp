#include "pixel/codecs_packed.h"

#include <cstring>
#include <new>

#if defined(__SSE2__) && !defined(MORVELAN_PIXEL_PLAIN)
#include <emmintrin.h>
#endif

FieldCodec MakeFieldCodec(const ChannelField& field, float fill)
{
    FieldCodec codec{};
    codec.Present = field.Bits != 0;
    codec.Fill = fill;
    if (!codec.Present) return codec;
    codec.Signed = field.Signed;
    codec.Shift = field.Shift;
    codec.Mask = (uint64_t(1) << field.Bits) - 1u;
    codec.Scale = ScaleForBits(field.Bits, field.Signed);
    codec.MaxCode = codec.Scale.Highest;
    codec.InverseMax = codec.Scale.InverseMax;
    return codec;
}

namespace {

constexpr float kLumaRed = 0.2125f;
constexpr float kLumaGreen = 0.7154f;
constexpr float kLumaBlue = 0.0721f;

// Luminance as the stores define it, each step rounded to single precision.
inline float Luminance(const FloatColor& c)
{
    float l = kLumaRed * c.R;
    const float g = kLumaGreen * c.G;
    l = l + g;
    const float b = kLumaBlue * c.B;
    return l + b;
}

// Formats whose four channels are whole bytes of a 32-bit word; they get
// whole-row SIMD loops when the store needs no dither or diffusion.
enum class ByteOrder : uint32_t { None, Bgra, Rgba };

class PackedCodec final : public RowCodec {
public:
    PackedCodec(const SurfaceRegion& region, const PackedLayout& layout)
        : RowCodec(region, layout.Domain, layout.Bytes), m_luminance(layout.Luminance)
    {
        for (int c = 0; c < 4; ++c) m_fields[c] = MakeFieldCodec(layout.Channels[c], layout.Fill[c]);
        m_byteOrder = DetectByteOrder(layout);
        m_hasAlpha = layout.Channels[3].Bits != 0;
    }

    HRESULT LoadRow(uint32_t y, uint32_t z, FloatColor* row) override
    {
        if (!RowInBox(y, z)) return E_INVALIDARG;
        const uint8_t* p = RowAddress(y, z);
        if (!LoadBytesFast(p, row)) {
            switch (m_bytesPerPixel) {
            case 1: LoadGeneric<1>(p, row); break;
            case 2: LoadGeneric<2>(p, row); break;
            case 4: LoadGeneric<4>(p, row); break;
            case 8: LoadGeneric<8>(p, row); break;
            default: LoadGeneric<0>(p, row); break;
            }
        }
        FinishLoadRow(row);
        return S_OK;
    }

    HRESULT StoreRow(uint32_t y, uint32_t z, const FloatColor* row) override
    {
        if (!RowInBox(y, z)) return E_INVALIDARG;
        row = PrepareStoreRow(row);
        uint8_t* p = RowAddress(y, z);
        FloatColor* incoming = IncomingErrors();
        if (incoming == nullptr) {
            // Without diffusion every pixel is independent: store in memory
            // order with each pixel's offset taken from its place in the
            // serpentine order, which gives the same bytes.
            float offsets[4];
            MemoryOrderOffsets(y, z, offsets);
            if (StoreBytesFast(p, row, offsets)) return S_OK;
            switch (m_bytesPerPixel) {
            case 1: StoreIndependent<1>(p, row, offsets); break;
            case 2: StoreIndependent<2>(p, row, offsets); break;
            case 4: StoreIndependent<4>(p, row, offsets); break;
            case 8: StoreIndependent<8>(p, row, offsets); break;
            default: StoreIndependent<0>(p, row, offsets); break;
            }
            return S_OK;
        }
        const FieldCodec* fields = m_fields;
        const uint32_t bytes = m_bytesPerPixel;
        auto pack = [&](int x, const FloatColor& value, float offset, const float* carried, bool diffuse,
                        float* errors) {
            const float channels[4] = {value.R, value.G, value.B, value.A};
            uint64_t word = 0;
            for (int c = 0; c < 4; ++c) {
                const FieldCodec& field = fields[c];
                if (!field.Present) continue;
                const int32_t code = diffuse ? QuantizeChannel(channels[c], carried[c], offset, field.Scale, &errors[c])
                                             : QuantizeNearest(channels[c], offset, field.Scale);
                word |= EncodeField(field, code);
            }
            WritePixelWord(p + size_t(x) * bytes, bytes, word);
        };
        if (m_luminance) {
            StoreSerpentine(m_width, y, DitherBase(y, z), row, incoming, OutgoingErrors(),
                            [](FloatColor& c) { c.R = Luminance(c); }, pack);
        } else {
            StoreSerpentine(m_width, y, DitherBase(y, z), row, incoming, OutgoingErrors(), [](FloatColor&) {}, pack);
        }
        if (incoming != nullptr) SwapErrorRows();
        return S_OK;
    }

private:
    static ByteOrder DetectByteOrder(const PackedLayout& layout)
    {
        const ChannelField* ch = layout.Channels;
        if (layout.Bytes != 4 || layout.Luminance || layout.Domain != ValueDomain::Unsigned) return ByteOrder::None;
        for (int c = 0; c < 3; ++c) {
            if (ch[c].Bits != 8) return ByteOrder::None;
        }
        if (ch[3].Bits != 0 && (ch[3].Bits != 8 || ch[3].Shift != 24)) return ByteOrder::None;
        if (ch[0].Shift == 16 && ch[1].Shift == 8 && ch[2].Shift == 0) return ByteOrder::Bgra;
        if (ch[0].Shift == 0 && ch[1].Shift == 8 && ch[2].Shift == 16) return ByteOrder::Rgba;
        return ByteOrder::None;
    }

    template <uint32_t FixedBytes>
    void LoadGeneric(const uint8_t* p, FloatColor* row) const
    {
        const uint32_t bytes = FixedBytes != 0 ? FixedBytes : m_bytesPerPixel;
        const FieldCodec r = m_fields[0], g = m_fields[1], b = m_fields[2], a = m_fields[3];
        for (uint32_t x = 0; x < m_width; ++x, p += bytes) {
            const uint64_t word = ReadPixelWord(p, bytes);
            FloatColor c;
            c.R = r.Present ? DecodeField(r, word) : r.Fill;
            if (m_luminance) {
                c.G = c.R;
                c.B = c.R;
            } else {
                c.G = g.Present ? DecodeField(g, word) : g.Fill;
                c.B = b.Present ? DecodeField(b, word) : b.Fill;
            }
            c.A = a.Present ? DecodeField(a, word) : a.Fill;
            row[x] = c;
        }
    }

    // offsets[j] serves the pixels with x mod 4 = j: on even rows the i-th
    // pixel processed is x = i, on odd rows x = width - 1 - i.
    void MemoryOrderOffsets(uint32_t y, uint32_t z, float* offsets) const
    {
        const float* base = DitherBase(y, z);
        for (uint32_t j = 0; j < 4; ++j) offsets[j] = (y & 1u) ? base[(m_width - 1 - j) & 3u] : base[j];
    }

    template <uint32_t FixedBytes>
    void StoreIndependent(uint8_t* p, const FloatColor* row, const float* offsets) const
    {
        const uint32_t bytes = FixedBytes != 0 ? FixedBytes : m_bytesPerPixel;
        const FieldCodec r = m_fields[0], g = m_fields[1], b = m_fields[2], a = m_fields[3];
        for (uint32_t x = 0; x < m_width; ++x, p += bytes) {
            FloatColor c = row[x];
            if (m_luminance) c.R = Luminance(c);
            const float d = offsets[x & 3u];
            uint64_t word = 0;
            if (r.Present) word |= EncodeField(r, QuantizeNearest(c.R, d, r.Scale));
            if (g.Present) word |= EncodeField(g, QuantizeNearest(c.G, d, g.Scale));
            if (b.Present) word |= EncodeField(b, QuantizeNearest(c.B, d, b.Scale));
            if (a.Present) word |= EncodeField(a, QuantizeNearest(c.A, d, a.Scale));
            WritePixelWord(p, bytes, word);
        }
    }

#if defined(__SSE2__) && !defined(MORVELAN_PIXEL_PLAIN)
    // Four bytes per pixel to four floats: the same int-to-float conversion and
    // the same single multiply by 1/255 as the plain loop, so bit-identical.
    // An absent alpha is loaded from the code 255, which scales to exactly 1.
    bool LoadBytesFast(const uint8_t* p, FloatColor* row) const
    {
        switch (m_byteOrder) {
        case ByteOrder::Bgra: m_hasAlpha ? LoadBytes<true, false>(p, row) : LoadBytes<true, true>(p, row); return true;
        case ByteOrder::Rgba: m_hasAlpha ? LoadBytes<false, false>(p, row) : LoadBytes<false, true>(p, row); return true;
        case ByteOrder::None: break;
        }
        return false;
    }

    template <bool SwapRb, bool Opaque>
    void LoadBytes(const uint8_t* p, FloatColor* row) const
    {
        const __m128 scale = _mm_set1_ps(0.003921569f);
        const __m128i zero = _mm_setzero_si128();
        const __m128i greenAlpha = _mm_set1_epi32(int(0xFF00FF00u));
        const __m128i lowByte = _mm_set1_epi32(0xFF);
        const __m128i opaqueAlpha = _mm_set1_epi32(int(0xFF000000u));
        float* out = &row[0].R;
        uint32_t x = 0;
        for (; x + 4 <= m_width; x += 4) {
            __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4 * x));
            if (SwapRb) {
                // Bytes B, G, R, A become R, G, B, A.
                pixels = _mm_or_si128(_mm_and_si128(pixels, greenAlpha),
                                      _mm_or_si128(_mm_and_si128(_mm_srli_epi32(pixels, 16), lowByte),
                                                   _mm_slli_epi32(_mm_and_si128(pixels, lowByte), 16)));
            }
            if (Opaque) pixels = _mm_or_si128(pixels, opaqueAlpha);
            const __m128i low = _mm_unpacklo_epi8(pixels, zero);
            const __m128i high = _mm_unpackhi_epi8(pixels, zero);
            _mm_storeu_ps(out + 4 * x, _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(low, zero)), scale));
            _mm_storeu_ps(out + 4 * x + 4, _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpackhi_epi16(low, zero)), scale));
            _mm_storeu_ps(out + 4 * x + 8, _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(high, zero)), scale));
            _mm_storeu_ps(out + 4 * x + 12, _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpackhi_epi16(high, zero)), scale));
        }
        LoadTail(p, row, x);
    }

    // Scale, add the offset, clamp in float, truncate: the plain quantiser's
    // steps in the same order, so bit-identical (NaN clamps to 0 in both).
    bool StoreBytesFast(uint8_t* p, const FloatColor* row, const float* offsets) const
    {
        switch (m_byteOrder) {
        case ByteOrder::Bgra: StoreBytes<true>(p, row, offsets); return true;
        case ByteOrder::Rgba: StoreBytes<false>(p, row, offsets); return true;
        case ByteOrder::None: break;
        }
        return false;
    }

    template <bool SwapRb>
    void StoreBytes(uint8_t* p, const FloatColor* row, const float* offsets) const
    {
        const __m128 scale = _mm_set1_ps(255.0f);
        const __m128 top = _mm_set1_ps(255.0f);
        const __m128 zero = _mm_setzero_ps();
        const __m128 offset[4] = {_mm_set1_ps(offsets[0]), _mm_set1_ps(offsets[1]), _mm_set1_ps(offsets[2]),
                                  _mm_set1_ps(offsets[3])};
        const __m128i keepMask = m_hasAlpha ? _mm_set1_epi32(-1) : _mm_set1_epi32(0x00FFFFFF);
        const __m128i greenAlpha = _mm_set1_epi32(int(0xFF00FF00u));
        const __m128i lowByte = _mm_set1_epi32(0xFF);
        const float* in = &row[0].R;
        uint32_t x = 0;
        for (; x + 4 <= m_width; x += 4) {
            __m128i words[4];
            for (int k = 0; k < 4; ++k) {
                __m128 f = _mm_loadu_ps(in + 4 * (x + k));
                f = _mm_add_ps(_mm_mul_ps(f, scale), offset[k]);
                f = _mm_min_ps(_mm_max_ps(f, zero), top);  // max(NaN, 0) gives 0
                words[k] = _mm_cvttps_epi32(f);
            }
            const __m128i low = _mm_packs_epi32(words[0], words[1]);
            const __m128i high = _mm_packs_epi32(words[2], words[3]);
            __m128i pixels = _mm_packus_epi16(low, high);  // bytes R, G, B, A per pixel
            if (SwapRb) {
                pixels = _mm_or_si128(_mm_and_si128(pixels, greenAlpha),
                                      _mm_or_si128(_mm_and_si128(_mm_srli_epi32(pixels, 16), lowByte),
                                                   _mm_slli_epi32(_mm_and_si128(pixels, lowByte), 16)));
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 4 * x), _mm_and_si128(pixels, keepMask));
        }
        for (; x < m_width; ++x) StoreOne(p + 4 * x, row[x], offsets[x & 3u]);
    }
#else
    bool LoadBytesFast(const uint8_t*, FloatColor*) const { return false; }
    bool StoreBytesFast(uint8_t*, const FloatColor*, const float*) const { return false; }
#endif

    void LoadTail(const uint8_t* p, FloatColor* row, uint32_t from) const
    {
        for (uint32_t x = from; x < m_width; ++x) {
            const uint64_t word = ReadPixelWord(p + 4 * x, 4);
            FloatColor c;
            c.R = DecodeField(m_fields[0], word);
            c.G = DecodeField(m_fields[1], word);
            c.B = DecodeField(m_fields[2], word);
            c.A = m_fields[3].Present ? DecodeField(m_fields[3], word) : m_fields[3].Fill;
            row[x] = c;
        }
    }

    void StoreOne(uint8_t* p, const FloatColor& c, float d) const
    {
        uint64_t word = 0;
        word |= EncodeField(m_fields[0], QuantizeNearest(c.R, d, m_fields[0].Scale));
        word |= EncodeField(m_fields[1], QuantizeNearest(c.G, d, m_fields[1].Scale));
        word |= EncodeField(m_fields[2], QuantizeNearest(c.B, d, m_fields[2].Scale));
        if (m_fields[3].Present) word |= EncodeField(m_fields[3], QuantizeNearest(c.A, d, m_fields[3].Scale));
        WritePixelWord(p, 4, word);
    }

    FieldCodec m_fields[4];
    bool m_luminance;
    bool m_hasAlpha;
    ByteOrder m_byteOrder;
};

}  // namespace

std::unique_ptr<RowCodec> CreatePackedCodec(const SurfaceRegion& region, const PackedLayout& layout)
{
    return std::unique_ptr<RowCodec>(new (std::nothrow) PackedCodec(region, layout));
}
