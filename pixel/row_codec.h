// Row codecs: objects bound to one SurfaceRegion that load any row of it into
// FloatColor and store a FloatColor row back, with value-range adaptation,
// gamma, colour key, palette, ordered dither and error diffusion. One virtual
// call per row; every format decision is made by the codec's class.
#pragma once

#include <cstdint>
#include <memory>

#include <windows.h>

#include "pixel/quantize.h"
#include "pixel/surface_region.h"

// 32 dither offsets read as 4 rows of 8 (each row the 4-entry pattern twice).
struct DitherTable {
    float Values[32];
};
extern const DitherTable NearestTable;        // 0.5 everywhere: plain nearest rounding
extern const DitherTable OrderedDitherTable;  // 4 x 4 ordered pattern, (n + 0.5) / 16

class RowCodec {
public:
    virtual ~RowCodec();
    RowCodec(const RowCodec&) = delete;
    RowCodec& operator=(const RowCodec&) = delete;

    // Fills row[0 .. Width()-1] from row y of slice z of the box (both from 0),
    // then applies the colour key and gamma decoding. Returns S_OK, E_INVALIDARG
    // without touching anything when y or z lie outside the box, or the
    // codec's own failure (E_OUTOFMEMORY) with the row left unfinished.
    HRESULT LoadRow(uint32_t y, uint32_t z, FloatColor* row);
    // Converts row[0 .. Width()-1] to this codec's domain and gamma, then
    // writes it into row y of slice z of the box. The row is not modified.
    // Same results as LoadRow.
    HRESULT StoreRow(uint32_t y, uint32_t z, const FloatColor* row);
    // Turns the colour key into exactly what a texel of that colour loads as.
    // Run once by CreateRowCodec.
    virtual void PrepareColorKey();

    uint32_t Format() const { return m_format; }
    ValueDomain Domain() const { return m_domain; }
    uint32_t BytesPerPixel() const { return m_bytesPerPixel; }  // 0 for pair and block codecs
    uint32_t Width() const { return m_width; }
    uint32_t Height() const { return m_height; }
    uint32_t Depth() const { return m_depth; }
    uint32_t RowBytes() const { return m_rowBytes; }
    uint32_t RowPitch() const { return m_rowPitch; }
    uint32_t SlicePitch() const { return m_slicePitch; }
    // Pixel (0, 0, 0) of the box for per-pixel codecs; the region's Bits for
    // pair and block codecs (whose box is not rebased).
    uint8_t* Bits() const { return m_bits; }
    const RegionBox& Box() const { return m_box; }
    bool Srgb() const { return m_srgb; }
    // The filters drop gamma work when both sides are encoded alike.
    void ClearSrgb() { m_srgb = false; }
    bool SquareGammaPair() const { return m_squareGammaPair; }
    uint32_t ColorKey() const { return m_colorKey; }
    const FloatColor& PreparedColorKey() const { return m_keyColor; }
    bool IsPaletteFormat() const { return m_isPaletteFormat; }
    // The 256-entry float palette (palette formats only, else null).
    const FloatColor* FloatPalette() const { return m_floatPalette.get(); }
    ValueDomain ConversionSource() const { return m_conversionSource; }  // 0 when none
    bool DiffusesError() const { return m_errorRow != nullptr; }
    bool Dithers() const { return m_ditherTable == &OrderedDitherTable; }

    // Converts a row from another domain into this codec's domain (clamps send
    // NaN to the upper bound). out may equal in.
    static void DomainConvert(ValueDomain own, ValueDomain source, FloatColor* out, const FloatColor* in,
                              uint32_t count);

protected:
    // Copies the region's facts; bytesPerPixel 0 keeps Bits and Box as given
    // (pair and block codecs), otherwise the codec is rebased to the box origin.
    RowCodec(const SurfaceRegion& region, ValueDomain domain, uint32_t bytesPerPixel);

    friend HRESULT PrepareConversion(RowCodec& destination, RowCodec& source);
    friend std::unique_ptr<RowCodec> CreateRowCodec(const SurfaceRegion& region);

    // The format's own part of a load: decode row y of slice z (already
    // checked to lie in the box) into row[0 .. Width()-1]. LoadRow applies
    // the colour key and gamma afterwards.
    virtual HRESULT LoadPixels(uint32_t y, uint32_t z, FloatColor* row) = 0;
    // The format's own part of a store: quantise and write a row that is
    // already in this codec's domain and gamma. Codecs that diffuse read
    // IncomingErrors and fill OutgoingErrors; StoreRow swaps them afterwards.
    virtual HRESULT StorePixels(uint32_t y, uint32_t z, const FloatColor* row) = 0;

    // Start of row y of slice z (per-pixel codecs).
    uint8_t* RowAddress(uint32_t y, uint32_t z) const
    {
        return m_bits + size_t(y) * m_rowPitch + size_t(z) * m_slicePitch;
    }
    // A box without columns has no row to address (and may have no memory).
    bool RowInBox(uint32_t y, uint32_t z) const { return m_width != 0 && y < m_height && z < m_depth; }

    // Brings a row to be stored into this codec's domain (from the conversion
    // source) and gamma, through the scratch row when either applies; returns
    // the row to quantise from.
    const FloatColor* ConvertForStore(const FloatColor* row);
    // Compares the colour key at the given levels per channel (R, G, B, A):
    // texels are quantised to them before the comparison (the codec's
    // PrepareColorKey quantises the key with QuantizeLikeKey). Without this
    // call the comparison is exact.
    void CompareKeyAtLevels(const ChannelScale (&levels)[4]);
    // c with each channel rounded to the nearest key level.
    FloatColor QuantizeLikeKey(const FloatColor& c) const;
    // Pixels equal to the prepared key (after quantisation to the key levels,
    // when set) become (0, 0, 0, 0).
    void ApplyColorKey(FloatColor* row) const;
    // Gamma on R, G, B (Unsigned and Float codecs) or on A only (the others).
    void GammaEncode(FloatColor* out, const FloatColor* in) const;
    void GammaDecode(FloatColor* row) const;

    // The error row holding the previous row's diffused error, read by this
    // store (width + 2 entries, index x + 1), and the one this store fills;
    // null when not diffusing.
    FloatColor* IncomingErrors() const { return m_errorRow.get(); }
    FloatColor* OutgoingErrors() const { return m_nextErrorRow.get(); }
    // Dither offsets for row y of slice z: entry i (processing order) is base[i & 3].
    const float* DitherBase(uint32_t y, uint32_t z) const { return m_ditherTable->Values + (y & 3u) * 8u + (z & 3u); }

    uint32_t m_format;
    ValueDomain m_domain;
    uint32_t m_bytesPerPixel;
    bool m_srgb;
    bool m_squareGammaPair = false;
    bool m_isPaletteFormat;
    bool m_compareKey;  // false while the key itself is being prepared
    uint32_t m_colorKey;
    FloatColor m_keyColor{0.0f, 0.0f, 0.0f, 0.0f};
    uint8_t* m_bits;
    RegionBox m_box;
    uint32_t m_width;
    uint32_t m_height;
    uint32_t m_depth;
    uint32_t m_rowBytes;
    uint32_t m_rowPitch;
    uint32_t m_slicePitch;
    const DitherTable* m_ditherTable;
    std::unique_ptr<FloatColor[]> m_floatPalette;
    ValueDomain m_conversionSource = ValueDomain(0);
    std::unique_ptr<FloatColor[]> m_scratchRow;
    FloatColor* m_scratch = nullptr;  // m_scratchRow, or a one-pixel buffer while the key is prepared
    std::unique_ptr<FloatColor[]> m_errorRow;
    std::unique_ptr<FloatColor[]> m_nextErrorRow;
    bool m_quantizeKey = false;  // compare the key at m_keyLevels instead of exactly
    ChannelScale m_keyLevels[4] = {};

private:
    bool AllocateFloatPalette(const PALETTEENTRY* palette);
};

// A codec for the region's format, or null when the format has none (depth
// formats other than D16_LOCKABLE and D32F_LOCKABLE, unknown codes), when the
// Box does not lie inside the Extent, when the Extent's rows or slices overlap
// (a pitch too small) or its last byte is beyond addressing, or when memory
// runs out. Prepares the colour key. The caller owns the codec; the region's memory must outlive it.
std::unique_ptr<RowCodec> CreateRowCodec(const SurfaceRegion& region);

// Binds a destination codec to its source before any row moves: domain
// conversion and gamma scratch space, and the square gamma pair when both
// sides are gamma-encoded. S_OK or E_OUTOFMEMORY.
HRESULT PrepareConversion(RowCodec& destination, RowCodec& source);

// Codecs of the packed 4:2:2 formats and of the DXT formats.
std::unique_ptr<RowCodec> CreatePackedPairCodec(const SurfaceRegion& region);
std::unique_ptr<RowCodec> CreateBlockCodec(const SurfaceRegion& region);
