// Signed (bump-map) formats: layouts for the packed ones, and the CxV8U8
// codec, whose third channel is computed on load.
#include <cmath>
#include <new>

#include "cpu/math_dispatch.h"
#include "pixel/codec_layout.h"
#include "pixel/codecs_packed.h"
#include "pixel/pixel_format.h"

namespace {

// Columns: format, domain, bytes per pixel, R = U, G = V, B = W, A (L or Q) fields, fill values.
constexpr PackedLayout kSignedLayouts[] = {
    // clang-format off
    {D3DFMT_V8U8,          kSc, 2, {S(0, 8),  S(8, 8),   kNone,     kNone},     {0, 0, 1, 1}, false},
    {D3DFMT_L6V5U5,        kSc, 2, {S(0, 5),  S(5, 5),   kNone,     U(10, 6)},  {0, 0, 1, 0}, false},
    {D3DFMT_X8L8V8U8,      kSc, 4, {S(0, 8),  S(8, 8),   kNone,     U(16, 8)},  {0, 0, 1, 0}, false},
    {D3DFMT_V16U16,        kSc, 4, {S(0, 16), S(16, 16), kNone,     kNone},     {0, 0, 1, 1}, false},
    {D3DFMT_A2W10V10U10,   kSc, 4, {S(0, 10), S(10, 10), S(20, 10), U(30, 2)},  {0, 0, 0, 0}, false},
    {D3DFMT_Q8W8V8U8,      kSa, 4, {S(0, 8),  S(8, 8),   S(16, 8),  S(24, 8)},  {0, 0, 0, 0}, false},
    {D3DFMT_Q16W16V16U16,  kSa, 8, {S(0, 16), S(16, 16), S(32, 16), S(48, 16)}, {0, 0, 0, 0}, false},
    // clang-format on
};

// U and V bytes; the third component is sqrt(1 - U^2 - V^2), or 0 when that
// is not positive. Stores normalise (R, G, B) first, then keep U and V.
class CxV8U8Codec final : public RowCodec {
public:
    explicit CxV8U8Codec(const SurfaceRegion& region)
        : RowCodec(region, ValueDomain::SignedColor, 2), m_u(MakeFieldCodec(S(0, 8), 0.0f)),
          m_v(MakeFieldCodec(S(8, 8), 0.0f))
    {}

protected:
    HRESULT LoadPixels(uint32_t y, uint32_t z, FloatColor* row) override
    {
        const uint8_t* p = RowAddress(y, z);
        for (uint32_t x = 0; x < m_width; ++x, p += 2) {
            const uint64_t word = LoadLeBytes(p, 2);
            const float u = DecodeField(m_u, word);
            const float v = DecodeField(m_v, word);
            float rest = 1.0f - u * u;
            rest = rest - v * v;
            const float w = rest > 0.0f ? std::sqrt(rest) : 0.0f;
            row[x] = FloatColor{u, v, w, 1.0f};
        }
        return S_OK;
    }

    HRESULT StorePixels(uint32_t y, uint32_t z, const FloatColor* row) override
    {
        uint8_t* p = RowAddress(y, z);
        FloatColor* incoming = IncomingErrors();
        const FieldCodec u = m_u, v = m_v;
        auto normalise = [](FloatColor& c) {
            const Vector3 in{c.R, c.G, c.B};
            Vector3 out;
            MathDispatch().Vec3Normalize(&out, &in);
            c.R = out.x;
            c.G = out.y;
            c.B = out.z;
        };
        auto pack = [&](int x, const FloatColor& value, float offset, const float* carried, bool diffuse,
                        float* errors) {
            uint64_t word = 0;
            if (diffuse) {
                word |= EncodeField(u, QuantizeChannel(value.R, carried[0], offset, u.Scale, &errors[0]));
                word |= EncodeField(v, QuantizeChannel(value.G, carried[1], offset, v.Scale, &errors[1]));
            } else {
                word |= EncodeField(u, QuantizeNearest(value.R, offset, u.Scale));
                word |= EncodeField(v, QuantizeNearest(value.G, offset, v.Scale));
            }
            StoreLeBytes(p + size_t(x) * 2, 2, word);
        };
        StoreSerpentine(m_width, y, DitherBase(y, z), row, incoming, OutgoingErrors(), normalise, pack);
        return S_OK;
    }

private:
    FieldCodec m_u;
    FieldCodec m_v;
};

}  // namespace

const PackedLayout* SignedLayouts(size_t* count)
{
    *count = sizeof(kSignedLayouts) / sizeof(kSignedLayouts[0]);
    return kSignedLayouts;
}

std::unique_ptr<RowCodec> CreateCxV8U8Codec(const SurfaceRegion& region)
{
    return std::unique_ptr<RowCodec>(new (std::nothrow) CxV8U8Codec(region));
}
