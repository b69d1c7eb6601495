// Palette formats: loads look the index up in the float palette; stores pick
// the nearest entry (lowest index on ties, index 0 when nothing compares).
#include <cfloat>
#include <new>

#include "pixel/codecs_packed.h"
#include "pixel/pixel_format.h"

namespace {

// Byte-to-float scale used only for the A8P8 alpha byte; palette entries arrive already as floats.
constexpr float kByteScale = 0.003921569f;  // 1/255

class PaletteCodec final : public RowCodec {
public:
    // A8P8 stores the index in its first byte and the alpha in its second, so the base gets 2 and
    // the loops step two bytes; P8 is one index byte per pixel. m_alpha is an 8-bit field at bit 8
    // (the second byte), and only its Scale is used, to quantise alpha.
    explicit PaletteCodec(const SurfaceRegion& region)
        : RowCodec(region, ValueDomain::Unsigned, region.Format == D3DFMT_A8P8 ? 2 : 1),
          m_withAlpha(region.Format == D3DFMT_A8P8), m_alpha(MakeFieldCodec(ChannelField{8, 8, false}, 0.0f))
    {}

protected:
    // m_floatPalette must hold 256 entries, since any index byte can occur. For A8P8 the entry's
    // own alpha is replaced by the stored byte, so 128 gives 128 / 255, about 0.502.
    HRESULT LoadPixels(uint32_t y, uint32_t z, FloatColor* row) override
    {
        const uint8_t* p = RowAddress(y, z);
        const FloatColor* palette = m_floatPalette.get();
        if (m_withAlpha) {
            for (uint32_t x = 0; x < m_width; ++x, p += 2) {
                FloatColor c = palette[p[0]];
                c.A = float(p[1]) * kByteScale;
                row[x] = c;
            }
        } else {
            for (uint32_t x = 0; x < m_width; ++x) row[x] = palette[p[x]];
        }
        return S_OK;
    }

    HRESULT StorePixels(uint32_t y, uint32_t z, const FloatColor* row) override
    {
        uint8_t* p = RowAddress(y, z);
        const FloatColor* palette = m_floatPalette.get();
        FloatColor* incoming = IncomingErrors();
        const bool withAlpha = m_withAlpha;
        const FieldCodec alpha = m_alpha;
        auto pack = [&](int x, const FloatColor& value, float offset, const float* carried, bool diffuse,
                        float* errors) {
            // For A8P8 the alpha is left out of the distance because it is written to its own
            // byte.
            const uint8_t index = NearestEntry(palette, value, withAlpha);
            if (!withAlpha) {
                p[x] = index;  // the index gets neither dither nor diffusion
                return;
            }
            // Only the alpha byte takes diffusion, through channel 3 of the carried and outgoing
            // errors.
            const int32_t a = diffuse ? QuantizeChannel(value.A, carried[3], offset, alpha.Scale, &errors[3])
                                      : QuantizeNearest(value.A, offset, alpha.Scale);
            p[2 * x] = index;
            p[2 * x + 1] = uint8_t(a);
        };
        // P8 gets no error rows, so nothing is carried between pixels or rows, and its pack
        // ignores the dither offset. The empty lambda leaves each value unchanged before packing.
        StoreSerpentine(
            m_width, y, DitherBase(y, z), row, withAlpha ? incoming : nullptr, withAlpha ? OutgoingErrors() : nullptr,
            [](FloatColor&) {}, pack);
        return S_OK;
    }

private:
    // Smallest squared distance over R, G, B (and A for P8); only a strictly
    // smaller distance replaces the best, which starts at the largest float.
    static uint8_t NearestEntry(const FloatColor* palette, const FloatColor& c, bool ignoreAlpha)
    {
        float best = FLT_MAX;
        uint32_t bestIndex = 0;
        for (uint32_t i = 0; i < 256; ++i) {
            const FloatColor& e = palette[i];
            const float dr = c.R - e.R, dg = c.G - e.G, db = c.B - e.B;
            float distance = dr * dr;
            distance = distance + dg * dg;
            distance = distance + db * db;
            if (!ignoreAlpha) {
                const float da = c.A - e.A;
                distance = distance + da * da;
            }
            // A NaN distance never compares below best, so a texel with a NaN channel cannot
            // displace an earlier match.
            if (distance < best) {
                best = distance;
                bestIndex = i;
            }
        }
        return uint8_t(bestIndex);
    }

    bool m_withAlpha;
    FieldCodec m_alpha;
};

}  // namespace

std::unique_ptr<RowCodec> CreatePaletteCodec(const SurfaceRegion& region)
{
    // Any other format gets an empty pointer, and so does a failed allocation.
    if (region.Format != D3DFMT_P8 && region.Format != D3DFMT_A8P8) return nullptr;
    return std::unique_ptr<RowCodec>(new (std::nothrow) PaletteCodec(region));
}
