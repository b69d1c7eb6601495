// The translucent pass: far-to-near order, the 2000-entry table, batch cuts
// by texture and blend kind, and the states each batch is drawn with.
#include "raster_fixture.h"

namespace {

using TranslucentTest = RasterTest;

// A translucent cell at mean w `w` whose corner 2 lies at x = marker.
CellRecord TranslucentCell(double w, double marker, uint32_t flags = 0)
{
    // Every corner gets the same w, so the mean w is `w`; only corner 2 sits at x = marker, which
    // identifies the cell after drawing.
    CellRecord cell = MakeCell(marker + 1, 0, marker + 1, 1, marker, 1, 10.0, w);
    cell.translucent = 1;
    cell.flags = flags;
    return cell;
}

// The x of corner 2 of the k-th triangle drawn in the last batch
// (vertex 0 of a reversed triangle).
float Marker(RasterTest&, int k)
{
    // Corners are reversed unless CELL_KEEP_ORDER is set, so vertex 0 of triangle k holds corner
    // 2; this reads the plug-in's buffer, which holds only the last batch drawn.
    return g_pluginState.drawBuffers.vertices[3 * k].x;
}

TEST_F(TranslucentTest, DrawnFarToNear)
{
    Start();
    // Mean w 10, 30, 20 sort far to near as 30, 20, 10, so the markers come out 2, 3, 1 in one
    // batch of 3.
    m_cells = {TranslucentCell(10, 1), TranslucentCell(30, 2), TranslucentCell(20, 3)};
    ASSERT_EQ(Raster(), 1);
    ASSERT_EQ(DrawnTriangleCounts(), (std::vector<uint64_t>{3}));
    EXPECT_EQ(Marker(*this, 0), 2.0f);
    EXPECT_EQ(Marker(*this, 1), 3.0f);
    EXPECT_EQ(Marker(*this, 2), 1.0f);
}

TEST_F(TranslucentTest, EqualMeanWKeepsListOrder)
{
    Start();
    // Mean w 20 for all, from different corner values.
    m_cells = {TranslucentCell(20, 1), TranslucentCell(20, 2), TranslucentCell(20, 3)};
    // Cell 1's corners become w 10, 30, 20, still mean 20, so the three tie and must stay in list
    // order.
    m_cells[1].corner[0].w = 10;
    m_cells[1].corner[1].w = 30;
    ASSERT_EQ(Raster(), 1);
    EXPECT_EQ(Marker(*this, 0), 1.0f);
    EXPECT_EQ(Marker(*this, 1), 2.0f);
    EXPECT_EQ(Marker(*this, 2), 3.0f);
}

TEST_F(TranslucentTest, The2001stTranslucentCellIsNotDrawn)
{
    // A batch limit of 2100 is above 2000, so any cut comes from the 2000-entry table, not from
    // the batch size.
    Start(2100);
    m_cells.clear();
    // w falls from 5000 as i rises, so the list is already far to near and cell i has marker i;
    // the 2001st cell, marker 2000, is the one dropped.
    for (int i = 0; i < 2001; ++i) m_cells.push_back(TranslucentCell(5000 - i, i));
    ASSERT_EQ(Raster(), 1);
    EXPECT_EQ(DrawnTriangleCounts(), (std::vector<uint64_t>{2000}));
    EXPECT_EQ(Marker(*this, 0), 0.0f);
    EXPECT_EQ(Marker(*this, 1999), 1999.0f);
}

struct BlendCase {
    const char* name;
    uint32_t flags;
    uint32_t blendOp, srcBlend, destBlend;
};

// Each blend kind runs as its own test, with a fresh plug-in start.
class BlendStateTest : public RasterTest, public ::testing::WithParamInterface<BlendCase> {};

TEST_P(BlendStateTest, BatchIsDrawnWithItsKindsBlend)
{
    const BlendCase& c = GetParam();
    Start();
    m_cells = {TranslucentCell(10, 1, c.flags)};
    ASSERT_EQ(Raster(), 1);
    ASSERT_EQ(DrawnTriangleCounts().size(), 1u);
    EXPECT_EQ(StateBeforeDraw(D3DRS_BLENDOP, 0), c.blendOp);
    EXPECT_EQ(StateBeforeDraw(D3DRS_SRCBLEND, 0), c.srcBlend);
    EXPECT_EQ(StateBeforeDraw(D3DRS_DESTBLEND, 0), c.destBlend);
    // Every kind also turns on alpha blending and an alpha test passing alpha >= 1, so fragments
    // with alpha 0 are discarded.
    EXPECT_EQ(StateBeforeDraw(D3DRS_ALPHABLENDENABLE, 0), TRUE);
    EXPECT_EQ(StateBeforeDraw(D3DRS_ALPHATESTENABLE, 0), TRUE);
    EXPECT_EQ(StateBeforeDraw(D3DRS_ALPHAREF, 0), 1);
    EXPECT_EQ(StateBeforeDraw(D3DRS_ALPHAFUNC, 0), D3DCMP_GREATEREQUAL);
}

// With both bits set, the cell uses the ADD states.
const BlendCase kBlendCases[] = {
    {"alpha", 0, D3DBLENDOP_ADD, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
    {"add", CELL_BLEND_ADD, D3DBLENDOP_ADD, D3DBLEND_ONE, D3DBLEND_INVSRCCOLOR},
    {"sub", CELL_BLEND_SUB, D3DBLENDOP_REVSUBTRACT, D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR},
    {"both_as_add", CELL_BLEND_ADD | CELL_BLEND_SUB, D3DBLENDOP_ADD, D3DBLEND_ONE, D3DBLEND_INVSRCCOLOR},
};

INSTANTIATE_TEST_SUITE_P(Kinds, BlendStateTest, ::testing::ValuesIn(kBlendCases),
                         [](const ::testing::TestParamInfo<BlendCase>& info) { return std::string(info.param.name); });

struct CutCase {
    const char* name;
    uint32_t first;
    uint32_t second;
    std::vector<uint64_t> wantDraws;
};

class BatchCutTest : public RasterTest, public ::testing::WithParamInterface<CutCase> {};

TEST_P(BatchCutTest, BlendKindDecidesWhetherTheSecondCellJoins)
{
    const CutCase& c = GetParam();
    Start();
    // The first cell (w 20) is farther and drawn first, so `second` is the one that either joins
    // the batch or starts a new one.
    m_cells = {TranslucentCell(20, 1, c.first), TranslucentCell(10, 2, c.second)};
    ASSERT_EQ(Raster(), 1);
    EXPECT_EQ(DrawnTriangleCounts(), c.wantDraws);
}

constexpr uint32_t kAdd = CELL_BLEND_ADD;
constexpr uint32_t kSub = CELL_BLEND_SUB;
constexpr uint32_t kBoth = CELL_BLEND_ADD | CELL_BLEND_SUB;

// In these cases plain and ADD cells join a plain or ADD predecessor, a plain cell also joins a
// SUB one, a SUB joins only a SUB, and a cell with both bits never joins.
const CutCase kCutCases[] = {
    {"plain_plain", 0, 0, {2}},
    {"plain_after_sub", kSub, 0, {2}},
    {"add_after_plain", 0, kAdd, {2}},
    {"add_after_add", kAdd, kAdd, {2}},
    {"add_after_sub", kSub, kAdd, {1, 1}},
    {"sub_after_plain", 0, kSub, {1, 1}},
    {"sub_after_sub", kSub, kSub, {2}},
    {"both_after_plain", 0, kBoth, {1, 1}},
    {"both_after_sub", kSub, kBoth, {1, 1}},
    {"both_after_both", kBoth, kBoth, {1, 1}},
};

INSTANTIATE_TEST_SUITE_P(Kinds, BatchCutTest, ::testing::ValuesIn(kCutCases),
                         [](const ::testing::TestParamInfo<CutCase>& info) { return std::string(info.param.name); });

TEST_F(TranslucentTest, FirstBatchTakesTheStatesOfItsLastCell)
{
    Start();
    // SUB then ADD: the SUB batch is drawn with the SUB blend, then the ADD one.
    m_cells = {TranslucentCell(20, 1, kSub), TranslucentCell(10, 2, kAdd)};
    ASSERT_EQ(Raster(), 1);
    ASSERT_EQ(DrawnTriangleCounts().size(), 2u);
    // Draw 0 is the SUB batch; draw 1 switches to ADD with source factor ONE.
    EXPECT_EQ(StateBeforeDraw(D3DRS_BLENDOP, 0), D3DBLENDOP_REVSUBTRACT);
    EXPECT_EQ(StateBeforeDraw(D3DRS_BLENDOP, 1), D3DBLENDOP_ADD);
    EXPECT_EQ(StateBeforeDraw(D3DRS_SRCBLEND, 1), D3DBLEND_ONE);
}

TEST_F(TranslucentTest, DepthWritingFollowsBlackTransparent)
{
    Start();
    // Same colour on both records, so only blackTransparent differs.
    tagZOTTEXTURE* keyed = MakeTexture(0xFFFFFFFFu, 1);
    tagZOTTEXTURE* plain = MakeTexture(0xFFFFFFFFu, 0);

    m_cells = {TranslucentCell(20, 1)};
    m_cells[0].textureRecord = keyed;
    ASSERT_EQ(Raster(), 1);
    // A keyed texture keeps depth writes on in the translucent pass; a plain one turns them off.
    EXPECT_EQ(StateBeforeDraw(D3DRS_ZWRITEENABLE, 0), TRUE);

    m_cells[0].textureRecord = plain;
    ASSERT_EQ(Raster(), 1);
    EXPECT_EQ(StateBeforeDraw(D3DRS_ZWRITEENABLE, 0), FALSE);

    // Untextured last cells leave the setting: on for the first batch (the
    // pass state), as the previous batch set it afterwards.
    m_cells = {TranslucentCell(30, 1), TranslucentCell(20, 2, kSub), TranslucentCell(10, 3, kAdd)};
    m_cells[1].textureRecord = plain;
    ASSERT_EQ(Raster(), 1);
    // Mean w 30, 20, 10 with kinds plain, SUB, ADD: each change of kind cuts, giving three batches
    // of one triangle, and only the middle one is textured.
    ASSERT_EQ(DrawnTriangleCounts(), (std::vector<uint64_t>{1, 1, 1}));
    EXPECT_EQ(StateBeforeDraw(D3DRS_ZWRITEENABLE, 0), TRUE);
    EXPECT_EQ(StateBeforeDraw(D3DRS_ZWRITEENABLE, 1), FALSE);
    EXPECT_EQ(StateBeforeDraw(D3DRS_ZWRITEENABLE, 2), FALSE);
}

TEST_F(TranslucentTest, TextureChangeCutsATranslucentBatch)
{
    Start();
    tagZOTTEXTURE* a = MakeTexture(0xFFFF0000u);
    tagZOTTEXTURE* b = MakeTexture(0xFF00FF00u);
    // All three are plain and far to near use a, a, b; the switch from a to b cuts, giving batches
    // of 2 and 1.
    m_cells = {TranslucentCell(30, 1), TranslucentCell(20, 2), TranslucentCell(10, 3)};
    m_cells[0].textureRecord = a;
    m_cells[1].textureRecord = a;
    m_cells[2].textureRecord = b;
    ASSERT_EQ(Raster(), 1);
    EXPECT_EQ(DrawnTriangleCounts(), (std::vector<uint64_t>{2, 1}));
}

}  // namespace
