// The DXT row codec: rows are read out of a cache holding one decoded row of
// 4 x 4 blocks, so each block is decoded once for the four rows it covers.
#include <new>

#include <d3d9types.h>

#include "pixel/dxt_block.h"
#include "pixel/row_codec.h"

namespace {

constexpr uint32_t kBlockSize = 4;  // texels per block side

// Columns: format, bytes per block, block decoder, levels of the alpha the
// colour key is compared at (the alpha precision the format stores).
struct BlockFormat {
    uint32_t Format;
    uint32_t BlockBytes;
    DecodeBlockFunction Decode;
    uint32_t KeyAlphaLevels;
};

constexpr BlockFormat kBlockFormats[] = {
    {D3DFMT_DXT1, 8, DecodeBlockDxt1, 255},
    {D3DFMT_DXT2, 16, DecodeBlockDxt2, 15},
    {D3DFMT_DXT3, 16, DecodeBlockDxt3, 15},
    {D3DFMT_DXT4, 16, DecodeBlockDxt4, 255},
    {D3DFMT_DXT5, 16, DecodeBlockDxt5, 255},
};

const BlockFormat* FindBlockFormat(uint32_t format)
{
    for (const BlockFormat& row : kBlockFormats) {
        if (row.Format == format) return &row;
    }
    return nullptr;
}

inline uint32_t RoundDown4(uint32_t v)
{
    return v & ~(kBlockSize - 1);
}

inline uint32_t RoundUp4(uint32_t v)
{
    return RoundDown4(v) + ((v & (kBlockSize - 1)) != 0 ? kBlockSize : 0);
}

class BlockCodec final : public RowCodec {
public:
    BlockCodec(const SurfaceRegion& region, const BlockFormat& format)
        : RowCodec(region, ValueDomain::Unsigned, 0),
          m_blockBytes(format.BlockBytes),
          m_decode(format.Decode),
          m_alignedLeft(RoundDown4(region.Box.Left)),
          m_alignedTop(RoundDown4(region.Box.Top)),
          m_blockColumns((RoundUp4(region.Box.Right) - RoundDown4(region.Box.Left)) / kBlockSize)
    {
        // The key is compared at the precision the blocks store: 5:6:5 colour
        // and the format's alpha levels.
        const ChannelScale levels[4] = {ScaleForBits(5, false), ScaleForBits(6, false), ScaleForBits(5, false),
                                        ScaleForBits(format.KeyAlphaLevels == 15 ? 4 : 8, false)};
        CompareKeyAtLevels(levels);
    }

    void PrepareColorKey() override { m_keyColor = QuantizeLikeKey(m_keyColor); }

protected:
    HRESULT LoadPixels(uint32_t y, uint32_t z, FloatColor* row) override
    {
        const uint32_t absoluteY = y + m_box.Top;
        const uint32_t absoluteZ = z + m_box.Front;
        const uint32_t blockRowTop = RoundDown4(absoluteY);
        if (!m_cacheValid || m_cacheTop != blockRowTop || m_cacheSlice != absoluteZ) {
            if (!FillLoadCache(blockRowTop, absoluteZ)) return E_OUTOFMEMORY;
        }
        const FloatColor* cache = m_loadCache.get();
        const uint32_t texelRow = (absoluteY - m_alignedTop) % kBlockSize * kBlockSize;
        const uint32_t first = m_box.Left - m_alignedLeft;
        for (uint32_t x = 0; x < m_width; ++x) {
            const uint32_t i = first + x;
            row[x] = cache[(i / kBlockSize) * kBlockTexels + texelRow + i % kBlockSize];
        }
        return S_OK;
    }

    HRESULT StorePixels(uint32_t, uint32_t, const FloatColor*) override
    {
        // Block encoding is not built yet: refuse loudly and leave the surface alone.
        return E_NOTIMPL;
    }

private:
    // Decodes every block of the block row starting at absolute row `top` of
    // slice `slice` across the aligned box into the cache, and tags it.
    bool FillLoadCache(uint32_t top, uint32_t slice)
    {
        if (!m_loadCache) {
            m_loadCache.reset(new (std::nothrow) FloatColor[size_t(m_blockColumns) * kBlockTexels]);
            if (!m_loadCache) return false;
        }
        const uint8_t* blocks = m_bits + size_t(top / kBlockSize) * m_rowPitch +
                                size_t(m_alignedLeft / kBlockSize) * m_blockBytes + size_t(slice) * m_slicePitch;
        for (uint32_t column = 0; column < m_blockColumns; ++column) {
            m_decode(blocks + size_t(column) * m_blockBytes, m_loadCache.get() + size_t(column) * kBlockTexels);
        }
        m_cacheTop = top;
        m_cacheSlice = slice;
        m_cacheValid = true;
        return true;
    }

    uint32_t m_blockBytes;
    DecodeBlockFunction m_decode;
    uint32_t m_alignedLeft;
    uint32_t m_alignedTop;
    uint32_t m_blockColumns;
    // BlockRowCache: one decoded block row, 16 texels per block column.
    std::unique_ptr<FloatColor[]> m_loadCache;
    bool m_cacheValid = false;
    uint32_t m_cacheTop = 0;
    uint32_t m_cacheSlice = 0;
};

}  // namespace

std::unique_ptr<RowCodec> CreateBlockCodec(const SurfaceRegion& region)
{
    const BlockFormat* format = FindBlockFormat(region.Format);
    if (format == nullptr) return nullptr;
    return std::unique_ptr<RowCodec>(new (std::nothrow) BlockCodec(region, *format));
}
