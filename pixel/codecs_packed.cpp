/*
 * Converts rows of packed-integer pixel formats to and from FloatColor rows, driven by a layout
 * row found in one of three family tables. MakeFieldCodec turns each channel field into
 * precomputed decode and quantise constants, and PackedCodec holds four of them, one per channel
 * in R, G, B, A order. Loads try the vector paths first: a whole-byte path for 32-bit 8:8:8(:8)
 * layouts, then a four-lanes path for 1, 2 and 4 byte pixels, before falling back to the plain
 * templated loop. Stores without incoming error follow the same order with per-column dither
 * offsets, while diffused stores go through StoreSerpentine with a pack lambda. The vector paths
 * repeat the plain loops' arithmetic step for step, so the chosen loop path does not change the
 * bytes or floats produced.
 */
#include "pixel/codecs_packed.h"

#include <cstring>
#include <initializer_list>
#include <new>

#include "cpu/loop_path.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// An absent field (Bits 0) returns with only Present false and Fill set; every other member stays
// zero from the value initialisation. For a present field the mask is built in 64 bits, so Bits 8
// gives 0xFF and Bits 32 gives 0xFFFFFFFF without overflowing the shift.
FieldCodec MakeFieldCodec(const ChannelField& field, float fill)
{
    FieldCodec codec{};
    codec.Present = field.Bits != 0;
    codec.Fill = fill;
    if (!codec.Present) return codec;
    codec.Signed = field.Signed;
    codec.Shift = field.Shift;
    codec.Bits = field.Bits;
    codec.Mask = (uint64_t(1) << field.Bits) - 1u;
    codec.Scale = ScaleForBits(field.Bits, field.Signed);
    codec.MaxCode = codec.Scale.Highest;
    codec.InverseMax = codec.Scale.InverseMax;
    return codec;
}

// Linear search over the RGB, then luminance, then signed tables; the first row whose Format
// matches wins, so a format listed in two tables resolves to the earlier family. The pointer is
// into the static table and stays valid.
const PackedLayout* FindPackedLayout(uint32_t format)
{
    for (auto family : {RgbLayouts, LuminanceLayouts, SignedLayouts}) {
        size_t count = 0;
        const PackedLayout* rows = family(&count);
        for (size_t i = 0; i < count; ++i) {
            if (rows[i].Format == format) return &rows[i];
        }
    }
    return nullptr;
}

namespace {

constexpr float kLumaRed = 0.2125f;
constexpr float kLumaGreen = 0.7154f;
constexpr float kLumaBlue = 0.0721f;

// Luminance as the stores define it, each step rounded to single precision.
inline float Luminance(const FloatColor& c)
{
    // Each product and sum is a separate single-precision step in the order (R + G) + B, the same
    // order StoreLanesOf uses, so the scalar and lane stores give the same L.
    float l = kLumaRed * c.R;
    const float g = kLumaGreen * c.G;
    l = l + g;
    const float b = kLumaBlue * c.B;
    return l + b;
}

// Formats whose four channels are whole bytes of a 32-bit word; they get the
// fastest whole-row loops (stores without diffusion).
enum class ByteOrder : uint32_t { None, Bgra, Rgba };

// One codec for every packed layout; m_byteOrder and m_hasAlpha only steer the SSE2 whole-byte
// paths, and m_luminance switches loads to copy R into G and B and stores to quantise L into R.
class PackedCodec final : public RowCodec {
public:
    PackedCodec(const SurfaceRegion& region, const PackedLayout& layout)
        : RowCodec(region, layout.Domain, layout.Bytes), m_luminance(layout.Luminance)
    {
        for (int c = 0; c < 4; ++c) m_fields[c] = MakeFieldCodec(layout.Channels[c], layout.Fill[c]);
        m_byteOrder = DetectByteOrder(layout);
        // The byte paths need this: without an alpha field they force alpha to code 255 on load
        // and zero the top byte on store.
        m_hasAlpha = layout.Channels[3].Bits != 0;
    }

protected:
    // The switch fixes the pixel size at compile time for 1, 2, 4 and 8 bytes; any other size (3,
    // 5, 6, 7) runs LoadGeneric<0>, which reads m_bytesPerPixel at run time. The result is always
    // S_OK.
    HRESULT LoadPixels(uint32_t y, uint32_t z, FloatColor* row) override
    {
        const uint8_t* p = RowAddress(y, z);
        if (!LoadVector(p, row)) {
            switch (m_bytesPerPixel) {
            case 1: LoadGeneric<1>(p, row); break;
            case 2: LoadGeneric<2>(p, row); break;
            case 4: LoadGeneric<4>(p, row); break;
            case 8: LoadGeneric<8>(p, row); break;
            default: LoadGeneric<0>(p, row); break;
            }
        }
        return S_OK;
    }

    HRESULT StorePixels(uint32_t y, uint32_t z, const FloatColor* row) override
    {
        uint8_t* p = RowAddress(y, z);
        // A null incoming buffer means this row is stored without error diffusion; when it is
        // present, StoreSerpentine still diffuses only if OutgoingErrors is non-null.
        FloatColor* incoming = IncomingErrors();
        if (incoming == nullptr) {
            // Without diffusion every pixel is independent: store in memory
            // order with each pixel's offset taken from its place in the
            // serpentine order, which gives the same bytes.
            float offsets[4];
            MemoryOrderOffsets(y, z, offsets);
            if (StoreVector(p, row, offsets)) return S_OK;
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
        // Quantises and writes pixel x for StoreSerpentine. With diffusion each present channel
        // goes through QuantizeChannel with the error carried from the previous pixel and reports
        // its own error in errors[c]; absent channels are skipped and leave their error 0. The
        // word is written little-endian at x times the pixel size.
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
            StoreLeBytes(p + size_t(x) * bytes, bytes, word);
        };
        // The transform replaces R with L before the diffused error is added, so the error carried
        // for R is the error of L.
        if (m_luminance) {
            StoreSerpentine(
                m_width, y, DitherBase(y, z), row, incoming, OutgoingErrors(),
                [](FloatColor& c) { c.R = Luminance(c); }, pack);
        } else {
            StoreSerpentine(
                m_width, y, DitherBase(y, z), row, incoming, OutgoingErrors(), [](FloatColor&) {}, pack);
        }
        return S_OK;
    }

private:
    // Only 4-byte unsigned non-luminance layouts with 8-bit R, G and B, and alpha either absent or
    // 8 bits at shift 24, qualify. Bgra means R at shift 16 and B at 0, so the little-endian word
    // 0xAARRGGBB sits in memory as B, G, R, A; Rgba is the reverse placement.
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

    // A FixedBytes of 0 stands for any size not specialised; the field codecs are copied to locals
    // once per row.
    template <uint32_t FixedBytes>
    void LoadGeneric(const uint8_t* p, FloatColor* row) const
    {
        const uint32_t bytes = FixedBytes != 0 ? FixedBytes : m_bytesPerPixel;
        const FieldCodec r = m_fields[0], g = m_fields[1], b = m_fields[2], a = m_fields[3];
        for (uint32_t x = 0; x < m_width; ++x, p += bytes) {
            const uint64_t word = LoadLeBytes(p, bytes);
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

    // Every channel of a pixel uses the same offset d and is rounded with QuantizeNearest, with no
    // error passed on; this is the plain counterpart of StoreBytes and StoreLanesOf.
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
            StoreLeBytes(p, bytes, word);
        }
    }

#if defined(__SSE2__)
    // The vector loops, on the vector loop path: false when the layout has
    // none and the plain loops must run.
    bool LoadVector(const uint8_t* p, FloatColor* row) const
    {
        // Short-circuit order: the whole-byte path is tried first, and the lane path only when the
        // layout has no byte order.
        return ChosenLoopPath() == LoopPath::Vector && (LoadBytesFast(p, row) || LoadLanes(p, row));
    }

    bool StoreVector(uint8_t* p, const FloatColor* row, const float* offsets) const
    {
        return ChosenLoopPath() == LoopPath::Vector && (StoreBytesFast(p, row, offsets) || StoreLanes(p, row, offsets));
    }

    // Four bytes per pixel to four floats: the same int-to-float conversion and
    // the same single multiply by 1/255 as the plain loop, so bit-identical.
    // An absent alpha is loaded from the code 255, which scales to exactly 1.
    bool LoadBytesFast(const uint8_t* p, FloatColor* row) const
    {
        switch (m_byteOrder) {
        case ByteOrder::Bgra: m_hasAlpha ? LoadBytes<true, false>(p, row) : LoadBytes<true, true>(p, row); return true;
        case ByteOrder::Rgba:
            m_hasAlpha ? LoadBytes<false, false>(p, row) : LoadBytes<false, true>(p, row);
            return true;
        case ByteOrder::None: break;
        }
        return false;
    }

    template <bool SwapRb, bool Opaque>
    void LoadBytes(const uint8_t* p, FloatColor* row) const
    {
        const __m128 scale = _mm_set1_ps(0.003921569f);
        const __m128i zero = _mm_setzero_si128();
        // The swap keeps bytes 1 and 3 (G and A), moves byte 2 down to byte 0 and byte 0 up to
        // byte 2, so the word 0xAARRGGBB becomes 0xAABBGGRR, that is, memory order R, G, B, A.
        const __m128i greenAlpha = _mm_set1_epi32(int(0xFF00FF00u));
        const __m128i lowByte = _mm_set1_epi32(0xFF);
        const __m128i opaqueAlpha = _mm_set1_epi32(int(0xFF000000u));
        float* out = &row[0].R;
        uint32_t x = 0;
        for (; x + 4 <= m_width; x += 4) {
            __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4 * size_t(x)));
            if (SwapRb) {
                // Bytes B, G, R, A become R, G, B, A.
                pixels = _mm_or_si128(_mm_and_si128(pixels, greenAlpha),
                                      _mm_or_si128(_mm_and_si128(_mm_srli_epi32(pixels, 16), lowByte),
                                                   _mm_slli_epi32(_mm_and_si128(pixels, lowByte), 16)));
            }
            if (Opaque) pixels = _mm_or_si128(pixels, opaqueAlpha);
            // Bytes widen to 16 and then 32 bits in memory order, so the four stores write pixel
            // x's R, G, B, A, then pixel x + 1's, treating the row as consecutive floats.
            const __m128i low = _mm_unpacklo_epi8(pixels, zero);
            const __m128i high = _mm_unpackhi_epi8(pixels, zero);
            _mm_storeu_ps(out + 4 * size_t(x), _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(low, zero)), scale));
            _mm_storeu_ps(out + 4 * size_t(x) + 4, _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpackhi_epi16(low, zero)), scale));
            _mm_storeu_ps(out + 4 * size_t(x) + 8, _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(high, zero)), scale));
            _mm_storeu_ps(out + 4 * size_t(x) + 12, _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpackhi_epi16(high, zero)), scale));
        }
        // Pixels left over when the width is not a multiple of 4 are decoded one at a time.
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
        // With no alpha field the top byte of each stored word is cleared, as StoreOne leaves the
        // absent alpha bits zero.
        const __m128i keepMask = m_hasAlpha ? _mm_set1_epi32(-1) : _mm_set1_epi32(0x00FFFFFF);
        const __m128i greenAlpha = _mm_set1_epi32(int(0xFF00FF00u));
        const __m128i lowByte = _mm_set1_epi32(0xFF);
        const float* in = &row[0].R;
        uint32_t x = 0;
        for (; x + 4 <= m_width; x += 4) {
            __m128i words[4];
            for (int k = 0; k < 4; ++k) {
                __m128 f = _mm_loadu_ps(in + 4 * (size_t(x) + k));
                // Register k holds pixel x + k, and x is a multiple of 4, so pixel x + k always
                // takes offsets[k].
                f = _mm_add_ps(_mm_mul_ps(f, scale), offset[k]);
                f = _mm_min_ps(_mm_max_ps(f, zero), top);  // max(NaN, 0) gives 0
                words[k] = _mm_cvttps_epi32(f);
            }
            // The values are already clamped to 0 ... 255, so the saturating packs do not change
            // them; they only narrow them to bytes in pixel order.
            const __m128i low = _mm_packs_epi32(words[0], words[1]);
            const __m128i high = _mm_packs_epi32(words[2], words[3]);
            __m128i pixels = _mm_packus_epi16(low, high);  // bytes R, G, B, A per pixel
            if (SwapRb) {
                pixels = _mm_or_si128(_mm_and_si128(pixels, greenAlpha),
                                      _mm_or_si128(_mm_and_si128(_mm_srli_epi32(pixels, 16), lowByte),
                                                   _mm_slli_epi32(_mm_and_si128(pixels, lowByte), 16)));
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 4 * size_t(x)), _mm_and_si128(pixels, keepMask));
        }
        // The tail uses the same offset rule x mod 4.
        for (; x < m_width; ++x) StoreOne(p + 4 * size_t(x), row[x], offsets[x & 3u]);
    }

    // Any layout of 1, 2 or 4 bytes, four pixels at a time with one pixel per
    // lane: the fields are cut out with uniform shifts, converted and scaled
    // as in the plain loop (signed fields clamp -M-1 to -M before scaling), then
    // transposed into FloatColors. Bit-identical to the plain loop.
    bool LoadLanes(const uint8_t* p, FloatColor* row) const
    {
        // 8-byte and odd-sized pixels have no lane path and return false, leaving them to the
        // plain loops.
        switch (m_bytesPerPixel) {
        case 1: LoadLanesOf<1>(p, row); return true;
        case 2: LoadLanesOf<2>(p, row); return true;
        case 4: LoadLanesOf<4>(p, row); return true;
        default: return false;
        }
    }

    // Reads exactly four pixels and zero-extends each into one 32-bit lane: 16 bytes for 4-byte
    // pixels, 8 for 2-byte, 4 for 1-byte.
    template <uint32_t Bytes>
    static __m128i ReadFour(const uint8_t* p)
    {
        const __m128i zero = _mm_setzero_si128();
        if (Bytes == 4) return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        if (Bytes == 2) return _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), zero);
        int32_t four;
        std::memcpy(&four, p, 4);
        return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(four), zero), zero);
    }

    // The inverse of ReadFour: the lanes hold codes already masked to their fields, so for 1-byte
    // pixels each lane is at most 255 and the unsigned byte pack keeps it.
    template <uint32_t Bytes>
    static void WriteFour(uint8_t* p, __m128i words)
    {
        if (Bytes == 4) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p), words);
        } else if (Bytes == 2) {
            // Sign-extend the low halves so the saturating pack keeps their bits.
            const __m128i halves = _mm_srai_epi32(_mm_slli_epi32(words, 16), 16);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packs_epi32(halves, halves));
        } else {
            const __m128i shorts = _mm_packs_epi32(words, words);
            const int32_t four = _mm_cvtsi128_si32(_mm_packus_epi16(shorts, shorts));
            std::memcpy(p, &four, 4);
        }
    }

    // Returns four lanes of one channel's value; an absent field gives Fill in every lane.
    static inline __m128 DecodeLanes(__m128i words, const FieldCodec& field)
    {
        if (!field.Present) return _mm_set1_ps(field.Fill);
        __m128i codes;
        if (field.Signed) {
            // Move the field to the top of the lane, then shift it down arithmetically.
            const int width = int(field.Bits);
            // Example: an 8-bit signed field at shift 8 moves left by 16 into bits 24 ... 31, and
            // the arithmetic shift right by 24 brings it back down with its sign.
            codes = _mm_sll_epi32(words, _mm_cvtsi32_si128(32 - int(field.Shift) - width));
            codes = _mm_sra_epi32(codes, _mm_cvtsi32_si128(32 - width));
        } else {
            codes = _mm_and_si128(_mm_srl_epi32(words, _mm_cvtsi32_si128(int(field.Shift))),
                                  _mm_set1_epi32(int(field.Mask)));
        }
        __m128 values = _mm_cvtepi32_ps(codes);
        // The float max carries out DecodeField's integer clamp of the most negative code to
        // -MaxCode before the same multiply by InverseMax.
        if (field.Signed) values = _mm_max_ps(values, _mm_set1_ps(-float(field.MaxCode)));
        return _mm_mul_ps(values, _mm_set1_ps(field.InverseMax));
    }

    template <uint32_t Bytes>
    void LoadLanesOf(const uint8_t* p, FloatColor* row) const
    {
        // Locals, so that the row stores cannot be taken to change them.
        const FieldCodec fr = m_fields[0], fg = m_fields[1], fb = m_fields[2], fa = m_fields[3];
        const bool luminance = m_luminance;
        const uint32_t width = m_width;
        uint32_t x = 0;
        for (; x + 4 <= width; x += 4) {
            const __m128i words = ReadFour<Bytes>(p + size_t(x) * Bytes);
            __m128 r = DecodeLanes(words, fr);
            // For luminance layouts G and B reuse the decoded R lanes, as LoadGeneric copies R.
            __m128 g = luminance ? r : DecodeLanes(words, fg);
            __m128 b = luminance ? r : DecodeLanes(words, fb);
            __m128 a = DecodeLanes(words, fa);
            // The transpose turns one register per channel into one register per pixel, ready to
            // store in R, G, B, A order.
            _MM_TRANSPOSE4_PS(r, g, b, a);
            float* out = &row[x].R;
            _mm_storeu_ps(out, r);
            _mm_storeu_ps(out + 4, g);
            _mm_storeu_ps(out + 8, b);
            _mm_storeu_ps(out + 12, a);
        }
        // Pixels left over when the width is not a multiple of 4 are decoded one at a time through
        // DecodePixel, the same arithmetic.
        for (; x < width; ++x) row[x] = DecodePixel(LoadLeBytes(p + size_t(x) * Bytes, Bytes));
    }

    // An absent field contributes zero bits. The float is clamped to Lowest ... Highest before
    // truncation, and the mask keeps only the field's low bits, so a negative signed code is
    // stored in two's complement: an 8-bit code -1 becomes 0xFF before the shift.
    static inline __m128i QuantizeLanes(__m128 values, __m128 offsets, const FieldCodec& field)
    {
        if (!field.Present) return _mm_setzero_si128();
        __m128 t = _mm_mul_ps(values, _mm_set1_ps(field.Scale.Max));
        t = _mm_add_ps(t, offsets);
        t = _mm_max_ps(t, _mm_set1_ps(float(field.Scale.Lowest)));  // NaN gives the lowest code
        t = _mm_min_ps(t, _mm_set1_ps(float(field.Scale.Highest)));
        const __m128i codes = _mm_and_si128(_mm_cvttps_epi32(t), _mm_set1_epi32(int(field.Mask)));
        return _mm_sll_epi32(codes, _mm_cvtsi32_si128(int(field.Shift)));
    }

    bool StoreLanes(uint8_t* p, const FloatColor* row, const float* offsets) const
    {
        switch (m_bytesPerPixel) {
        case 1: StoreLanesOf<1>(p, row, offsets); return true;
        case 2: StoreLanesOf<2>(p, row, offsets); return true;
        case 4: StoreLanesOf<4>(p, row, offsets); return true;
        default: return false;
        }
    }

    template <uint32_t Bytes>
    void StoreLanesOf(uint8_t* p, const FloatColor* row, const float* offsets) const
    {
        // One offset vector serves every block, since each block of four starts at a multiple of
        // 4.
        const __m128 d = _mm_loadu_ps(offsets);  // lane k is pixel x + k, and x is a multiple of 4
        const __m128 lumaRed = _mm_set1_ps(kLumaRed), lumaGreen = _mm_set1_ps(kLumaGreen);
        const __m128 lumaBlue = _mm_set1_ps(kLumaBlue);
        const FieldCodec fr = m_fields[0], fg = m_fields[1], fb = m_fields[2], fa = m_fields[3];
        const bool luminance = m_luminance;
        const uint32_t width = m_width;
        uint32_t x = 0;
        for (; x + 4 <= width; x += 4) {
            const float* in = &row[x].R;
            __m128 r = _mm_loadu_ps(in), g = _mm_loadu_ps(in + 4), b = _mm_loadu_ps(in + 8), a = _mm_loadu_ps(in + 12);
            _MM_TRANSPOSE4_PS(r, g, b, a);
            if (luminance) {
                // The same (R + G) + B order as Luminance(), so lane and scalar stores quantise
                // the same L.
                r = _mm_add_ps(_mm_add_ps(_mm_mul_ps(lumaRed, r), _mm_mul_ps(lumaGreen, g)), _mm_mul_ps(lumaBlue, b));
            }
            __m128i words = QuantizeLanes(r, d, fr);
            words = _mm_or_si128(words, QuantizeLanes(g, d, fg));
            words = _mm_or_si128(words, QuantizeLanes(b, d, fb));
            words = _mm_or_si128(words, QuantizeLanes(a, d, fa));
            WriteFour<Bytes>(p + size_t(x) * Bytes, words);
        }
        // Pixels left over when the width is not a multiple of 4 are encoded one at a time with
        // their own offset x mod 4.
        for (; x < width; ++x) StoreLeBytes(p + size_t(x) * Bytes, Bytes, EncodePixel(row[x], offsets[x & 3u]));
    }
#else
    // This build has no vector loops.
    bool LoadVector(const uint8_t*, FloatColor*) const
    {
        return false;
    }
    bool StoreVector(uint8_t*, const FloatColor*, const float*) const
    {
        return false;
    }
#endif

    // One pixel through the plain field decoders and quantiser.
    FloatColor DecodePixel(uint64_t word) const
    {
        FloatColor c;
        c.R = m_fields[0].Present ? DecodeField(m_fields[0], word) : m_fields[0].Fill;
        if (m_luminance) {
            c.G = c.R;
            c.B = c.R;
        } else {
            c.G = m_fields[1].Present ? DecodeField(m_fields[1], word) : m_fields[1].Fill;
            c.B = m_fields[2].Present ? DecodeField(m_fields[2], word) : m_fields[2].Fill;
        }
        c.A = m_fields[3].Present ? DecodeField(m_fields[3], word) : m_fields[3].Fill;
        return c;
    }

    // c is taken by value, so replacing R with L never touches the caller's row.
    uint64_t EncodePixel(FloatColor c, float d) const
    {
        if (m_luminance) c.R = Luminance(c);
        uint64_t word = 0;
        for (int i = 0; i < 4; ++i) {
            const FieldCodec& field = m_fields[i];
            if (!field.Present) continue;
            const float value = i == 0 ? c.R : i == 1 ? c.G : i == 2 ? c.B : c.A;
            word |= EncodeField(field, QuantizeNearest(value, d, field.Scale));
        }
        return word;
    }

    // Used only after the whole-byte path, which requires 8-bit R, G and B fields, so only alpha
    // needs the Present check; the stride is fixed at 4 bytes.
    void LoadTail(const uint8_t* p, FloatColor* row, uint32_t from) const
    {
        for (uint32_t x = from; x < m_width; ++x) {
            const uint64_t word = LoadLeBytes(p + 4 * size_t(x), 4);
            FloatColor c;
            c.R = DecodeField(m_fields[0], word);
            c.G = DecodeField(m_fields[1], word);
            c.B = DecodeField(m_fields[2], word);
            c.A = m_fields[3].Present ? DecodeField(m_fields[3], word) : m_fields[3].Fill;
            row[x] = c;
        }
    }

    // Tail of StoreBytes under the same 4-byte layout rule; an absent alpha leaves the top byte
    // zero, matching keepMask.
    void StoreOne(uint8_t* p, const FloatColor& c, float d) const
    {
        uint64_t word = 0;
        word |= EncodeField(m_fields[0], QuantizeNearest(c.R, d, m_fields[0].Scale));
        word |= EncodeField(m_fields[1], QuantizeNearest(c.G, d, m_fields[1].Scale));
        word |= EncodeField(m_fields[2], QuantizeNearest(c.B, d, m_fields[2].Scale));
        if (m_fields[3].Present) word |= EncodeField(m_fields[3], QuantizeNearest(c.A, d, m_fields[3].Scale));
        StoreLeBytes(p, 4, word);
    }

    // Indexed 0 ... 3 as R, G, B, A; each field's Fill is used only when it is not Present.
    FieldCodec m_fields[4];
    bool m_luminance;
    bool m_hasAlpha;
    ByteOrder m_byteOrder;
};

}  // namespace

// The nothrow new gives null on allocation failure, and that becomes a null unique_ptr instead of
// an exception.
std::unique_ptr<RowCodec> CreatePackedCodec(const SurfaceRegion& region, const PackedLayout& layout)
{
    return std::unique_ptr<RowCodec>(new (std::nothrow) PackedCodec(region, layout));
}
