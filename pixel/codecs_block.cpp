// The DXT row codec. Loads read rows out of a cache holding one decoded row
// of 4 x 4 blocks, so each block is decoded once for the four rows it covers.
// Stores collect rows in a buffer per block row and encode the block row once
// all of its rows inside the box have arrived, in whatever order they come.
#include <algorithm>
#include <new>

#include <d3d9types.h>

#include "pixel/dxt_block.h"
#include "pixel/row_codec.h"

namespace {

constexpr uint32_t kBlockSize = 4;  // texels per block side

// Columns: format, bytes per block, block decoder, encoder of consecutive blocks, levels of the
// alpha the colour key is compared at (the alpha precision the format stores).
struct BlockFormat {
    uint32_t Format;
    uint32_t BlockBytes;
    DecodeBlockFunction Decode;
    EncodeBlocksFunction Encode;
    uint32_t KeyAlphaLevels;
};

constexpr BlockFormat kBlockFormats[] = {
    {D3DFMT_DXT1, 8, DecodeBlockDxt1, EncodeBlocksDxt1, 255},
    {D3DFMT_DXT2, 16, DecodeBlockDxt2, EncodeBlocksDxt2, 15},
    {D3DFMT_DXT3, 16, DecodeBlockDxt3, EncodeBlocksDxt3, 15},
    {D3DFMT_DXT4, 16, DecodeBlockDxt4, EncodeBlocksDxt4, 255},
    {D3DFMT_DXT5, 16, DecodeBlockDxt5, EncodeBlocksDxt5, 255},
};

// Which column a replicated column (or row) k of a partial edge block copies:
// a 1-wide block repeats column 0, a 2-wide one columns 0 and 1, a 3-wide one
// fills column 3 from column 1.
constexpr uint32_t kReplicateFrom[4] = {0, 0, 0, 1};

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
        : RowCodec(region, ValueDomain::Unsigned, 0), m_blockBytes(format.BlockBytes), m_decode(format.Decode),
          m_encode(format.Encode), m_extent(region.Extent), m_alignedLeft(RoundDown4(region.Box.Left)),
          m_alignedTop(RoundDown4(region.Box.Top)), m_alignedRight(RoundUp4(region.Box.Right)),
          m_blockColumns((RoundUp4(region.Box.Right) - RoundDown4(region.Box.Left)) / kBlockSize),
          m_blockRows((RoundUp4(region.Box.Bottom) - RoundDown4(region.Box.Top)) / kBlockSize)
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

    HRESULT StorePixels(uint32_t y, uint32_t z, const FloatColor* row) override
    {
        if (!m_grid) {
            m_grid.reset(new (std::nothrow) GridEntry[size_t(m_blockRows) * m_depth]());
            if (!m_grid) return E_OUTOFMEMORY;
        }
        const uint32_t absoluteY = y + m_box.Top;
        const uint32_t absoluteZ = z + m_box.Front;
        const size_t entryIndex = size_t(z) * m_blockRows + (absoluteY - m_alignedTop) / kBlockSize;
        GridEntry& entry = m_grid[entryIndex];
        if (!entry.Buffer) {
            entry.Buffer.reset(new (std::nothrow) FloatColor[size_t(m_blockColumns) * kBlockTexels]());
            if (!entry.Buffer) return E_OUTOFMEMORY;
            entry.Mask = 0;
        }
        const uint32_t blockRowTop = RoundDown4(absoluteY);
        if (entry.Mask == 0) KeepOutsideTexels(entry, blockRowTop, absoluteZ);

        FloatColor* buffer = entry.Buffer.get();
        const uint32_t texelRow = absoluteY % kBlockSize * kBlockSize;
        const uint32_t first = m_box.Left - m_alignedLeft;
        for (uint32_t x = 0; x < m_width; ++x) {
            const uint32_t i = first + x;
            buffer[(i / kBlockSize) * kBlockTexels + texelRow + i % kBlockSize] = row[x];
        }
        entry.Mask |= 1u << (absoluteY % kBlockSize);
        if (entry.Mask == kAllRows) EncodeBlockRow(entryIndex, blockRowTop, absoluteZ);
        return S_OK;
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
        const uint8_t* blocks = BlockAddress(top, m_alignedLeft, slice);
        for (uint32_t column = 0; column < m_blockColumns; ++column) {
            m_decode(blocks + size_t(column) * m_blockBytes, m_loadCache.get() + size_t(column) * kBlockTexels);
        }
        m_cacheTop = top;
        m_cacheSlice = slice;
        m_cacheValid = true;
        return true;
    }

    // One block row of the store grid: which of its four pixel rows are in
    // place (stored, or outside the box) and the texels collected so far.
    struct GridEntry {
        uint32_t Mask;
        std::unique_ptr<FloatColor[]> Buffer;
    };
    static constexpr uint32_t kAllRows = 0xF;

    uint8_t* BlockAddress(uint32_t blockRowTop, uint32_t x, uint32_t slice) const
    {
        return m_bits + size_t(blockRowTop / kBlockSize) * m_rowPitch + size_t(x / kBlockSize) * m_blockBytes +
               size_t(slice) * m_slicePitch;
    }

    // Before the first row of a block row arrives: decode what the encoded
    // blocks must keep of the surface outside the box, and mark the rows
    // outside the box as present.
    void KeepOutsideTexels(GridEntry& entry, uint32_t blockRowTop, uint32_t slice)
    {
        FloatColor* buffer = entry.Buffer.get();
        const bool rowsAbove = blockRowTop < m_box.Top && m_extent.Top < m_box.Top;
        const bool rowsBelow = m_box.Bottom < blockRowTop + kBlockSize && m_box.Bottom < m_extent.Bottom;
        if (rowsAbove || rowsBelow) {
            for (uint32_t column = 0; column < m_blockColumns; ++column) {
                m_decode(BlockAddress(blockRowTop, m_alignedLeft + column * kBlockSize, slice),
                         buffer + size_t(column) * kBlockTexels);
            }
        } else {
            if (m_alignedLeft < m_box.Left && m_extent.Left < m_box.Left) {
                m_decode(BlockAddress(blockRowTop, m_alignedLeft, slice), buffer);
            }
            if (m_box.Right < m_alignedRight && m_box.Right < m_extent.Right) {
                const uint32_t last = m_blockColumns - 1;
                m_decode(BlockAddress(blockRowTop, m_alignedLeft + last * kBlockSize, slice),
                         buffer + size_t(last) * kBlockTexels);
            }
        }
        for (uint32_t r = 0; r < kBlockSize; ++r) {
            const uint32_t rowY = blockRowTop + r;
            if (rowY < m_box.Top || rowY >= m_box.Bottom) entry.Mask |= 1u << r;
        }
    }

    // Encodes every block of a complete block row, filling the texels past
    // the surface's edge from those inside, then passes the buffer on to the
    // next block row when that one has not started yet.
    void EncodeBlockRow(size_t entryIndex, uint32_t blockRowTop, uint32_t slice)
    {
        GridEntry& entry = m_grid[entryIndex];
        const bool dither = Dithers() || DiffusesError();
        const uint32_t validRows = m_extent.Bottom - blockRowTop;
        for (uint32_t column = 0; column < m_blockColumns; ++column) {
            const uint32_t x = m_alignedLeft + column * kBlockSize;
            ReplicateEdges(entry.Buffer.get() + size_t(column) * kBlockTexels, m_extent.Right - x, validRows);
        }
        // The blocks of a block row lie one after the other.
        m_encode(entry.Buffer.get(), BlockAddress(blockRowTop, m_alignedLeft, slice), m_blockColumns, dither);
        // What the load cache holds may just have been overwritten.
        m_cacheValid = false;
        const size_t next = entryIndex + 1;
        const size_t entries = size_t(m_blockRows) * m_depth;
        if (next < entries && m_grid[next].Mask == 0 && !m_grid[next].Buffer) {
            m_grid[next].Buffer = std::move(entry.Buffer);
        } else {
            entry.Buffer.reset();
        }
    }

    // Columns from validColumns and rows from validRows on (when below 4)
    // repeat columns and rows inside the surface.
    static void ReplicateEdges(FloatColor* texels, uint32_t validColumns, uint32_t validRows)
    {
        const uint32_t rows = std::min<uint32_t>(validRows, kBlockSize);
        if (validColumns < kBlockSize) {
            for (uint32_t r = 0; r < rows; ++r) {
                for (uint32_t k = validColumns; k < kBlockSize; ++k) {
                    texels[r * kBlockSize + k] = texels[r * kBlockSize + kReplicateFrom[k]];
                }
            }
        }
        for (uint32_t k = rows; k < kBlockSize; ++k) {
            for (uint32_t c = 0; c < kBlockSize; ++c) {
                texels[k * kBlockSize + c] = texels[kReplicateFrom[k] * kBlockSize + c];
            }
        }
    }

    uint32_t m_blockBytes;
    DecodeBlockFunction m_decode;
    EncodeBlocksFunction m_encode;
    RegionBox m_extent;
    uint32_t m_alignedLeft;
    uint32_t m_alignedTop;
    uint32_t m_alignedRight;
    uint32_t m_blockColumns;
    uint32_t m_blockRows;
    // Store grid: one entry per (slice, block row) of the box, allocated on
    // the first store.
    std::unique_ptr<GridEntry[]> m_grid;
    // The load cache: one decoded block row (slice m_cacheSlice, top row
    // m_cacheTop), 16 texels per block column; valid while m_cacheValid.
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
    // Edges are rounded out to whole blocks: they must stay representable.
    if (region.Box.Right > 0xFFFFFFF0u || region.Box.Bottom > 0xFFFFFFF0u) return nullptr;
    return std::unique_ptr<RowCodec>(new (std::nothrow) BlockCodec(region, *format));
}
