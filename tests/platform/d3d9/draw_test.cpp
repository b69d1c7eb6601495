// Scenes, clears, viewports, Present into the window, the refusals of the draw
// calls and the hand-over of draws to the pipeline.
#include "d3d9_test_fixture.h"

#include <string>

namespace {

// Colours are 24-bit RGB: the plane reads and WindowPixel compare without alpha, so a clear with
// 0xFFFF0000 reads back as kRed.
constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kBlue = 0x0000FF;

// --- Scenes, viewports and clears ------------------------------------------------------------

TEST_F(D3DDeviceTest, ScenesDoNotNest)
{
    // Scenes must alternate: an EndScene with no open scene, a second BeginScene and a second
    // EndScene are each refused.
    EXPECT_EQ(m_device->EndScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_device->BeginScene(), D3D_OK);
    EXPECT_EQ(m_device->BeginScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_device->EndScene(), D3D_OK);
    EXPECT_EQ(m_device->EndScene(), D3DERR_INVALIDCALL);
}

TEST_F(D3DDeviceTest, ViewportMustLieInTheRenderTarget)
{
    // Accepted when X + Width and Y + Height land exactly on the target edge, here 8 + (kWidth -
    // 8) = kWidth.
    const D3DVIEWPORT9 inside{8, 8, kWidth - 8, kHeight - 8, 0.0f, 1.0f};
    EXPECT_EQ(m_device->SetViewport(&inside), D3D_OK);
    // A zero-sized viewport is accepted, and as the last accepted one it is what GetViewport
    // reports at the end.
    const D3DVIEWPORT9 empty{0, 0, 0, 0, 0.0f, 1.0f};
    EXPECT_EQ(m_device->SetViewport(&empty), D3D_OK);
    // Each case breaks one rule: right edge one past the width, bottom edge one past the height, X
    // + Width overflowing 32 bits (it wraps to 0x10), MinZ below 0 and MaxZ above 1.
    const D3DVIEWPORT9 cases[] = {
        {8, 8, kWidth - 7, 8, 0.0f, 1.0f}, {0, 1, 8, kHeight, 0.0f, 1.0f}, {0xFFFFFFF0u, 0, 0x20, 8, 0.0f, 1.0f},
        {0, 0, 8, 8, -0.5f, 1.0f},         {0, 0, 8, 8, 0.0f, 1.5f},
    };
    for (const D3DVIEWPORT9& viewport : cases) EXPECT_EQ(m_device->SetViewport(&viewport), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_device->SetViewport(nullptr), D3DERR_INVALIDCALL);
    D3DVIEWPORT9 kept;
    m_device->GetViewport(&kept);
    EXPECT_EQ(kept.Width, 0u) << "a refused viewport leaves the last one in force";
}

TEST_F(D3DDeviceTest, ClearStaysInsideTheViewport)
{
    // Covers columns 8..23 and rows 4..13, because the right and bottom edges X + Width and Y +
    // Height are exclusive.
    const D3DVIEWPORT9 viewport{8, 4, 16, 10, 0.0f, 1.0f};
    ASSERT_EQ(m_device->SetViewport(&viewport), D3D_OK);
    // With no rectangles the clear fills just the viewport; depth 0.25 of the 24-bit range is 0.25
    // × 16777215 ≈ 4194304 = 0x400000.
    ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFFF0000, 0.25f, 0), D3D_OK);
    const D3DStandInPlane color = D3DStandInBackBufferPixels(m_device);
    const D3DStandInPlane depth = D3DStandInDepthValues(m_device);
    // Both planes span the whole target, so probes outside the viewport still read real pixels.
    ASSERT_EQ(color.width, kWidth);
    ASSERT_EQ(depth.height, kHeight);
    struct Probe {
        int x, y;
        bool inside;
    };
    // Probes sit on the first and last covered pixel and one step past each edge.
    const Probe probes[] = {{8, 4, true},    {23, 13, true}, {7, 4, false},
                            {24, 13, false}, {8, 14, false}, {0, 0, false}};
    for (const Probe& p : probes) {
        EXPECT_EQ(color.At(p.x, p.y), p.inside ? kRed : 0u) << p.x << "," << p.y;
        EXPECT_EQ(depth.At(p.x, p.y), p.inside ? 0x400000u : 0u) << p.x << "," << p.y;
    }
    EXPECT_NEAR(D3DStandInDepthToFloat(depth.At(10, 10)), 0.25f, 1e-6f);
}

TEST_F(D3DDeviceTest, ClearRectanglesAreCutByTheViewport)
{
    const D3DVIEWPORT9 viewport{0, 0, 16, 16, 0.0f, 1.0f};
    ASSERT_EQ(m_device->SetViewport(&viewport), D3D_OK);
    // The viewport cuts the first rectangle to 10..15 in both axes, and the second covers 0..1,
    // with right and bottom edges exclusive; (5, 12) lies between them.
    const D3DRECT rects[] = {{10, 10, 30, 30}, {0, 0, 2, 2}};
    ASSERT_EQ(m_device->Clear(2, rects, D3DCLEAR_TARGET, 0x000000FF, 1.0f, 0), D3D_OK);
    const D3DStandInPlane color = D3DStandInBackBufferPixels(m_device);
    EXPECT_EQ(color.At(15, 15), kBlue);
    EXPECT_EQ(color.At(16, 16), 0u);
    EXPECT_EQ(color.At(1, 1), kBlue);
    EXPECT_EQ(color.At(2, 2), 0u);
    EXPECT_EQ(color.At(5, 12), 0u);
}

TEST_F(D3DDeviceTest, ClearRefusesWhatThereIsNot)
{
    EXPECT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0), D3DERR_INVALIDCALL) << "D24X8 has no stencil";
    // Two rectangles announced with a null array, no clear flags, and a depth above 1 are each
    // refused.
    EXPECT_EQ(m_device->Clear(2, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_device->Clear(0, nullptr, 0, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.5f, 0), D3DERR_INVALIDCALL);
}

TEST_F(D3DDeviceTest, RenderingSwitchedOffTouchesNoPixel)
{
    // Turning rendering off skips pixel work but not validation: Clear still answers D3D_OK and
    // still refuses a stencil clear.
    D3DStandInSetRendering(false);
    EXPECT_FALSE(D3DStandInRendering());
    EXPECT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0), D3D_OK);
    EXPECT_EQ(D3DStandInBackBufferPixels(m_device).At(3, 3), 0u);
    EXPECT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0), D3DERR_INVALIDCALL) << "still validated";
    // The checks above are EXPECTs, not ASSERTs, so this line is reached and rendering is switched
    // back on even when a check fails.
    D3DStandInSetRendering(true);
}

// --- Present --------------------------------------------------------------------------------

class D3DPresentTest : public D3DDeviceTest {
protected:
    void SetUp() override
    {
        D3DDeviceTest::SetUp();
        // Left half red, right half blue.
        const D3DRECT halves[] = {{0, 0, kWidth / 2, kHeight}};
        // Blue goes over the whole target first, then red over columns 0 to kWidth / 2 - 1; in the
        // reverse order everything would end up blue.
        ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, kBlue, 1.0f, 0), D3D_OK);
        ASSERT_EQ(m_device->Clear(1, halves, D3DCLEAR_TARGET, kRed, 1.0f, 0), D3D_OK);
    }
    uint32_t WindowPixel(HWND window, int x, int y)
    {
        const StandInWindowPixels pixels = StandInGetWindowPixels(window);
        // Window pixels are row-major with width as the stride, and alpha is masked off; callers
        // must keep x and y inside the window.
        return pixels.pixels[y * pixels.width + x] & 0x00FFFFFFu;
    }
};

TEST_F(D3DPresentTest, WholeBackBufferIntoTheFocusWindow)
{
    // With no rectangles and no override window, the whole back buffer goes into m_window, and the
    // colour split lands at kWidth / 2.
    ASSERT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(WindowPixel(m_window, 0, 0), kRed);
    EXPECT_EQ(WindowPixel(m_window, kWidth / 2 - 1, kHeight - 1), kRed);
    EXPECT_EQ(WindowPixel(m_window, kWidth / 2, 0), kBlue);
    EXPECT_EQ(WindowPixel(m_window, kWidth - 1, kHeight - 1), kBlue);
}

TEST_F(D3DPresentTest, DifferentRectangleSizesScale)
{
    // The red left quarter of the back buffer (16 x 48) fills 32 x 24 at (32, 24).
    const RECT source{16, 0, 48, 48};
    // The 32 x 48 source is halved into the 16 x 24 destination: source column 32 maps to 32 + (32
    // - 16) / 2 = 40, where red turns blue, and pixels around the destination stay 0.
    const RECT dest{32, 24, 48, 48};
    ASSERT_EQ(m_device->Present(&source, &dest, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(WindowPixel(m_window, 32, 24), kRed);
    EXPECT_EQ(WindowPixel(m_window, 39, 47), kRed);
    EXPECT_EQ(WindowPixel(m_window, 40, 24), kBlue);
    EXPECT_EQ(WindowPixel(m_window, 47, 47), kBlue);
    EXPECT_EQ(WindowPixel(m_window, 31, 24), 0u) << "outside the destination";
    EXPECT_EQ(WindowPixel(m_window, 48, 30), 0u) << "outside the destination";
}

TEST_F(D3DPresentTest, OverrideWindowAndSwapRules)
{
    // The whole back buffer is scaled into the smaller 8 x 8 override window, and m_window stays
    // untouched.
    HWND other = StandInCreateWindow(8, 8);
    ASSERT_EQ(m_device->Present(nullptr, nullptr, other, nullptr), D3D_OK);
    EXPECT_EQ(WindowPixel(other, 0, 0), kRed);
    EXPECT_EQ(WindowPixel(other, 7, 7), kBlue);
    EXPECT_EQ(WindowPixel(m_window, 0, 0), 0u);
    StandInDestroyWindow(other);
    EXPECT_EQ(m_device->Present(nullptr, nullptr, other, nullptr), D3DERR_INVALIDCALL) << "a destroyed window";
}

TEST(D3DPresentDiscard, RectanglesNeedACopySwap)
{
    // This test builds its own device with a discard swap effect instead of using the fixture, so
    // the shared state is reset first.
    D3DStandInReset();
    HWND window = StandInCreateWindow(16, 16);
    ComHolder<IDirect3D9> d3d(Direct3DCreate9(D3D_SDK_VERSION));
    D3DPRESENT_PARAMETERS parameters = PluginPresentParameters(16, 16);
    parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    ComHolder<IDirect3DDevice9> device;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters,
                                device.Receive()),
              D3D_OK);
    const RECT rect{0, 0, 8, 8};
    EXPECT_EQ(device->Present(&rect, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    // Objects are released in reverse order of creation: the device, then the Direct3D object,
    // then the window.
    device.Reset();
    d3d.Reset();
    StandInDestroyWindow(window);
}

// --- Draw calls -----------------------------------------------------------------------------

class D3DDrawTest : public D3DDeviceTest {
protected:
    void SetUp() override
    {
        D3DDeviceTest::SetUp();
        // A red quad covers the whole target; the index buffer holds seven entries so the refusal
        // cases can reach index 6 and read past its end.
        m_vertices = MakeVertexBuffer(QuadVertices(0, 0, kWidth, kHeight, 0xFFFF0000));
        m_indices = MakeIndexBuffer({0, 1, 2, 3, 4, 5, 6});
        // Culling is off so the quad's winding cannot hide it, and lighting is off so its diffuse
        // red is drawn as given.
        ASSERT_EQ(m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);
        ASSERT_EQ(m_device->SetRenderState(D3DRS_LIGHTING, FALSE), D3D_OK);
    }
    void TearDown() override
    {
        // Still bound ones go when the fixture unbinds; the fixture checks that nothing is left.
        m_vertices.Reset();
        m_indices.Reset();
        D3DDeviceTest::TearDown();
    }
    void BindAll()
    {
        ASSERT_EQ(m_device->SetFVF(0x1C4), D3D_OK);
        ASSERT_EQ(m_device->SetStreamSource(0, m_vertices.Get(), 0, 32), D3D_OK);
        ASSERT_EQ(m_device->SetIndices(m_indices.Get()), D3D_OK);
    }

    ComHolder<IDirect3DVertexBuffer9> m_vertices;
    ComHolder<IDirect3DIndexBuffer9> m_indices;
};

// One refused indexed draw: the flags choose which bindings are made and whether a scene is
// opened, and the numbers go straight to DrawIndexedPrimitive.
struct RefusalCase {
    const char* name;
    bool fvf, stream, indices, scene;
    INT baseVertex;
    UINT minIndex, numVertices, startIndex, primCount;
};

class D3DDrawRefusalTest : public D3DDrawTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(D3DDrawRefusalTest, RefusedAndNothingDrawn)
{
    const RefusalCase& c = GetParam();
    if (c.fvf) {
        ASSERT_EQ(m_device->SetFVF(0x1C4), D3D_OK);
    }
    if (c.stream) {
        ASSERT_EQ(m_device->SetStreamSource(0, m_vertices.Get(), 0, 32), D3D_OK);
    }
    if (c.indices) {
        ASSERT_EQ(m_device->SetIndices(m_indices.Get()), D3D_OK);
    }
    if (c.scene) {
        ASSERT_EQ(m_device->BeginScene(), D3D_OK);
    }
    // The back buffer is captured before the draw, so the comparison after it proves that a
    // refused draw wrote nothing.
    const D3DStandInPlane before = D3DStandInBackBufferPixels(m_device);
    EXPECT_EQ(m_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, c.baseVertex, c.minIndex, c.numVertices, c.startIndex,
                                             c.primCount),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DStandInBackBufferPixels(m_device).values, before.values);
    if (c.scene) {
        EXPECT_EQ(m_device->EndScene(), D3D_OK);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Draws, D3DDrawRefusalTest,
    ::testing::Values(RefusalCase{"no_vertex_format", false, true, true, true, 0, 0, 6, 0, 2},
                      RefusalCase{"no_stream", true, false, true, true, 0, 0, 6, 0, 2},
                      RefusalCase{"no_index_buffer", true, true, false, true, 0, 0, 6, 0, 2},
                      RefusalCase{"outside_scene", true, true, true, false, 0, 0, 6, 0, 2},
                      // Index 6 lies outside the announced range of six vertices.
                      RefusalCase{"index_outside_range", true, true, true, true, 0, 0, 6, 1, 2},
                      RefusalCase{"indices_past_buffer", true, true, true, true, 0, 0, 6, 3, 2},
                      RefusalCase{"vertices_past_stream", true, true, true, true, 0, 0, 7, 0, 2},
                      RefusalCase{"base_vertex_past_stream", true, true, true, true, 1, 0, 6, 0, 2},
                      RefusalCase{"zero_primitives", true, true, true, true, 0, 0, 6, 0, 0}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

TEST_F(D3DDrawTest, LockedBuffersAreNotDrawnFrom)
{
    BindAll();
    ASSERT_EQ(m_device->BeginScene(), D3D_OK);
    void* data = nullptr;
    // A locked vertex buffer is refused as a draw source; after Unlock the same draw succeeds.
    ASSERT_EQ(m_vertices->Lock(0, 0, &data, 0), D3D_OK);
    EXPECT_EQ(m_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 6, 0, 2), D3DERR_INVALIDCALL);
    m_vertices->Unlock();
    EXPECT_EQ(m_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 6, 0, 2), D3D_OK);
    EXPECT_EQ(m_device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), D3D_OK);
    // Start vertex 1 with two triangles needs vertices 1..6, one past what start 0 uses, so it is
    // refused; a line strip of five segments uses indices 0..5 and is accepted.
    EXPECT_EQ(m_device->DrawPrimitive(D3DPT_TRIANGLELIST, 1, 2), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_device->DrawIndexedPrimitive(D3DPT_LINESTRIP, 0, 0, 6, 0, 5), D3D_OK);
    EXPECT_EQ(m_device->EndScene(), D3D_OK);
}

TEST_F(D3DDrawTest, DrawPrimitiveUPLeavesStreamZeroUnbound)
{
    BindAll();
    ASSERT_EQ(m_device->BeginScene(), D3D_OK);
    const std::vector<TestVertex> outline = {{1, 1, 0.5f, 1, 0xFFFFFFFF, 0x80000000, 0, 0},
                                             {10, 1, 0.5f, 1, 0xFFFFFFFF, 0x80000000, 0, 0},
                                             {1, 10, 0.5f, 1, 0xFFFFFFFF, 0x80000000, 0, 0},
                                             {1, 1, 0.5f, 1, 0xFFFFFFFF, 0x80000000, 0, 0}};
    // Three segments are drawn from four vertices; afterwards the indexed draw is refused even
    // though the index buffer is still bound, and a stride of 16 or null data is refused as well.
    EXPECT_EQ(m_device->DrawPrimitiveUP(D3DPT_LINESTRIP, 3, outline.data(), 32), D3D_OK);
    EXPECT_EQ(m_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 6, 0, 2), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_device->DrawPrimitiveUP(D3DPT_LINESTRIP, 3, outline.data(), 16), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_device->DrawPrimitiveUP(D3DPT_LINESTRIP, 3, nullptr, 32), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_device->EndScene(), D3D_OK);
}

TEST_F(D3DDrawTest, TheDrawReachesThePipeline)
{
    BindAll();
    // Depth is cleared to 1.0 before the draw, so the depth test starts from the far value.
    ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
    ASSERT_EQ(m_device->BeginScene(), D3D_OK);
    ASSERT_EQ(m_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 6, 0, 2), D3D_OK);
    ASSERT_EQ(m_device->EndScene(), D3D_OK);
    const D3DStandInPlane color = D3DStandInBackBufferPixels(m_device);
    EXPECT_EQ(color.At(kWidth / 2, kHeight / 2), kRed);
    // With rendering off, a clear to black still returns D3D_OK but leaves the drawn red in place.
    D3DStandInSetRendering(false);
    ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3D_OK);
    EXPECT_EQ(D3DStandInBackBufferPixels(m_device).At(kWidth / 2, kHeight / 2), kRed);
    D3DStandInSetRendering(true);
}

using D3DDrawDeathTest = D3DDrawTest;

TEST_F(D3DDrawDeathTest, VertexFormatsTheProductNeverUsesAbort)
{
    BindAll();
    ASSERT_EQ(m_device->BeginScene(), D3D_OK);
    ASSERT_EQ(m_device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE), D3D_OK);
    // EXPECT_DEATH runs the draw in a child process, so this device is unchanged afterwards and
    // the scene can still be ended.
    EXPECT_DEATH(m_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 6, 0, 2), "only 0x1C4 is drawn");
    // The format is restored first so that the next abort comes from primitive type 5, the
    // triangle strip, and not from the format.
    ASSERT_EQ(m_device->SetFVF(0x1C4), D3D_OK);
    EXPECT_DEATH(m_device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), "primitive type 5");
    ASSERT_EQ(m_device->EndScene(), D3D_OK);
}

}  // namespace
