// The codec framework: construction, conversion set-up, colour key, domain
// conversion and gamma. Format layouts live in the codecs_*.cpp files.
#include "pixel/row_codec.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "pixel/gamma.h"
#include "pixel/pixel_format.h"

namespace {

// Converts a byte to [0, 1]: for example 128 becomes about 0.502 and 255 about 1.0, since 255
// times this constant rounds to 1.
constexpr float kByteScale = 0.003921569f;  // 1/255 (bit pattern 0x3B808081)

// Width, height or depth of a box edge pair; an inverted pair such as Left 5, Right 3 gives 0
// instead of wrapping to a huge unsigned value.
uint32_t Extent(uint32_t low, uint32_t high)
{
    return high > low ? high - low : 0;
}

// The upper test is written as a negated comparison so that NaN, which fails every comparison,
// ends up at the upper bound rather than passing through.
float Clamp(float v, float lowest, float highest)
{
    // NaN goes to the upper bound.
    if (!(v <= highest)) return highest;
    if (v < lowest) return lowest;
    return v;
}

// Maps [0, 1] onto [-1, 1] in two single-precision steps: 0 gives -1, 0.5 gives 0, 1 gives 1.
float ToSigned(float v)
{
    const float twice = v * 2.0f;
    return twice - 1.0f;
}

// Inverse of ToSigned: -1 gives 0, 0 gives 0.5, 1 gives 1.
float ToUnsigned(float v)
{
    const float sum = v + 1.0f;
    return sum / 2.0f;
}

}  // namespace

// Width, height and depth come from the box, so m_rowBytes is the byte length of one box row, not
// of the whole surface row; the dither table is chosen once here and only swapped while the key is
// prepared.
RowCodec::RowCodec(const SurfaceRegion& region, ValueDomain domain, uint32_t bytesPerPixel)
    : m_format(region.Format), m_domain(domain), m_bytesPerPixel(bytesPerPixel), m_srgb(region.Srgb != 0),
      m_isPaletteFormat(region.Format == D3DFMT_P8 || region.Format == D3DFMT_A8P8), m_compareKey(true),
      m_colorKey(region.ColorKey), m_bits(static_cast<uint8_t*>(region.Bits)), m_box(region.Box),
      m_width(Extent(region.Box.Left, region.Box.Right)), m_height(Extent(region.Box.Top, region.Box.Bottom)),
      m_depth(Extent(region.Box.Front, region.Box.Back)), m_rowBytes(m_width * bytesPerPixel),
      m_rowPitch(region.RowPitch), m_slicePitch(region.SlicePitch),
      m_ditherTable(region.Dither != 0 ? &OrderedDitherTable : &NearestTable)
{
    // Signed values carry no gamma, except the luminance of L6V5U5 (in A).
    if (domain == ValueDomain::SignedAll || (domain == ValueDomain::SignedColor && m_format != D3DFMT_L6V5U5)) {
        m_srgb = false;
    }
    if (m_colorKey != 0) {
        // The key is packed as A8R8G8B8: bits 16 to 23 are red, 8 to 15 green, 0 to 7 blue, 24 to
        // 31 alpha. For example 0xFF00FF00 gives R 0, G 1, B 0, A 1.
        m_keyColor =
            FloatColor{float((m_colorKey >> 16) & 0xFF) * kByteScale, float((m_colorKey >> 8) & 0xFF) * kByteScale,
                       float(m_colorKey & 0xFF) * kByteScale, float((m_colorKey >> 24) & 0xFF) * kByteScale};
    }
    if (bytesPerPixel != 0) {
        // An empty region may come without memory: no offset from null.
        if (m_bits != nullptr) {
            // Moves m_bits to the box's first pixel so that RowAddress can index from (0, 0, 0);
            // for example Left 2, Top 1, 4 bytes per pixel and a 64-byte pitch add 8 + 64 = 72
            // bytes.
            m_bits += size_t(m_box.Left) * bytesPerPixel + size_t(m_box.Top) * m_rowPitch +
                      size_t(m_box.Front) * m_slicePitch;
        }
        // After rebasing the box starts at the origin; codecs with bytesPerPixel 0 skip both steps
        // and keep the region's Bits and Box.
        m_box = RegionBox{0, 0, m_width, m_height, 0, m_depth};
    }
    if (region.DiffuseError != 0) {
        // Without the memory the codec simply works without diffusion.
        m_errorRow.reset(new (std::nothrow) FloatColor[m_width + 2]());
        m_nextErrorRow.reset(new (std::nothrow) FloatColor[m_width + 2]());
        // DiffusesError only looks at m_errorRow, so a half-successful allocation is dropped to
        // keep both rows present or both absent.
        if (!m_errorRow || !m_nextErrorRow) {
            m_errorRow.reset();
            m_nextErrorRow.reset();
        }
    }
}

RowCodec::~RowCodec() = default;

// A null palette yields 256 opaque white entries; peFlags is read as the alpha byte.
bool RowCodec::AllocateFloatPalette(const PALETTEENTRY* palette)
{
    m_floatPalette.reset(new (std::nothrow) FloatColor[256]);
    if (!m_floatPalette) return false;
    for (int i = 0; i < 256; ++i) {
        if (palette == nullptr) {
            m_floatPalette[i] = FloatColor{1.0f, 1.0f, 1.0f, 1.0f};
        } else {
            const PALETTEENTRY& entry = palette[i];
            m_floatPalette[i] = FloatColor{float(entry.peRed) * kByteScale, float(entry.peGreen) * kByteScale,
                                           float(entry.peBlue) * kByteScale, float(entry.peFlags) * kByteScale};
        }
    }
    return true;
}

HRESULT RowCodec::LoadRow(uint32_t y, uint32_t z, FloatColor* row)
{
    if (!RowInBox(y, z)) return E_INVALIDARG;
    const HRESULT result = LoadPixels(y, z, row);
    if (FAILED(result)) return result;
    // The key is compared before gamma decoding because PrepareColorKey builds the key without
    // gamma, so both sides are in stored-texel form.
    if (m_colorKey != 0 && m_compareKey) ApplyColorKey(row);
    if (m_srgb) GammaDecode(row);
    return S_OK;
}

HRESULT RowCodec::StoreRow(uint32_t y, uint32_t z, const FloatColor* row)
{
    if (!RowInBox(y, z)) return E_INVALIDARG;
    // ConvertForStore may hand back the scratch row instead of the caller's row, which is why the
    // input row stays unmodified.
    const HRESULT result = StorePixels(y, z, ConvertForStore(row));
    if (FAILED(result)) return result;
    // The error this row diffused downwards is what the next row reads.
    std::swap(m_errorRow, m_nextErrorRow);
    return S_OK;
}

void RowCodec::PrepareColorKey()
{
    // Store the key into a private one-pixel surface and load it back, so that
    // it becomes exactly what a texel of that colour decodes to.
    uint8_t pixel[16] = {};
    FloatColor scratch[1];
    // Every field the one-pixel round trip changes is saved here and restored below, so the
    // codec's real region, dither and error rows are untouched afterwards.
    uint8_t* const savedBits = m_bits;
    const RegionBox savedBox = m_box;
    const uint32_t savedWidth = m_width, savedHeight = m_height, savedDepth = m_depth;
    const uint32_t savedRowBytes = m_rowBytes;
    const DitherTable* const savedDither = m_ditherTable;
    FloatColor* const savedScratch = m_scratch;
    // The error rows are moved out so the key is neither disturbed by nor adds to the diffused
    // error, and DiffusesError is false for the round trip.
    std::unique_ptr<FloatColor[]> savedErrors = std::move(m_errorRow);
    std::unique_ptr<FloatColor[]> savedNextErrors = std::move(m_nextErrorRow);

    m_bits = pixel;
    m_box = RegionBox{0, 0, 1, 1, 0, 1};
    m_width = m_height = m_depth = 1;
    m_rowBytes = m_bytesPerPixel;
    // Plain nearest rounding: dithering would shift the key by its position.
    m_ditherTable = &NearestTable;
    // Keeps LoadRow from comparing the key against itself while it is being built.
    m_compareKey = false;
    if (m_scratch == nullptr) m_scratch = scratch;  // gamma encoding needs one pixel of scratch

    FloatColor key = m_keyColor;
    if (m_domain == ValueDomain::SignedColor || m_domain == ValueDomain::SignedAll) {
        // The key starts as unsigned bytes; for signed codecs this moves it into their domain,
        // e.g. a red of 0.5 becomes 0.
        DomainConvert(m_domain, ValueDomain::Unsigned, &key, &key, 1);
    }
    // The key names a stored texel value, and loads compare before gamma
    // decoding: prepare it without gamma, or it would never match a texel.
    const bool savedSrgb = m_srgb;
    m_srgb = false;
    // The conversion source is never set yet: the factory runs this first.
    const ValueDomain savedSource = m_conversionSource;
    // Zero makes ConvertForStore skip domain conversion, since the key was converted just above.
    m_conversionSource = ValueDomain(0);
    StoreRow(0, 0, &key);
    LoadRow(0, 0, &key);
    m_conversionSource = savedSource;
    m_srgb = savedSrgb;
    // The key is now whatever the format's quantisation made of it, so an exact comparison in
    // ApplyColorKey can match texels of that colour.
    m_keyColor = key;

    m_bits = savedBits;
    m_box = savedBox;
    m_width = savedWidth;
    m_height = savedHeight;
    m_depth = savedDepth;
    m_rowBytes = savedRowBytes;
    m_ditherTable = savedDither;
    m_scratch = savedScratch;
    m_errorRow = std::move(savedErrors);
    m_nextErrorRow = std::move(savedNextErrors);
    m_compareKey = true;
}

void RowCodec::DomainConvert(ValueDomain own, ValueDomain source, FloatColor* out, const FloatColor* in, uint32_t count)
{
    // Each pixel is copied into c before out[i] is written, which is what lets out and in be the
    // same array; domain pairs not listed leave the pixel unchanged.
    for (uint32_t i = 0; i < count; ++i) {
        FloatColor c = in[i];
        switch (own) {
        case ValueDomain::Unsigned:
            if (source == ValueDomain::SignedColor) {
                c = FloatColor{ToUnsigned(c.R), ToUnsigned(c.G), ToUnsigned(c.B), c.A};
            } else if (source == ValueDomain::SignedAll) {
                c = FloatColor{ToUnsigned(c.R), ToUnsigned(c.G), ToUnsigned(c.B), ToUnsigned(c.A)};
            } else if (source == ValueDomain::Float) {
                c = FloatColor{Clamp(c.R, 0.0f, 1.0f), Clamp(c.G, 0.0f, 1.0f), Clamp(c.B, 0.0f, 1.0f),
                               Clamp(c.A, 0.0f, 1.0f)};
            }
            break;
        case ValueDomain::SignedColor:
            if (source == ValueDomain::Unsigned) {
                c = FloatColor{ToSigned(c.R), ToSigned(c.G), ToSigned(c.B), c.A};
            } else if (source == ValueDomain::SignedAll) {
                // Colour channels are already in [-1, 1]; only alpha moves from [-1, 1] to [0, 1].
                c.A = ToUnsigned(c.A);
            } else if (source == ValueDomain::Float) {
                // Alpha clamps to [0, 1] because this domain keeps alpha unsigned; NaN goes to
                // each upper bound.
                c = FloatColor{Clamp(c.R, -1.0f, 1.0f), Clamp(c.G, -1.0f, 1.0f), Clamp(c.B, -1.0f, 1.0f),
                               Clamp(c.A, 0.0f, 1.0f)};
            }
            break;
        case ValueDomain::SignedAll:
            if (source == ValueDomain::Unsigned) {
                c = FloatColor{ToSigned(c.R), ToSigned(c.G), ToSigned(c.B), ToSigned(c.A)};
            } else if (source == ValueDomain::SignedColor) {
                // Only alpha differs between the two signed domains, so only it is converted.
                c.A = ToSigned(c.A);
            } else if (source == ValueDomain::Float) {
                c = FloatColor{Clamp(c.R, -1.0f, 1.0f), Clamp(c.G, -1.0f, 1.0f), Clamp(c.B, -1.0f, 1.0f),
                               Clamp(c.A, -1.0f, 1.0f)};
            }
            break;
        case ValueDomain::Float: break;  // a Float codec never converts
        }
        out[i] = c;
    }
}

const FloatColor* RowCodec::ConvertForStore(const FloatColor* row)
{
    // Without a scratch row, which PrepareConversion allocates, the row is passed through
    // unconverted.
    if (m_conversionSource != ValueDomain(0) && m_scratch != nullptr) {
        DomainConvert(m_domain, m_conversionSource, m_scratch, row, m_width);
        row = m_scratch;
    }
    if (m_srgb && m_scratch != nullptr) {
        // When domain conversion already ran, in and out are both the scratch row; GammaEncode
        // copies each pixel before writing it, so this in-place call works.
        GammaEncode(m_scratch, row);
        row = m_scratch;
    }
    return row;
}

void RowCodec::GammaEncode(FloatColor* out, const FloatColor* in) const
{
    // Colour domains encode R, G and B; the signed domains encode only A, which the constructor
    // keeps sRGB only for L6V5U5.
    const bool color = m_domain == ValueDomain::Unsigned || m_domain == ValueDomain::Float;
    for (uint32_t x = 0; x < m_width; ++x) {
        FloatColor c = in[x];
        // Set on both codecs by PrepareConversion when both are gamma-encoded, so they use the
        // square pair for encoding and decoding alike.
        if (m_squareGammaPair) {
            if (color) {
                c.R = SquareEncodeValue(c.R);
                c.G = SquareEncodeValue(c.G);
                c.B = SquareEncodeValue(c.B);
            } else {
                c.A = SquareEncodeValue(c.A);
            }
        } else if (color) {
            c.R = GammaEncodeValue(c.R);
            c.G = GammaEncodeValue(c.G);
            c.B = GammaEncodeValue(c.B);
        } else {
            c.A = GammaEncodeValue(c.A);
        }
        out[x] = c;
    }
}

void RowCodec::GammaDecode(FloatColor* row) const
{
    const bool color = m_domain == ValueDomain::Unsigned || m_domain == ValueDomain::Float;
    for (uint32_t x = 0; x < m_width; ++x) {
        FloatColor& c = row[x];
        if (m_squareGammaPair) {
            if (color) {
                c.R = SquareDecodeValue(c.R);
                c.G = SquareDecodeValue(c.G);
                c.B = SquareDecodeValue(c.B);
            } else {
                c.A = SquareDecodeValue(c.A);
            }
        } else if (color) {
            c.R = GammaDecodeValue(c.R);
            c.G = GammaDecodeValue(c.G);
            c.B = GammaDecodeValue(c.B);
        } else {
            c.A = GammaDecodeValue(c.A);
        }
    }
}

HRESULT PrepareConversion(RowCodec& destination, RowCodec& source)
{
    // A Float destination never gets a conversion source, so its values are stored as they arrive.
    if (destination.m_domain != source.m_domain && destination.m_domain != ValueDomain::Float) {
        destination.m_conversionSource = source.m_domain;
    }
    // Neither conversion nor gamma encoding needs the scratch row, so nothing is allocated.
    if (destination.m_conversionSource == ValueDomain(0) && !destination.m_srgb) return S_OK;
    if (!destination.m_scratchRow) {
        // At least one entry, so even a zero-width codec gets a valid scratch pointer.
        destination.m_scratchRow.reset(new (std::nothrow) FloatColor[std::max<uint32_t>(destination.m_width, 1)]);
        if (!destination.m_scratchRow) return E_OUTOFMEMORY;
        destination.m_scratch = destination.m_scratchRow.get();
    }
    if (destination.m_srgb && source.m_srgb) {
        destination.m_squareGammaPair = true;
        source.m_squareGammaPair = true;
    }
    return S_OK;
}
