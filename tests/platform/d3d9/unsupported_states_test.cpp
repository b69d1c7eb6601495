// States the pipeline does not implement: drawn as the nearest one it does,
// with no error from any call, and listed once each until the list is
// cleared. Every test here sets them on purpose and clears the list itself.
#include "d3d9_test_fixture.h"
#include "pipeline_test_support.h"

#include <d3d9_standin.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace d3d9standin {
namespace {

struct UnsupportedCase {
    const char* name;
    void (*set)(RasterState& state, uint32_t value);  // sets the state under test
    uint32_t unsupported;                             // drawn as `nearest`
    uint32_t nearest;
    const char* listed;  // the list's text for `unsupported`
};

const UnsupportedCase kUnsupportedCases[] = {
    {"texture operation", [](RasterState& s, uint32_t v) { s.colorOp = v; }, D3DTOP_LERP, D3DTOP_MODULATE,
     "texture stage operation 26"},
    {"texture argument", [](RasterState& s, uint32_t v) { s.colorArg1 = v; }, D3DTA_TEMP, D3DTA_DIFFUSE,
     "texture stage argument 5"},
    {"blend operation", [](RasterState& s, uint32_t v) { s.blendOp = v; }, D3DBLENDOP_MAX + 1, D3DBLENDOP_ADD,
     "blend operation 6"},
    {"source blend factor", [](RasterState& s, uint32_t v) { s.srcBlend = v; }, D3DBLEND_BLENDFACTOR, D3DBLEND_ONE,
     "blend factor 14"},
    {"destination blend factor", [](RasterState& s, uint32_t v) { s.destBlend = v; }, D3DBLEND_BOTHSRCALPHA,
     D3DBLEND_ONE, "blend factor 12"},
};

// A textured, blended quad over a grey target, with one state set to `value`.
Target DrawWith(const UnsupportedCase& c, uint32_t value)
{
    TestTexture texture(D3DFMT_A8R8G8B8, 2, 2, 4);
    texture.Fill32(0, 0x80C04020);
    Target target(4, 4, 0x00646464);
    RasterState state = ProductState(target);
    state.texture = &texture.view;
    state.alphaBlendEnable = 1;
    state.srcBlend = D3DBLEND_SRCALPHA, state.destBlend = D3DBLEND_INVSRCALPHA;
    c.set(state, value);
    Draw(target, state, Quad(0, 0, 4, 4, false, 0xC0A0B0C0));
    return target;
}

TEST(UnsupportedStates, DrawnAsTheNearestSupportedStateAndListedOnce)
{
    D3DStandInClearUnsupportedStates();
    for (const UnsupportedCase& c : kUnsupportedCases) {
        SCOPED_TRACE(c.name);
        const Target nearest = DrawWith(c, c.nearest);
        EXPECT_EQ(D3DStandInDescribeUnsupportedStates(), "");
        const Target unsupported = DrawWith(c, c.unsupported);
        DrawWith(c, c.unsupported);
        EXPECT_EQ(unsupported.At(1, 1), nearest.At(1, 1)) << "the same pixels as the nearest supported state";
        EXPECT_EQ(D3DStandInDescribeUnsupportedStates(), c.listed) << "once, however often it is drawn";
        const std::vector<D3DStandInUnsupportedState> listed = D3DStandInUnsupportedStates();
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_EQ(listed[0].value, c.unsupported);
        D3DStandInClearUnsupportedStates();
        EXPECT_TRUE(D3DStandInUnsupportedStates().empty());
    }
}

TEST(UnsupportedStates, ListKeepsTheOrderOfFirstUse)
{
    D3DStandInClearUnsupportedStates();
    DrawWith(kUnsupportedCases[3], kUnsupportedCases[3].unsupported);
    DrawWith(kUnsupportedCases[0], kUnsupportedCases[0].unsupported);
    DrawWith(kUnsupportedCases[3], kUnsupportedCases[3].unsupported);
    EXPECT_EQ(D3DStandInDescribeUnsupportedStates(), "blend factor 14, texture stage operation 26");
    D3DStandInClearUnsupportedStates();
}

// Through the device: the Set* call and the draw succeed as before; only the
// list tells. D3DStandInReset leaves the list for the test main's check.
TEST_F(D3DDeviceTest, UnsupportedTextureOperationIsListedNotRefused)
{
    D3DStandInClearUnsupportedStates();
    const std::vector<TestVertex> quad = QuadVertices(0, 0, kWidth, kHeight, 0xFF808080);
    ASSERT_EQ(m_device->SetFVF(0x1C4), D3D_OK);
    ASSERT_EQ(m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);
    ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
    EXPECT_EQ(m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_DOTPRODUCT3), D3D_OK);
    ASSERT_EQ(m_device->BeginScene(), D3D_OK);
    EXPECT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad.data(), sizeof(TestVertex)), D3D_OK);
    ASSERT_EQ(m_device->EndScene(), D3D_OK);
    EXPECT_EQ(D3DStandInBackBufferPixels(m_device).At(4, 4), 0x808080u) << "drawn as MODULATE by white";
    D3DStandInReset();
    EXPECT_EQ(D3DStandInDescribeUnsupportedStates(), "texture stage operation 24");
    D3DStandInClearUnsupportedStates();
}

}  // namespace
}  // namespace d3d9standin
