// Whole frames rendered by the stand-in device and read back: opaque depth
// order, translucency and the two blend kinds, fog, and the clip mask.
#include "raster_fixture.h"

namespace {

using RenderedTest = RasterTest;

// Channel of 0x00RRGGBB.
int Channel(uint32_t pixel, int shift)
{
    // Shift 16 gives red, 8 green and 0 blue.
    return static_cast<int>((pixel >> shift) & 0xFF);
}

void ExpectNear(uint32_t have, uint32_t want, int tolerance, const char* what)
{
    // Each channel is checked on its own, and every failure prints both whole pixels in hex.
    for (int shift : {16, 8, 0})
        EXPECT_NEAR(Channel(have, shift), Channel(want, shift), tolerance)
            << what << ": have 0x" << std::hex << have << ", want 0x" << want;
}

TEST_F(RenderedTest, NearerOpaqueCellWinsWhateverTheListOrder)
{
    Start();
    // Both cells cover half 0; green at z 20 is nearer than red at z 80, even though red comes
    // later in the list.
    m_cells = {MakeFullCell(0, 20, 1, 0x00FF00), MakeFullCell(0, 80, 1, 0xFF0000)};
    ASSERT_EQ(Raster(), 1);
    EXPECT_EQ(Pixels().At(2, 2), 0x00FF00u);
    EXPECT_EQ(Pixels().At(14, 14), 0x000000u) << "the other half is background";
}

TEST_F(RenderedTest, TranslucentKindsOverAnOpaqueCell)
{
    Start();
    struct Case {
        const char* name;
        uint32_t flags;
        int transparency;
        uint32_t cellColor;
        uint32_t want;
    };
    // Under: opaque grey 0x808080 over the whole view.
    const Case cases[] = {
        // alpha 128/255 of white over grey
        {"alpha", 0, 127, 0xFFFFFF, 0xC0C0C0},
        // ONE * src + dest * (1 - src): 0x40 + 0x80 * (1 - 0x40/255)
        {"add", CELL_BLEND_ADD, 0, 0x404040, 0xA0A0A0},
        // dest * (1 - src) - 0: 0x80 * (1 - 0x40/255)
        {"sub", CELL_BLEND_SUB, 0, 0x404040, 0x606060},
    };
    // Transparency 127 packs to alpha 128, so white over grey gives about 255*128/255 +
    // 128*127/255 = 192, that is 0xC0; the tolerance of 2 absorbs rounding.
    for (const Case& c : cases) {
        // Two opaque grey halves at z 50 fill the view; the translucent cell at z 10 covers only
        // half 0, so (2,2) shows the blend and (14,14) stays grey.
        m_cells = {MakeFullCell(0, 50, 1, 0x808080), MakeFullCell(1, 50, 1, 0x808080),
                   MakeFullCell(0, 10, 5, c.cellColor, c.transparency)};
        // Set after MakeFullCell, because it always leaves flags and translucent at 0.
        m_cells[2].flags = c.flags;
        m_cells[2].translucent = 1;
        ASSERT_EQ(Raster(), 1);
        ExpectNear(Pixels().At(2, 2), c.want, 2, c.name);
        EXPECT_EQ(Pixels().At(14, 14), 0x808080u) << c.name;
    }
}

TEST_F(RenderedTest, TranslucentCellsBlendFarToNear)
{
    Start();
    // Red far, blue near, both half transparent, over black; listed near first.
    m_cells = {MakeFullCell(0, 10, 5, 0x0000FF, 127), MakeFullCell(0, 20, 50, 0xFF0000, 127)};
    // Without this, both cells would go through the opaque pass and only the nearer blue would
    // show.
    for (CellRecord& cell : m_cells) cell.translucent = 1;
    ASSERT_EQ(Raster(), 1);
    const uint32_t pixel = Pixels().At(2, 2);
    // Far to near: red at half alpha over black gives about 0x80 red, then blue at half alpha
    // halves that to about 0x40 and adds about 0x80 blue.
    EXPECT_NEAR(Channel(pixel, 16), 0x40, 3) << "red drawn first, then halved by blue";
    EXPECT_NEAR(Channel(pixel, 0), 0x80, 3);
}

TEST_F(RenderedTest, FogFadesFarCellsToTheBackground)
{
    Start();
    // With fog on between 10 and 110, w 60 lies at (60 - 10) / 100 = 0.5, so white fades halfway
    // to the red background, 0xFF8080.
    Zot()->fogSwitch = 0.0;
    Zot()->fogStart = 10.0;
    Zot()->fogEnd = 110.0;
    // Textured cells carry their w (rhw = 1/w): w 60 is half fogged.
    tagZOTTEXTURE* white = MakeTexture(0xFFFFFFFFu);
    m_cells = {MakeFullCell(0, 10, 60, 0xFFFFFF), MakeFullCell(1, 10, 60, 0xFFFFFF)};
    // Only textured cells keep 1/w as rhw (untextured ones get 1, see
    // RhwForTexturedAndUntexturedCorners), so the white texture is what lets fog see w 60.
    for (CellRecord& cell : m_cells) cell.textureRecord = white;
    // Both cells share the texture and so form one batch; the fog flag of the batch's last cell
    // decides fog for all of it.
    m_cells[1].flags = CELL_NO_FOG | CELL_KEEP_ORDER;
    ASSERT_EQ(Raster(0x000000FFu), 1);  // red background and fog
    // One batch: the no-fog cell, last, leaves fog off for both.
    ExpectNear(Pixels().At(2, 2), 0xFFFFFF, 1, "batch drawn without fog");

    // Only CELL_NO_FOG is cleared, so any change at (2,2) comes from fog alone.
    m_cells[1].flags = CELL_KEEP_ORDER;
    ASSERT_EQ(Raster(0x000000FFu), 1);
    ExpectNear(Pixels().At(2, 2), 0xFF8080, 3, "half fogged");
}

TEST_F(RenderedTest, ClipMaskHidesEverythingOutsideItsQuadrilateral)
{
    // The quadrilateral lies around the centre: (8,8) is inside, and (1,1), (14,8) and (8,14) are
    // outside.
    Start(64, "[CLIPMASK]\nColor=0\nLeftTopX=25\nLeftTopY=25\nRightTopX=75\nRightTopY=25\n"
              "LeftBottomX=25\nLeftBottomY=75\nRightBottomX=75\nRightBottomY=75\n");
    m_cells = {MakeFullCell(0, 50, 1, 0xFFFFFF), MakeFullCell(1, 50, 1, 0xFFFFFF)};
    ASSERT_EQ(Raster(0x00FF0000u), 1);
    const D3DStandInPlane pixels = Pixels();
    EXPECT_EQ(pixels.At(8, 8), 0xFFFFFFu) << "inside";
    EXPECT_EQ(pixels.At(1, 1), 0x000000u) << "outside: the black mask";
    EXPECT_EQ(pixels.At(14, 8), 0x000000u);
    EXPECT_EQ(pixels.At(8, 14), 0x000000u);
    // The mask's eight triangles are a batch of their own: a batch takes the
    // fog state of its last cell, and the mask is never fogged.
    EXPECT_EQ(DrawnTriangleCounts(), (std::vector<uint64_t>{8, 2}));
}

// The same centre quadrilateral as above, shared by the tests below.
const char kCentreMask[] = "[CLIPMASK]\nColor=0\nLeftTopX=25\nLeftTopY=25\nRightTopX=75\nRightTopY=25\n"
                           "LeftBottomX=25\nLeftBottomY=75\nRightBottomX=75\nRightBottomY=75\n";

TEST_F(RenderedTest, ClipMaskStaysBlackInAFoggedFrame)
{
    Start(64, kCentreMask);
    // Fog ends at w 0.5: every untextured cell (rhw 1) is fully fogged.
    Zot()->fogSwitch = 0.0;
    Zot()->fogStart = 0.0;
    Zot()->fogEnd = 0.5;
    m_cells = {MakeFullCell(0, 50, 1, 0xFFFFFF), MakeFullCell(1, 50, 1, 0xFFFFFF)};
    ASSERT_EQ(Raster(0x004B3219u), 1);  // background (25, 50, 75)
    const D3DStandInPlane pixels = Pixels();
    EXPECT_EQ(pixels.At(1, 1), 0x000000u) << "the mask is not fogged";
    EXPECT_EQ(pixels.At(14, 8), 0x000000u);
    // Fully fogged cells take the background colour: flags 0x4B3219 hold red 0x19 in the low byte,
    // which reads back as pixel 0x19324B.
    EXPECT_EQ(pixels.At(8, 8), 0x19324Bu) << "the cells inside are";
}

TEST_F(RenderedTest, FramesOfOutlinesFillNoClipMask)
{
    struct Case {
        const char* name;
        const char* extraIni;
        uint32_t flags;
        uint32_t background;  // 0x00RRGGBB
    };
    const Case cases[] = {
        {"wireframe switch", "[DEBUG]\nWIREFRAME=1\n", 0x00FFFFFFu, 0x000008u},
        {"outline-all flag", "", RASTER_OUTLINE_ALL | 0x00FFFFFFu, 0xFFFFFFu},
    };
    for (const Case& c : cases) {
        // Each pass starts the plug-in again; the END at the bottom of the loop stops it before
        // the next Start.
        Start(64, std::string(kCentreMask) + c.extraIni);
        // In outline frames this one cell goes out as a single DrawPrimitiveUP with no indexed
        // draw, so neither cells nor mask triangles are filled.
        m_cells = {MakeCell(1, 1, 14, 1, 1, 14, 10.0, 1.0, 0xFF0000)};
        ASSERT_EQ(Raster(c.flags), 1) << c.name;
        EXPECT_TRUE(DrawnTriangleCounts().empty()) << c.name << ": nothing filled";
        EXPECT_EQ(Texts("DrawPrimitiveUP").size(), 1u) << c.name;
        const D3DStandInPlane pixels = Pixels();
        EXPECT_EQ(pixels.At(14, 14), c.background) << c.name << ": outside the quadrilateral, no mask";
        EXPECT_EQ(pixels.At(5, 1), 0xFF0000u) << c.name << ": the outline shows, under the mask's place too";
        END(Zot());
    }
}

TEST_F(RenderedTest, ViewsReachingOutsideTheBackBufferClearOnlyTheirPart)
{
    Start();
    // View 0 is first cleared red with an empty cell list; flags 0x000000FF read back as pixel
    // 0xFF0000.
    m_cells.clear();
    ASSERT_EQ(Raster(0x000000FFu), 1);  // view 0 red
    // View 1's area is x 12 .. 20 of 16; view 2's lies wholly to the right.
    for (int view : {1, 2}) {
        tagZOTVIEW& entry = Zot()->views[view];
        // Both views are 8x8: view 1 at x 12 spans 12..20 and overlaps the buffer's last 4
        // columns, while view 2 at x 20 starts past the right edge at 16.
        entry.x = view == 1 ? 12 : 20;
        entry.drawWidth = 8;
        entry.drawHeight = 8;
        entry.width = 8;
        entry.height = 8;
        ASSERT_EQ(ACC_MAKEVIEW(Zot(), view), 1);
    }
    // ACC_RASTER is called directly here, since Raster always targets view 0, so the cell list is
    // emptied by hand.
    Zot()->cells = nullptr;
    Zot()->cellCount = 0;
    EXPECT_EQ(ACC_RASTER(Zot(), 1, 0x00FF0000u), 1);  // blue
    EXPECT_EQ(Pixels().At(2, 2), 0xFF0000u) << "view 0 keeps its red";
    EXPECT_EQ(Pixels().At(14, 2), 0x0000FFu) << "view 1's part inside is blue";
    // y 10 is below view 1's 8 rows, so this pixel keeps view 0's red.
    EXPECT_EQ(Pixels().At(14, 10), 0xFF0000u);

    D3DStandInRecordCalls(true);
    D3DStandInClearCalls();
    EXPECT_EQ(ACC_RASTER(Zot(), 2, 0x0000FF00u), 1);
    D3DStandInRecordCalls(false);
    EXPECT_TRUE(Calls().empty()) << "nothing of view 2 is inside: nothing is drawn";
    EXPECT_EQ(Pixels().At(2, 2), 0xFF0000u);
    EXPECT_EQ(Pixels().At(14, 2), 0x0000FFu);
}

TEST_F(RenderedTest, ClipMaskBelongsToViewZeroOnly)
{
    // All four corners coincide, so the quadrilateral is empty and in view 0 the mask covers
    // everything.
    Start(64, "[CLIPMASK]\nColor=0\nLeftTopX=50\nLeftTopY=50\nRightTopX=50\nRightTopY=50\n"
              "LeftBottomX=50\nLeftBottomY=50\nRightBottomX=50\nRightBottomY=50\n");
    tagZOTVIEW& inset = Zot()->views[1];
    inset.drawWidth = 8;
    inset.drawHeight = 8;
    inset.width = 8;
    inset.height = 8;
    ASSERT_EQ(ACC_MAKEVIEW(Zot(), 1), 1);
    m_cells.clear();
    Zot()->cells = nullptr;
    Zot()->cellCount = 0;
    D3DStandInRecordCalls(true);
    D3DStandInClearCalls();
    EXPECT_EQ(ACC_RASTER(Zot(), 1, 0x00FFFFFFu), 1);
    D3DStandInRecordCalls(false);
    EXPECT_TRUE(DrawnTriangleCounts().empty());
    EXPECT_EQ(Pixels().At(2, 2), 0xFFFFFFu) << "view 1's area is cleared, not masked";

    ASSERT_EQ(Raster(0x00FFFFFFu), 1);
    // Eight mask triangles and no cells, in one batch.
    EXPECT_EQ(DrawnTriangleCounts(), (std::vector<uint64_t>{8}));
    EXPECT_EQ(Pixels().At(2, 2), 0x000000u) << "view 0 is masked whole";
}

TEST_F(RenderedTest, ClipMaskFitsASmallBatch)
{
    // A batch limit of 3 triangles splits the mask's eight into 3, 3 and 2.
    Start(3, "[CLIPMASK]\nColor=0\nLeftTopX=25\nLeftTopY=25\nRightTopX=75\nRightTopY=25\n"
             "LeftBottomX=25\nLeftBottomY=75\nRightBottomX=75\nRightBottomY=75\n");
    m_cells.clear();
    ASSERT_EQ(Raster(0x00FFFFFFu), 1);
    EXPECT_EQ(DrawnTriangleCounts(), (std::vector<uint64_t>{3, 3, 2}));
    EXPECT_EQ(Pixels().At(1, 1), 0x000000u);
    EXPECT_EQ(Pixels().At(8, 8), 0xFFFFFFu) << "background inside";
}

}  // namespace
