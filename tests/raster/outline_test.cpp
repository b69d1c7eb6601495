// Outline cells and the debug wireframe switch.
#include "raster/cell_outline.h"
#include "raster_fixture.h"

namespace {

using OutlineTest = RasterTest;

// Builds the outline strip for one cell, first with no flags and then with CELL_KEEP_ORDER. Both
// times the four vertices must run corner 0, corner 1, corner 2 and back to corner 0, so the strip
// closes the triangle.
TEST_F(OutlineTest, StripRunsThroughTheCornersAndBackWhateverKeepOrderSays)
{
    Start();
    // With zNear 10 and zScale 0.01, the cell's depth of 5 gives the expected z of (5 - 10) * 0.01
    // = -0.05. That value lies below zero, which is why the check shows that outline depth is left
    // unclamped.
    State().zNear = 10.0;
    State().zScale = 0.01;
    for (uint32_t flags : {0u, CELL_KEEP_ORDER}) {
        CellRecord cell = MakeCell(10, 10, 100, 10, 10, 100, 5.0, 7.0, 0x102030, 255);
        cell.flags = flags;
        TLVertex strip[4];
        BuildOutlineVertices(State(), cell, strip);
        const float wantX[4] = {10, 100, 10, 10};
        const float wantY[4] = {10, 10, 100, 10};
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(strip[k].x, wantX[k]) << "vertex " << k << " flags " << flags;
            EXPECT_EQ(strip[k].y, wantY[k]) << "vertex " << k << " flags " << flags;
            // rhw and specular are expected as fixed values on every strip vertex, independent of
            // the cell's own values.
            EXPECT_EQ(strip[k].rhw, 1.0f);
            EXPECT_EQ(strip[k].diffuse, 0xFF102030u) << "transparency is ignored";
            EXPECT_EQ(strip[k].specular, 0x80000000u);
            EXPECT_FLOAT_EQ(strip[k].z, -0.05f) << "outline depth is not clamped";
        }
    }
}

// With the debug wireframe switch on, both cells become outline strips, the translucent one
// included. The frame's clear colour is fixed and no longer comes from the host's flags.
TEST_F(OutlineTest, WireframeSwitchOverridesTheHostsFlags)
{
    Start(64, "[DEBUG]\nWIREFRAME=1\n");
    m_cells = {MakeCell(1, 1, 10, 1, 1, 10), MakeCell(1, 1, 10, 1, 1, 10)};
    m_cells[1].translucent = 1;
    // The host asks for a white background (0x00FFFFFF), yet the clear below uses 0xFF000008
    // because wireframe mode overrides it.
    ASSERT_EQ(Raster(0x00FFFFFFu), 1);
    EXPECT_EQ(Texts("Clear").front(), "Clear(0, null, 1, 4278190088, 0, 0)");  // 0xFF000008
    EXPECT_TRUE(DrawnTriangleCounts().empty()) << "nothing is batched or set aside";
    EXPECT_EQ(Texts("DrawPrimitiveUP").size(), 2u);
    // The strip names its own vertex format: no batch ran before it.
    const std::vector<std::string> texts = Texts("IDirect3DDevice9::");
    // 452 is 0x1C4, the same format the batched draws bind in the driver tests.
    std::vector<std::string> formats = Texts("SetFVF");
    ASSERT_EQ(formats.size(), 2u);
    EXPECT_EQ(formats[0], "SetFVF(452)");

    const D3DStandInPlane pixels = Pixels();
    // The pixel values are 0xRRGGBB: 0x000008 matches the wireframe clear colour 0xFF000008
    // without its alpha byte.
    EXPECT_EQ(pixels.At(14, 14), 0x000008u) << "background";
    EXPECT_EQ(pixels.At(5, 1), 0x808080u) << "on the outline's top edge";
    EXPECT_EQ(pixels.At(4, 4), 0x000008u) << "inside the triangle nothing is filled";
}

// With RASTER_OUTLINE_ALL set, every cell is drawn as an outline strip, even one flagged for
// additive blending, and no indexed draw is issued.
TEST_F(OutlineTest, OutlineAllFlagMakesEveryCellAnOutline)
{
    Start();
    m_cells = {MakeCell(1, 1, 10, 1, 1, 10), MakeCell(1, 1, 10, 1, 1, 10)};
    m_cells[1].flags = CELL_BLEND_ADD;
    ASSERT_EQ(Raster(RASTER_OUTLINE_ALL | 0x000000FFu), 1);
    EXPECT_EQ(Texts("DrawPrimitiveUP").size(), 2u);
    EXPECT_TRUE(DrawnTriangleCounts().empty());
    // The flags' low byte is the red channel of the 0x00BBGGRR background, so 0xFF here clears to
    // red.
    EXPECT_EQ(Pixels().At(14, 14), 0xFF0000u) << "background red from the low byte";
}

// Three cells share texture A and the middle one is an outline. A is bound for the first cell, the
// texture is unbound twice around the outline's strip, and A is bound again for the third cell
// even though it is the same texture.
TEST_F(OutlineTest, TexturedOutlineUnbindsAndTheNextFilledCellBindsAgain)
{
    Start();
    tagZOTTEXTURE* a = MakeTexture(0xFFFF0000u);
    m_cells = {MakeCell(0, 0, 4, 0, 0, 4), MakeCell(0, 0, 4, 0, 0, 4), MakeCell(0, 0, 4, 0, 0, 4)};
    for (CellRecord& cell : m_cells) cell.textureRecord = a;
    m_cells[1].flags = CELL_OUTLINE;
    ASSERT_EQ(Raster(), 1);
    EXPECT_EQ(Texts("SetTexture"), (std::vector<std::string>{"SetTexture(0, ptr)", "SetTexture(0, null)",
                                                             "SetTexture(0, null)", "SetTexture(0, ptr)"}));
    // After the frame, currentTexture tracks the last texture bound, which is A's.
    EXPECT_EQ(State().currentTexture, a->texture);
}

// Wireframe outlines still go through fog: a switch of 0 turns fog on, and a range of 0 to 1 fogs
// the outline completely.
TEST_F(OutlineTest, WireframeFramesAreFogged)
{
    Start(64, "[DEBUG]\nWIREFRAME=1\n");
    Zot()->fogSwitch = 0.0;
    Zot()->fogStart = 0.0;
    Zot()->fogEnd = 1.0;  // every outline (rhw 1, so w 1) is fully fogged
    m_cells = {MakeCell(1, 1, 10, 1, 1, 10, 10.0, 1.0, 0xFFFFFF)};
    ASSERT_EQ(Raster(), 1);
    std::vector<std::string> fogStates;
    for (const D3DStandInCall& call : Calls())
        if (call.method == "IDirect3DDevice9::SetRenderState" && call.args.at(0) == D3DRS_FOGENABLE)
            fogStates.push_back(call.text);
    // 28 is D3DRS_FOGENABLE; the frame sets it only once, to on.
    EXPECT_EQ(fogStates, (std::vector<std::string>{"SetRenderState(28, 1)"}));
    // The white outline pixel shows the fog colour, which matches the wireframe background
    // 0x000008.
    EXPECT_EQ(Pixels().At(5, 1), 0x000008u) << "the white line takes the fog colour";
}

}  // namespace
