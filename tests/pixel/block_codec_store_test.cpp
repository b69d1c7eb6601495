// Block codec stores: rows gathered per block row in any order and encoded
// once, texels outside the box kept, texels outside the surface filled from
// inside, and every DXT format through a store and load round trip.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "pixel/dxt_block.h"
#include "test_surface.h"

namespace {

// Pairs each DXT format with its block encoder and decoder, so a test can compute the exact bytes
// a row codec must write and check them with a byte compare.
struct BlockFormatCase {
    uint32_t format;
    EncodeBlockFunction encode;
    DecodeBlockFunction decode;
    float tolerance;  // largest per-channel difference after a round trip of smooth texels
};

// The five DXT formats. DXT2 and DXT4, whose decoders unpremultiply, are allowed 0.09 per colour
// channel; the others are allowed 0.07.
const BlockFormatCase kFormats[] = {
    {D3DFMT_DXT1, EncodeBlockDxt1, DecodeBlockDxt1, 0.07f}, {D3DFMT_DXT2, EncodeBlockDxt2, DecodeBlockDxt2, 0.09f},
    {D3DFMT_DXT3, EncodeBlockDxt3, DecodeBlockDxt3, 0.07f}, {D3DFMT_DXT4, EncodeBlockDxt4, DecodeBlockDxt4, 0.09f},
    {D3DFMT_DXT5, EncodeBlockDxt5, DecodeBlockDxt5, 0.07f},
};

// A smooth texel value at absolute (x, y, z), distinct at every position;
// alpha stays high so that DXT1 keeps four colours.
FloatColor Texel(uint32_t x, uint32_t y, uint32_t z)
{
    // For example, Texel(1, 2, 1) gives t = 0.02 + 0.1 + 0.1 = 0.22, which yields (0.32, 0.69,
    // 0.454, 0.666). The largest position used, (9, 6, 1), gives t = 0.58, so every channel stays
    // inside 0 ... 1 and alpha never drops below 0.6.
    const float t = 0.02f * float(x) + 0.05f * float(y) + 0.1f * float(z);
    return Color(0.1f + t, 0.8f - 0.5f * t, 0.3f + 0.7f * t, 0.6f + 0.3f * t);
}

// Stores rows of `box` (relative row numbers in `order`, every slice) with Texel values.
void StoreRows(SurfaceBuffer& surface, const RegionBox& box, const std::vector<uint32_t>& order)
{
    // The codec is built from the region, so the box must be set before CreateRowCodec. Rows
    // passed to StoreRow are numbered relative to the box top, and slices relative to its front.
    surface.region.Box = box;
    std::unique_ptr<RowCodec> codec = CreateRowCodec(surface.region);
    ASSERT_NE(codec, nullptr);
    // Texel receives absolute coordinates, so a test can recompute the expected value of any
    // stored texel from its surface position alone.
    std::vector<FloatColor> row(box.Right - box.Left);
    for (uint32_t z = 0; z < box.Back - box.Front; ++z) {
        for (uint32_t y : order) {
            for (uint32_t x = 0; x < row.size(); ++x) row[x] = Texel(box.Left + x, box.Top + y, box.Front + z);
            // An ASSERT inside this void helper only returns from the helper. The calling test
            // keeps running and reports its own mismatches after the failure.
            ASSERT_EQ(codec->StoreRow(y, z, row.data()), S_OK);
        }
    }
}

TEST(BlockCodecStore, EveryFormatRoundTripsThroughTheRowCodecs)
{
    for (const BlockFormatCase& f : kFormats) {
        SCOPED_TRACE(FormatName(f.format));
        // Neither 10 nor 7 is a multiple of 4. The last block column holds two real columns and
        // the last block row three real rows, so the round trip also covers edge filling.
        SurfaceBuffer surface(f.format, 10, 7, 2);
        StoreRows(surface, RegionBox{0, 0, 10, 7, 0, 2}, {0, 1, 2, 3, 4, 5, 6});
        // The codec used for storing died when StoreRows returned, so loads go through a fresh
        // codec over the same box.
        surface.region.Box = RegionBox{0, 0, 10, 7, 0, 2};
        std::unique_ptr<RowCodec> codec = CreateRowCodec(surface.region);
        ASSERT_NE(codec, nullptr);
        for (uint32_t z = 0; z < 2; ++z) {
            for (uint32_t y = 0; y < 7; ++y) {
                FloatColor row[10];
                ASSERT_EQ(codec->LoadRow(y, z, row), S_OK);
                for (uint32_t x = 0; x < 10; ++x) {
                    const FloatColor want = Texel(x, y, z);
                    EXPECT_NEAR(row[x].R, want.R, f.tolerance) << x << ", " << y << ", " << z;
                    EXPECT_NEAR(row[x].G, want.G, f.tolerance) << x << ", " << y << ", " << z;
                    EXPECT_NEAR(row[x].B, want.B, f.tolerance) << x << ", " << y << ", " << z;
                    // DXT1 alpha is not compared. Its decoder yields alpha 1 or 0, never the 0.6
                    // ... 0.77 that Texel produces.
                    if (f.format != D3DFMT_DXT1) {
                        EXPECT_NEAR(row[x].A, want.A, 0.04f) << x << ", " << y;
                    }
                }
            }
        }
    }
}

TEST(BlockCodecStore, BlockRowIsWrittenOnceAfterItsLastRowInAnyOrder)
{
    for (const BlockFormatCase& f : kFormats) {
        SCOPED_TRACE(FormatName(f.format));
        // An 8 x 4 surface is exactly one block row of two blocks. Filling it first means any
        // premature write shows up as a change from the `before` bytes.
        SurfaceBuffer surface(f.format, 8, 4);
        surface.Fill(3);
        const std::vector<uint8_t> before = surface.bytes;
        std::unique_ptr<RowCodec> codec = CreateRowCodec(surface.region);
        ASSERT_NE(codec, nullptr);
        // Row 2 completes the block row and arrives last (k = 3), so the three stores before it
        // must leave the memory untouched.
        const uint32_t order[4] = {3, 1, 0, 2};
        for (uint32_t k = 0; k < 4; ++k) {
            FloatColor row[8];
            for (uint32_t x = 0; x < 8; ++x) row[x] = Texel(x, order[k], 0);
            ASSERT_EQ(codec->StoreRow(order[k], 0, row), S_OK);
            if (k < 3) {
                EXPECT_EQ(surface.bytes, before) << "written early, after " << k + 1 << " rows";
            }
        }
        for (uint32_t bx = 0; bx < 2; ++bx) {
            FloatColor texels[16];
            // Block texel i sits at column bx * 4 + i % 4 and row i / 4. The false argument
            // requests no dithering, which matches a region with neither option set.
            for (uint32_t i = 0; i < 16; ++i) texels[i] = Texel(bx * 4 + i % 4, i / 4, 0);
            uint8_t want[16];
            f.encode(texels, want, false);
            // blockBytes is 8 for DXT1 and 16 for the others, so comparing just that many bytes of
            // the 16-byte `want` covers either size.
            EXPECT_EQ(0, std::memcmp(surface.Block(bx, 0), want, surface.blockBytes)) << "block " << bx;
        }
    }
}

TEST(BlockCodecStore, PartialEdgeBlocksKeepTheTexelsOutsideTheBox)
{
    // Box columns 2..5 of an 8-wide surface, over the full height (only the
    // edge blocks are decoded first) and over rows 1..6 (whole block rows
    // are): each block is encoded from the old texels outside the box and
    // the new ones inside.
    const RegionBox boxes[] = {{2, 0, 6, 8, 0, 1}, {2, 1, 6, 7, 0, 1}};
    for (const BlockFormatCase& f : kFormats) {
        for (const RegionBox& box : boxes) {
            SCOPED_TRACE(FormatName(f.format) + " rows " + std::to_string(box.Top) + ".." + std::to_string(box.Bottom));
            SurfaceBuffer surface(f.format, 8, 8);
            surface.Fill(11);
            // Holds the decoded texels of all four blocks of the 8 x 8 surface, indexed y * 8 + x,
            // as they were before the store.
            std::vector<FloatColor> old(64);
            for (uint32_t by = 0; by < 2; ++by) {
                for (uint32_t bx = 0; bx < 2; ++bx) {
                    FloatColor texels[16];
                    f.decode(surface.Block(bx, by), texels);
                    // Texel i of block (bx, by) lands at column bx * 4 + i % 4 and row by * 4 + i
                    // / 4. For example, block (1, 0) texel 6 is column 6, row 1.
                    for (uint32_t i = 0; i < 16; ++i) old[(by * 4 + i / 4) * 8 + bx * 4 + i % 4] = texels[i];
                }
            }
            std::vector<uint32_t> order;
            // Counts down from the box height to 0, so rows are stored bottom to top: 7 ... 0 for
            // the full-height box and 5 ... 0 for rows 1..6.
            for (uint32_t y = box.Bottom - box.Top; y-- > 0;) order.push_back(y);
            StoreRows(surface, box, order);
            for (uint32_t by = 0; by < 2; ++by) {
                for (uint32_t bx = 0; bx < 2; ++bx) {
                    FloatColor texels[16];
                    for (uint32_t i = 0; i < 16; ++i) {
                        const uint32_t x = bx * 4 + i % 4, y = by * 4 + i / 4;
                        const bool inside = x >= box.Left && x < box.Right && y >= box.Top && y < box.Bottom;
                        // In block 0, for example, columns 0 and 1 keep their old decoded texels
                        // while columns 2 and 3 take the new values. An exact byte match therefore
                        // needs the codec to encode precisely these floats.
                        texels[i] = inside ? Texel(x, y, 0) : old[y * 8 + x];
                    }
                    uint8_t want[16];
                    f.encode(texels, want, false);
                    EXPECT_EQ(0, std::memcmp(surface.Block(bx, by), want, surface.blockBytes)) << bx << ", " << by;
                }
            }
        }
    }
}

TEST(BlockCodecStore, TexelsPastTheSurfaceEdgeRepeatTheInsideOnes)
{
    // A 3 x 3 surface: column 3 repeats column 1 and row 3 repeats row 1.
    SurfaceBuffer surface(D3DFMT_DXT1, 3, 3);
    // The whole 3 x 3 surface fits inside one block, so the codec must invent the fourth column
    // and the fourth row.
    StoreRows(surface, RegionBox{0, 0, 3, 3, 0, 1}, {0, 1, 2});
    const uint32_t source[4] = {0, 1, 2, 1};
    FloatColor texels[16];
    // Texel i reads column source[i % 4] and row source[i / 4]. For example, i = 15 takes Texel(1,
    // 1, 0).
    for (uint32_t i = 0; i < 16; ++i) texels[i] = Texel(source[i % 4], source[i / 4], 0);
    uint8_t want[8];
    EncodeBlockDxt1(texels, want, false);
    EXPECT_EQ(0, std::memcmp(surface.Block(0, 0), want, 8));

    // 1 and 2 wide (and tall): column 0 repeated, columns 0 and 1 repeated.
    const uint32_t one[4] = {0, 0, 0, 0}, two[4] = {0, 1, 0, 1};
    for (uint32_t size : {1u, 2u}) {
        SurfaceBuffer small(D3DFMT_DXT5, size, size);
        std::vector<uint32_t> order;
        for (uint32_t y = 0; y < size; ++y) order.push_back(y);
        StoreRows(small, RegionBox{0, 0, size, size, 0, 1}, order);
        // With size 1, all 16 texels are Texel(0, 0, 0). With size 2, texel i = 7 reads column
        // two[3] = 1 and row two[1] = 1.
        const uint32_t* from = size == 1 ? one : two;
        for (uint32_t i = 0; i < 16; ++i) texels[i] = Texel(from[i % 4], from[i / 4], 0);
        uint8_t block[16];
        EncodeBlockDxt5(texels, block, false);
        EXPECT_EQ(0, std::memcmp(small.Block(0, 0), block, 16)) << size << " wide";
    }
}

TEST(BlockCodecStore, VolumeSlicesAndBlockRowsInReverseOrderEncodeAsInOrder)
{
    for (const BlockFormatCase& f : kFormats) {
        SCOPED_TRACE(FormatName(f.format));
        // Each 6 x 10 slice is a 2 x 3 grid of blocks, and its last block row holds only rows 8
        // and 9.
        SurfaceBuffer forward(f.format, 6, 10, 2), backward(f.format, 6, 10, 2);
        const RegionBox box{0, 0, 6, 10, 0, 2};
        StoreRows(forward, box, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
        // StoreRows walks both slices front to back. Only the row order differs, so the three
        // block rows of each slice complete in opposite orders and must still produce identical
        // bytes.
        StoreRows(backward, box, {9, 8, 7, 6, 5, 4, 3, 2, 1, 0});
        EXPECT_EQ(forward.bytes, backward.bytes);
    }
}

TEST(BlockCodecStore, DitherOrDiffusionOnTheRegionDithersTheBlocks)
{
    // Option 0 sets Dither and option 1 sets DiffuseError. Either one alone must produce the
    // encoder's output with dithering requested.
    for (int option = 0; option < 2; ++option) {
        SurfaceBuffer surface(D3DFMT_DXT5, 4, 4);
        (option == 0 ? surface.region.Dither : surface.region.DiffuseError) = 1;
        StoreRows(surface, RegionBox{0, 0, 4, 4, 0, 1}, {0, 1, 2, 3});
        FloatColor texels[16];
        for (uint32_t i = 0; i < 16; ++i) texels[i] = Texel(i % 4, i / 4, 0);
        uint8_t want[16];
        // The third argument, true, requests dithering; it is the counterpart of the false used by
        // the undithered tests.
        EncodeBlockDxt5(texels, want, true);
        EXPECT_EQ(0, std::memcmp(surface.Block(0, 0), want, 16)) << (option == 0 ? "Dither" : "DiffuseError");
    }
}

TEST(BlockCodecStore, RowsOfAnUnfinishedBlockRowAreNeverWritten)
{
    // A 4 x 8 DXT1 surface is two block rows of one block each.
    SurfaceBuffer surface(D3DFMT_DXT1, 4, 8);
    surface.Fill(5);
    const std::vector<uint8_t> before = surface.bytes;
    {
        // The codec lives in an inner scope so the final comparison runs after it is destroyed.
        // Block row 0 lacks row 3 and block row 1 lacks rows 5 to 7, so neither the stores nor the
        // destruction may write anything.
        std::unique_ptr<RowCodec> codec = CreateRowCodec(surface.region);
        ASSERT_NE(codec, nullptr);
        FloatColor row[4] = {};
        for (uint32_t y : {0u, 1u, 2u, 4u}) ASSERT_EQ(codec->StoreRow(y, 0, row), S_OK);
        // Row 8 lies past the 8-row box, so the store is refused.
        EXPECT_EQ(codec->StoreRow(8, 0, row), E_INVALIDARG);
    }
    EXPECT_EQ(surface.bytes, before);
}

TEST(BlockCodecStore, ConvertsTheSourceDomainBeforeEncoding)
{
    // A signed source: -1 ... 1 maps to 0 ... 1, so (-1, 1, 0) stores as (0, 1, 0.5).
    SurfaceBuffer surface(D3DFMT_DXT1, 4, 4);
    // The signed source codec is used only so that PrepareConversion learns the source value
    // domain.
    SurfaceBuffer source(D3DFMT_Q8W8V8U8, 4, 4);
    std::unique_ptr<RowCodec> from = source.Codec();
    std::unique_ptr<RowCodec> to = CreateRowCodec(surface.region);
    ASSERT_EQ(PrepareConversion(*to, *from), S_OK);
    const FloatColor row[4] = {Color(-1, 1, 0, 1), Color(-1, 1, 0, 1), Color(-1, 1, 0, 1), Color(-1, 1, 0, 1)};
    for (uint32_t y = 0; y < 4; ++y) ASSERT_EQ(to->StoreRow(y, 0, row), S_OK);
    FloatColor texels[16];
    DecodeBlockDxt1(surface.Block(0, 0), texels);
    // Texel 5 is row 1, column 1. Blue 0.5 on a 5-bit channel is 15.5 of 31; the block holds 16,
    // so blue decodes as 16/31.
    EXPECT_EQ(texels[5], Color(0, 1, 16 * 0.032258064f, 1));
}

TEST(BlockCodecStore, BoxesWhoseEdgesCannotBeRoundedToBlocksGetNoCodec)
{
    SurfaceBuffer surface(D3DFMT_DXT1, 4, 4);
    // Rounding the right edge 0xFFFFFFFF up to a multiple of 4 would need 0x100000000, which does
    // not fit in 32 bits, so no codec may be made.
    surface.region.Extent = RegionBox{0, 0, 0xFFFFFFFFu, 4, 0, 1};
    surface.region.Box = RegionBox{0xFFFFFFF8u, 0, 0xFFFFFFFFu, 4, 0, 1};
    EXPECT_EQ(CreateRowCodec(surface.region), nullptr);
    surface.region.Format = D3DFMT_YUY2;
    // The same unroundable box under YUY2 must be refused as well, so the check does not belong to
    // the block formats alone.
    EXPECT_EQ(CreateRowCodec(surface.region), nullptr);
}

}  // namespace
